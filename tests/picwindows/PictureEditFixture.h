#pragma once
// The fixture of the picture edit tests: a viewer on a 400 x 300 PNG of four coloured
// quadrants, the edit makers filled with test edits on QImage (a quarter turn and a mirror
// archived under the picture editing's names (a rotation with a scripted dialog, a resize that keeps the picture it
// ran on, a colour change that edits its input, a filter, a Core Image stand-in that honours its
// rectangle and the view it previews in), and a gate that holds the viewers' one worker.
#include "PicViewerWindowFixture.h"

#include "picwindows/PicViewRegistration.h"
#include "picwindows/PictureViewerPictureEditor.h"
#include "picwindows/PictureViewerStatus.h"
#include "picwindows/TPicEditTaskExecutor.h"

#include "core/ClassRegistry.h"
#include "core/PictureObject.h"
#include "messages/MC.h"
#include "picview/MivoImgViewEdit.h"
#include "tasks/PicEditTask.h"
#include "tasks/TaskMng.h"
#include "viewer/ViewerServices.h"
#include "widgets/MenuModel.h"

#include <QAction>
#include <QTransform>

#include <future>
#include <stdexcept>
#include <vector>

namespace PicwindowsTest {

// Scripted answers of the test edits' dialogs, and what the dialogs saw.
struct EditDialogs {
  inline static bool confirm = true;
  inline static int shown = 0;
  inline static std::vector<MivoImgEditor*> editors;
  static void Reset() {
    confirm = true;
    shown = 0;
    editors.clear();
  }
  static bool Show() {
    ++shown;
    return confirm;
  }
};

// A test edit archived under its name, rebuilt by Copy.
template <class T>
void RegisterEdit() {
  ClassRegistry::RegisterNamedClass(T::kName, TaskFactory<T>());
}

// A quarter turn, archived under the picture editing's name (the viewer keeps it as the last
// action): clockwise for direction 0.
class TurnEdit : public PicEditTask {
 public:
  static constexpr const char* kName = "TPicEditTurn";
  QString FullTypeName() const override { return QString::fromLatin1(kName); }
  int64_t direction = 0;

 protected:
  void Open() override { SetTaskName(MC::Act_TurnImg()); }
  bool SettingRequested(const QImage&) override { return true; }
  QImage RunTask(const QImage& picture) override {
    return picture.transformed(QTransform().rotate(direction == 1 ? -90 : 90));
  }
  std::shared_ptr<Dictionary> ArchiveTask() override {
    auto dict = Dictionary::Create();
    dict->SetValue(Variant("ParamDirection"), Variant(direction));
    return dict;
  }
  void InitTaskWithArchive(const std::shared_ptr<Dictionary>& dict) override {
    direction = dict->Value(Variant("ParamDirection")).ToInt64();
  }
};

// Mirrors the rows (h) and/or the columns (v).
class ReflectEdit : public PicEditTask {
 public:
  static constexpr const char* kName = "TPicEditReflect";
  QString FullTypeName() const override { return QString::fromLatin1(kName); }
  bool h = false;
  bool v = false;

 protected:
  void Open() override { SetTaskName(MC::Act_ReflectImg()); }
  bool SettingRequested(const QImage&) override { return true; }
  QImage RunTask(const QImage& picture) override {
    return picture.mirrored(v, h);
  }
  std::shared_ptr<Dictionary> ArchiveTask() override {
    auto dict = Dictionary::Create();
    dict->SetValue(Variant("ParamH"), Variant(h));
    dict->SetValue(Variant("ParamV"), Variant(v));
    return dict;
  }
  void InitTaskWithArchive(const std::shared_ptr<Dictionary>& dict) override {
    h = dict->Value(Variant("ParamH")).ToBoolean();
    v = dict->Value(Variant("ParamV")).ToBoolean();
  }
};

// Turns by the angle its dialog confirms (180).
class RotateEdit : public PicEditTask {
 public:
  static constexpr const char* kName = "PicEditTest.Rotate";
  QString FullTypeName() const override { return QString::fromLatin1(kName); }
  int64_t angle = 0;

 protected:
  bool SettingRequested(const QImage&) override {
    if (!EditDialogs::Show())
      return false;
    angle = 180;
    return true;
  }
  QImage RunTask(const QImage& picture) override { return picture.transformed(QTransform().rotate(double(angle))); }
  std::shared_ptr<Dictionary> ArchiveTask() override {
    auto dict = Dictionary::Create();
    dict->SetValue(Variant("Angle"), Variant(angle));
    return dict;
  }
  void InitTaskWithArchive(const std::shared_ptr<Dictionary>& dict) override {
    angle = dict->Value(Variant("Angle")).ToInt64();
  }
};

// Halves the picture; keeps the picture it ran on and uses that one on every later run.
class ResizeEdit : public PicEditTask {
 public:
  static constexpr const char* kName = "PicEditTest.Resize";
  QString FullTypeName() const override { return QString::fromLatin1(kName); }
  QImage ParamImg;

 protected:
  bool SettingRequested(const QImage&) override { return EditDialogs::Show(); }
  QImage RunTask(const QImage& picture) override {
    if (ParamImg.isNull())
      ParamImg = picture;
    return ParamImg.scaled(ParamImg.size() / 2);
  }
  std::shared_ptr<Dictionary> ArchiveTask() override { return Dictionary::Create(); }
};

// Inverts the colours of the picture it is handed, in that very picture.
class InvertInPlaceEdit : public PicEditTask {
 public:
  static constexpr const char* kName = "PicEditTest.InvertInPlace";
  QString FullTypeName() const override { return QString::fromLatin1(kName); }

 protected:
  bool SettingRequested(const QImage&) override { return EditDialogs::Show(); }
  QImage RunTask(const QImage& input) override {
    QImage picture = input;
    picture.invertPixels();
    return picture;
  }
  std::shared_ptr<Dictionary> ArchiveTask() override { return Dictionary::Create(); }
};

// A filter object named after its class or file.
class NamedFilter : public Object {
 public:
  explicit NamedFilter(QString filterName, QRgb filterColour = 0xff000000)
      : name(std::move(filterName)), colour(filterColour) {}
  QString FullTypeName() const override { return QStringLiteral("PicEditTest.NamedFilter"); }
  QString name;
  QRgb colour;
};

// Fills the picture with the filter's colour; without a filter its dialog supplies one.
class FillFilterEdit : public PicEditTask {
 public:
  static constexpr const char* kName = "PicEditTest.FillFilter";
  static constexpr QRgb kDialogColour = 0xff00ff00;
  QString FullTypeName() const override { return QString::fromLatin1(kName); }
  std::shared_ptr<NamedFilter> filter;

 protected:
  bool SettingRequested(const QImage&) override {
    if (!EditDialogs::Show())
      return false;
    if (!filter)
      filter = std::make_shared<NamedFilter>(QStringLiteral("from dialog"), kDialogColour);
    return true;
  }
  QImage RunTask(const QImage& input) override {
    QImage picture = input;
    if (!filter)
      return {};
    picture.fill(filter->colour);
    return picture;
  }
  std::shared_ptr<Dictionary> ArchiveTask() override { return Dictionary::Create(); }
};

// Stands in for the Core Image edit: paints its rectangle (intersected with the picture) black
// in its own picture, else in the picture its view shows (with a view), else in the one it is
// handed. A copy keeps the rectangle, not the picture, and gets the same view again.
class CoreImageStandIn : public PicEditTask {
 public:
  static constexpr const char* kName = "PicEditTest.CoreImage";
  QString FullTypeName() const override { return QString::fromLatin1(kName); }
  void DropEditor() override {
    view = nullptr;
    ParamP = QImage();
  }
  void SetArea(const Coordinates::sRect& area) override { ParamR = area; }
  std::shared_ptr<Task> Copy() override {
    std::shared_ptr<Task> copy = PicEditTask::Copy();
    if (const auto same = std::dynamic_pointer_cast<CoreImageStandIn>(copy))
      same->view = view;
    return copy;
  }
  QImage ParamP;
  Coordinates::sRect ParamR;
  MivoImgEditor* view = nullptr;

 protected:
  bool SettingRequested(const QImage&) override {
    EditDialogs::editors.push_back(view);
    return EditDialogs::Show();
  }
  QImage RunTask(const QImage& input) override {
    QImage picture = view ? view->GetImage() : ParamP.isNull() ? input : ParamP;
    QRect area = picture.rect();
    if (ParamR.w > 0 && ParamR.h > 0)
      area &= QRect(int(ParamR.x), int(ParamR.y), int(ParamR.w), int(ParamR.h));
    picture.detach();
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        picture.setPixel(x, y, 0xff000000);
    return picture;
  }
  std::shared_ptr<Dictionary> ArchiveTask() override {
    auto dict = Dictionary::Create();
    dict->SetValue(Variant("R"), Variant(Coordinates::ToBytes(ParamR)));
    return dict;
  }
  void InitTaskWithArchive(const std::shared_ptr<Dictionary>& dict) override {
    Coordinates::FromBytes(dict->Value(Variant("R")).ToText(), ParamR);
  }
};

// Answers nothing.
class EmptyEdit : public PicEditTask {
 public:
  QString FullTypeName() const override { return QStringLiteral("PicEditTest.Empty"); }
};

// Throws from its run.
class ThrowingEdit : public PicEditTask {
 public:
  QString FullTypeName() const override { return QStringLiteral("PicEditTest.Throwing"); }

 protected:
  QImage RunTask(const QImage&) override { throw std::runtime_error("kaputt"); }
};

// Fails its run, named after how: a standard exception ("kaputt"), something that is no
// std::exception, or an end it sets itself (Failed "no room"), answering nothing or yet a
// picture (its input turned upside down).
class FailingEdit : public PicEditTask {
 public:
  enum class How { Throws, ThrowsNonStd, EndsFailed, EndsFailedWithPicture };
  explicit FailingEdit(How how) : how_(how) {}
  QString FullTypeName() const override { return QStringLiteral("PicEditTest.Failing"); }

 protected:
  void Open() override { SetTaskName(QStringLiteral("壊れた編集")); }
  QImage RunTask(const QImage& picture) override {
    switch (how_) {
      case How::Throws: throw std::runtime_error("kaputt");
      case How::ThrowsNonStd: throw 42;
      case How::EndsFailed: SetOutcome(TaskOutcome::Failed(QStringLiteral("no room"))); break;
      case How::EndsFailedWithPicture:
        SetOutcome(TaskOutcome::Failed(QStringLiteral("no room")));
        return picture.mirrored();
    }
    return {};
  }

 private:
  How how_;
};

class PictureEditFixture : public ViewerWindowFixture {
 protected:
  PictureEditFixture() {
    PicViewRegistration::Register();
    EditDialogs::Reset();
    RegisterEdit<TurnEdit>();
    RegisterEdit<ReflectEdit>();
    RegisterEdit<RotateEdit>();
    RegisterEdit<ResizeEdit>();
    RegisterEdit<InvertInPlaceEdit>();
    RegisterEdit<FillFilterEdit>();
    RegisterEdit<CoreImageStandIn>();
    auto makers = std::make_shared<PictureEditService>(*PictureEditService::Get());
    makers->Turn = [](bool clockwise) {
      auto task = MakeTask<TurnEdit>();
      task->direction = clockwise ? 0 : 1;
      return task;
    };
    makers->Reflect = [](bool h, bool v) {
      auto task = MakeTask<ReflectEdit>();
      task->h = h;
      task->v = v;
      return task;
    };
    makers->Rotate = [] { return MakeTask<RotateEdit>(); };
    makers->Resizer = [] { return MakeTask<ResizeEdit>(); };
    makers->ChangeColor = [] { return MakeTask<InvertInPlaceEdit>(); };
    makers->Filter = [](const std::shared_ptr<Object>& filter) {
      auto task = MakeTask<FillFilterEdit>();
      task->filter = std::dynamic_pointer_cast<NamedFilter>(filter);
      return task;
    };
    makers->CoreImageFilterOnPicture = [](const QImage& picture, const std::shared_ptr<Object>&,
                                         const Coordinates::sRect& rect, MivoImgEditor* editor) {
      auto task = MakeTask<CoreImageStandIn>();
      task->ParamP = picture;
      task->ParamR = rect;
      task->view = editor;
      return task;
    };
    makers->CoreImageFilterFactory = [](const QString& className) { return std::make_shared<NamedFilter>(className); };
    editScope_ = PictureEditService::Install(makers);
    MenuModel::SetTag(LastActionItem(), Variant());
    viewer_ = PictureViewerInterface::Create(Png("quadrants.png", PictureFixtures::Quadrants(400, 300)));
    original_ = Picture();
  }
  ~PictureEditFixture() override {
    // Nothing of a test may still wait on the worker when the next one starts.
    WaitForWorker();
    MenuModel::SetTag(LastActionItem(), Variant());
  }

  std::shared_ptr<OrvelFile> Png(const char* name, const QImage& picture) {
    const std::filesystem::path item = home_.Path() / name;
    PictureFixtures::Write(item, picture, "png");
    return std::make_shared<OrvelFile>(item);
  }

  // The test's edit makers.
  ServiceScope editScope_;

  static QAction* LastActionItem() { return MenuModel::Shared().Item(QStringLiteral("MPicLastAction")); }
  static std::shared_ptr<Task> LastAction() { return MenuModel::Tag(LastActionItem()).ToObjectAs<Task>(); }

  WinPictureViewer* Win(const std::shared_ptr<PictureViewerInterface>& viewer = nullptr) {
    return Window(viewer ? viewer : viewer_);
  }
  std::shared_ptr<PictureViewerStatus> Current(const std::shared_ptr<PictureViewerInterface>& viewer = nullptr) {
    return (viewer ? viewer : viewer_)->Status()->GetStatus();
  }
  std::shared_ptr<EditablePicture> Img(const std::shared_ptr<PictureViewerInterface>& viewer = nullptr) {
    return Current(viewer)->GetImg();
  }
  QImage Picture(const std::shared_ptr<PictureViewerInterface>& viewer = nullptr) {
    return Img(viewer)->Picture(false).convertToFormat(QImage::Format_ARGB32);
  }
  static QImage Argb(const QImage& picture) { return picture.convertToFormat(QImage::Format_ARGB32); }

  // Waits until the picture's lock is given back (the edit landed or ended).
  // A margin of half a minute: a filter over a photo on a machine loaded several times over
  // takes more than the usual five seconds.
  static bool Landed(const std::shared_ptr<EditablePicture>& img) {
    return TestSupport::PumpUntil([&] { return !img->IsLocked(); }, 30000);
  }
  // Waits until every task before this call has run and its landing has been delivered.
  static void WaitForWorker() {
    auto done = std::make_shared<std::atomic<bool>>(false);
    class Mark : public Task {
     public:
      explicit Mark(std::shared_ptr<std::atomic<bool>> flag) : flag_(std::move(flag)) {}
      QString FullTypeName() const override { return QStringLiteral("PicEditTest.Mark"); }

     protected:
      Variant RunTask(const Variant&) override {
        flag_->store(true);
        return {};
      }

     private:
      std::shared_ptr<std::atomic<bool>> flag_;
    };
    PictureViewerMng::PostTask(MakeTask<Mark>(done));
    TestSupport::PumpUntil([&] { return done->load(); });
    // Every landing was queued before the mark ran: it is among the posted events.
    QCoreApplication::sendPostedEvents();
  }

  std::shared_ptr<PictureViewerInterface> viewer_;
  QImage original_;
};

}  // namespace PicwindowsTest
