#pragma once
// Set-up of the menu tests: the application's menu bar (names, indexed item arrays,
// automatic-enabling flags), the menus' dispatch installed, and recording fakes of the picture
// edit and output services and of the windows of later libraries, installed for the test.
#include "PictureJobsSupport.h"

#include "app/Menu.h"

#include "viewer/OrvelViewersMng.h"
#include "viewer/ViewerBaseWindow.h"
#include "viewer/ViewerServices.h"

#include "core/ClassRegistry.h"
#include "core/Dictionary.h"
#include "files/SpFolders.h"
#include "tasks/PicEditTask.h"
#include "widgets/MenuDispatch.h"
#include "widgets/MenuModel.h"
#include "widgets/PictureFilterMenu.h"
#include "widgets/WindowOrder.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

#include <filesystem>

namespace ViewerTest {

// A custom filter entry that carries a filter file: unlike the template, it stays visible for
// the window's part of the pass to enable.
class FilterEntry : public PictureFilterMenu {
 public:
  void EnableMenu() override {
    setEnabled(false);
    setVisible(true);
  }
};

// Builds the application's menu bar into MenuModel::Shared(), with one custom filter entry
// beside the template, as picture editing adds one per filter file.
inline void BuildFolderBrowserMenuBar() {
  MenuModel& model = Menu::Menu();
  model.InstallClone(model.Item(QStringLiteral("MPicFilterItem"), 0), new FilterEntry);
}

// An edit that records what made it: its label says which maker with which arguments.
class MarkEdit : public PicEditTask {
 public:
  static constexpr const char* kName = "ViewerTest.MarkEdit";
  MarkEdit() = default;
  explicit MarkEdit(QString mark) : label(std::move(mark)) {}
  QString FullTypeName() const override { return QString::fromLatin1(kName); }
  QString label;

 protected:
  // The settings dialog is confirmed.
  bool SettingRequested(const QImage&) override { return true; }
  void Open() override { SetTaskName(label); }
  std::shared_ptr<Dictionary> ArchiveTask() override {
    auto dict = Dictionary::Create();
    dict->SetValue(Variant("Label"), Variant(label.toUtf8()));
    return dict;
  }
  void InitTaskWithArchive(const std::shared_ptr<Dictionary>& dict) override {
    label = dict->Value(Variant("Label")).ToString();
    SetTaskName(label);
  }
};

// A filter object of the filter engine or of the custom filter menu, by its name.
class NamedFilter : public Object {
 public:
  explicit NamedFilter(QString filterName) : name(std::move(filterName)) {}
  QString FullTypeName() const override { return QStringLiteral("ViewerTest.NamedFilter"); }
  QString name;
};

class MenuFixture : public PictureJobsFixture {
 protected:
  MenuFixture() {
    SpFolders::DiscardCaches();
    OrvelViewersMng::LastDir.clear();
    WindowOrder::Install();
    BuildFolderBrowserMenuBar();
    MenuDispatch::Install();
    ClassRegistry::RegisterNamedClass(MarkEdit::kName, TaskFactory<MarkEdit>());
    auto makers = std::make_shared<PictureEditService>();
    makers->Reflect = [this](bool h, bool v) { return Made(QStringLiteral("Reflect %1 %2").arg(h).arg(v)); };
    makers->Turn = [this](bool clockwise) { return Made(QStringLiteral("Turn %1").arg(clockwise)); };
    makers->Rotate = [this] { return Made(QStringLiteral("Rotate")); };
    makers->Resizer = [this] { return Made(QStringLiteral("Resizer")); };
    makers->ChangeColor = [this] { return Made(QStringLiteral("ChangeColor")); };
    makers->Filter = [this](const std::shared_ptr<Object>& filter) {
      const auto named = std::dynamic_pointer_cast<NamedFilter>(filter);
      return Made(QStringLiteral("Filter ") + (named ? named->name : QStringLiteral("none")));
    };
    makers->CoreImageFilter = [this](MivoImgEditor* editor, const std::shared_ptr<Object>& filter) {
      const auto named = std::dynamic_pointer_cast<NamedFilter>(filter);
      return Made(QStringLiteral("CoreImage %1 %2").arg(named ? named->name : QString()).arg(editor ? "editor" : "none"));
    };
    makers->Clop = [this](const Coordinates::sRect& r) {
      return Made(QStringLiteral("Clop %1,%2,%3,%4").arg(r.x).arg(r.y).arg(r.w).arg(r.h));
    };
    makers->PictureFilterMenuFilter = [](int64_t index) {
      return std::make_shared<NamedFilter>(QStringLiteral("custom%1").arg(index));
    };
    makers->CoreImageFilterFactory = [](const QString& className) { return std::make_shared<NamedFilter>(className); };
    scopes_.push_back(PictureEditService::Install(makers));
    output_->printFiles = [this](const FList&) { outputs_ << QStringLiteral("PrintImgFiles"); };
    output_->printFolder = [this](const std::shared_ptr<OrvelFolder>&, int64_t) {
      outputs_ << QStringLiteral("PrintOrvelFolder");
    };
    output_->exportPictures = [this](const std::vector<Path>&) { outputs_ << QStringLiteral("ExportPictures"); };
    output_->htmlPage = [](const Path&, const std::shared_ptr<OrvelFolder>&) { return nullptr; };
    output_->askIconMaker = [](QWidget*, const std::vector<std::shared_ptr<OrvelFile>>&) { return nullptr; };
    output_->iconTask = [](const std::vector<std::shared_ptr<OrvelFile>>&, const std::shared_ptr<Object>&) {
      return nullptr;
    };
    auto search = std::make_shared<TestSupport::FakeSearch>();
    search->openSelector = [](QWidget*, const Path&) { return Path(); };
    scopes_.push_back(SearchService::Install(search));
    auto renamer = std::make_shared<TestSupport::FakeRenamer>();
    renamer->openRenamer = [this](const std::vector<Path>&) { outputs_ << QStringLiteral("Renamer"); };
    scopes_.push_back(RenamerService::Install(renamer));
    auto slideshow = std::make_shared<TestSupport::FakeSlideshow>();
    slideshow->openSlideshow = [this](const std::shared_ptr<OrvelFolder>&) { outputs_ << QStringLiteral("Slideshow"); };
    scopes_.push_back(SlideshowService::Install(slideshow));
    auto info = std::make_shared<TestSupport::FakeFileInfo>();
    info->setVisible = [this](bool) { outputs_ << QStringLiteral("Info"); };
    info->quickLookShow = [this](const Path&) { outputs_ << QStringLiteral("QuickLook"); };
    scopes_.push_back(FileInfoService::Install(info));
  }
  ~MenuFixture() override {
    CloseAllViewers();
    while (!scopes_.empty()) scopes_.pop_back();  // in the reverse order of their installs
    ClassRegistry::Unregister(MarkEdit::kName);
    MenuDispatch::ApplicationTable() = MenuHandlerTable();
    MenuModel::Shared().Clear();
    QGuiApplication::clipboard()->clear();
    SpFolders::DiscardCaches();
  }

  std::shared_ptr<PicEditTask> Made(const QString& label) {
    made_ << label;
    return MakeTask<MarkEdit>(label);
  }
  static QAction* Item(const char* name, int64_t index = -1) {
    const QString key = QString::fromLatin1(name);
    return index < 0 ? MenuModel::Shared().Item(key) : MenuModel::Shared().Item(key, index);
  }
  // The viewer's window, shown and in front.
  static ViewerBaseWindow* Front(const std::shared_ptr<ViewerInterface>& viewer) {
    ViewerBaseWindow* window = viewer->ViewerWindow();
    window->show();
    WindowOrder::BringToFront(window);
    return window;
  }
  // Runs the window's handler of the item as the dispatch does; false when it has none.
  static bool Run(const std::shared_ptr<ViewerInterface>& viewer, const char* name, int64_t index = -1) {
    const auto handler = viewer->ViewerWindow()->MenuHandlers().FindIndexed(QString::fromLatin1(name));
    EXPECT_TRUE(handler) << name;
    return handler ? handler(index) : false;
  }

  QStringList made_;
  QStringList outputs_;
  std::vector<ServiceScope> scopes_;
};

}  // namespace ViewerTest
