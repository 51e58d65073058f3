#pragma once
// Scripted dialogs for the picture viewer tests that open, save and close pictures: every alert
// is recorded and answered with the next scripted button (the action button when none is left),
// and every save dialog with the next scripted path ("" = cancelled) after recording where it
// started.
#include "PicViewerWindowFixture.h"

#include "viewer/ItemStatusStack.h"
#include "viewer/ItemStatusTable.h"

#include <deque>
#include <filesystem>
#include <vector>

namespace PicwindowsTest {

class ViewerDialogScript : public ScriptedAnswers {
 public:
  // A button no dialog has: the answer of a dialog that failed to show.
  static constexpr AlertButton kNoButton = static_cast<AlertButton>(99);

  std::deque<AlertButton> buttons;
  std::vector<AlertRequest> alerts;
  std::deque<std::filesystem::path> saveAnswers;
  // The suggested name and folder of each save dialog.
  std::vector<std::pair<QString, std::filesystem::path>> saveRequests;

  AlertButton ShowAlert(const AlertRequest& request) override {
    alerts.push_back(request);
    if (buttons.empty())
      return AlertButton::Action;
    const AlertButton answer = buttons.front();
    buttons.pop_front();
    return answer;
  }
  std::filesystem::path AskSaveFile(const QString& suggestedName, const std::filesystem::path& folder,
                                    QWidget*) override {
    saveRequests.emplace_back(suggestedName, folder);
    if (saveAnswers.empty())
      return {};
    std::filesystem::path answer = saveAnswers.front();
    saveAnswers.pop_front();
    return answer;
  }
};

// The picture viewer window fixture with the scripted dialogs above.
class ViewerDialogFixture : public ViewerWindowFixture {
 protected:
  ViewerDialogFixture() { DialogService::Install(script_); }

  // A viewer with one tab for each small picture of those names, the last one current.
  std::shared_ptr<PictureViewerInterface> Viewer(std::initializer_list<const char*> names) {
    std::shared_ptr<PictureViewerInterface> viewer;
    for (const char* name : names) {
      const auto file = Jpeg(name, false, 40, 30);
      if (!viewer)
        viewer = PictureViewerInterface::Create(file);
      else
        viewer->OpenTab(file);
    }
    return viewer;
  }
  static std::shared_ptr<ItemStatusTable> Table(const std::shared_ptr<PictureViewerInterface>& viewer) {
    return viewer->Status()->StatusTable();
  }
  // The current entry of tab i.
  static std::shared_ptr<PictureViewerStatus> Tab(const std::shared_ptr<PictureViewerInterface>& viewer, int64_t i) {
    return std::dynamic_pointer_cast<PictureViewerStatus>(Table(viewer)->GetAt(i)->CrStatus());
  }
  // The tabs' file names, the current one marked with "*".
  static QString Names(const std::shared_ptr<PictureViewerInterface>& viewer) {
    const auto table = Table(viewer);
    QStringList names;
    for (int64_t i = 0; i < table->StackCount(); ++i)
      names << (i == table->CrIndex() ? QStringLiteral("*") : QString()) + Tab(viewer, i)->GetDisplayName();
    return names.join(QLatin1Char(','));
  }

  // Marks the tab's picture edited: one step painted over in a colour.
  static void Edit(const std::shared_ptr<PictureViewerStatus>& tab, QColor colour = Qt::red) {
    const std::shared_ptr<EditablePicture> img = tab->GetImg();
    img->Stack(nullptr);
    QImage picture = img->Picture(false);
    picture.fill(colour);
    img->ChangePicture(picture, nullptr);
  }

  std::shared_ptr<ViewerDialogScript> script_ = std::make_shared<ViewerDialogScript>();
};

}  // namespace PicwindowsTest
