/*
 * Loads the filter of one file into a menu entry and ties the entry's visibility to whether a
 * usable filter came of it.
 */
#include "picedit/PictureFilterFileMenu.h"

#include "core/ErrMng.h"
#include "core/TextFileIO.h"
#include "osbridge/FileFacts.h"

PictureFilterFileMenu::PictureFilterFileMenu(QObject* parent) : PictureFilterMenu(parent) {}

void PictureFilterFileMenu::EnableMenu() {
  setEnabled(false);
  setVisible(Filter != nullptr);
}

void PictureFilterFileMenu::SetFolderItem(const std::filesystem::path& file) {
  Filter = std::make_shared<PictureFilter>();
  QString whyNot;
  if (!Filter->InitWithFolderItem(file, &whyNot))
    ErrMng::LogError(QStringLiteral("PictureFilterFileMenu"), TextFileIO::PathText(file) + QStringLiteral(": ") + whyNot);
  // A missing file and a refused kernel both leave Size at 0 and end here, so GetFilter then gives
  // null.
  if (Filter->FilterSize() < 1) {
    Filter = nullptr;
    setVisible(false);
    return;
  }
  setText(FileFacts::DisplayName(file));
  setVisible(true);
}
