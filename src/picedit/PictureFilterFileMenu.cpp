#include "picedit/PictureFilterFileMenu.h"

#include "osbridge/FileFacts.h"

PictureFilterFileMenu::PictureFilterFileMenu(QObject* parent) : PictureFilterMenu(parent) {}

void PictureFilterFileMenu::EnableMenu() {
  setEnabled(false);
  setVisible(Filter != nullptr);
}

void PictureFilterFileMenu::SetFolderItem(const std::filesystem::path& file) {
  Filter = std::make_shared<PictureFilter>();
  Filter->InitWithFolderItem(file);
  if (Filter->FilterSize() < 1) {
    Filter = nullptr;
    setVisible(false);
    return;
  }
  setText(FileFacts::DisplayName(file));
  setVisible(true);
}
