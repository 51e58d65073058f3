// Under a real X server (Xvfb): places dragged with the real pointer through xdotool. With
// ORVEL_SCREENS_DIR set, screenshots of the drag are written there.
#include "ToolBarTestSupport.h"

#include "files/OrvelFile.h"
#include "toolbar/ToolBarDB.h"
#include "toolbar/ToolBarItemView.h"
#include "toolbar/ToolBarItemWinDragging.h"
#include "toolbar/ToolBarView.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPixmap>
#include <QProcess>
#include <QScreen>

using namespace ToolBarTest;

namespace {

using NameList = std::vector<std::string>;

class ToolBarDragX11 : public ToolBarFixture {
 protected:
  void SetUp() override {
    store_ = NewStore();
    for (const char* name : {"a", "b", "c"}) store_->CreateItem(MakeFolder(name));
    window_ = std::make_unique<QWidget>();
    window_->setWindowTitle(QStringLiteral("Folder"));
    window_->setGeometry(100, 100, 400, 160);
    view_ = new ToolBarView(window_.get());
    view_->setGeometry(10, 20, 300, 56);
    view_->Events.Open = [this] { view_->SetTargetDB(store_); };
    field_ = new QLineEdit(window_.get());
    field_->setGeometry(10, 100, 200, 24);
    window_->show();
    window_->activateWindow();
    field_->setFocus();
    ASSERT_TRUE(TestSupport::PumpUntil(
        [&] { return QApplication::activeWindow() == window_.get() && field_->hasFocus() && view_->isVisible(); }));
    view_->Redraw();
    TestSupport::PumpFor(100);
  }
  void TearDown() override {
    Xdo({"mouseup", "1"});
    TestSupport::PumpFor(50);
    window_.reset();
  }

  static void Xdo(const QStringList& arguments) { ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0); }
  // Moves the real pointer to a point of the view, then lets the program see it.
  void PointerTo(int x, int y, int settleMs = 150) {
    const QPoint p = view_->mapToGlobal(QPoint(x, y));
    Xdo({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
    TestSupport::PumpFor(settleMs);
  }
  // Presses on b and moves far enough to start the drag.
  void LiftB() {
    // Pressed at once, before a rest could open the preview balloon.
    PointerTo(60, 20, 0);
    Xdo({"mousedown", "1"});
    PointerTo(66, 22, 50);
    PointerTo(72, 24, 50);
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return view_->IsDragging(); }, 3000));
  }
  void Drop() {
    Xdo({"mouseup", "1"});
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return !view_->IsDragging(); }, 3000));
  }
  static void Screenshot(const char* name) {
    const QByteArray folder = qgetenv("ORVEL_SCREENS_DIR");
    if (folder.isEmpty()) return;
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, 80, 80, 440, 240);
    EXPECT_TRUE(shot.save(QFile::decodeName(folder) + QLatin1Char('/') + QLatin1String(name), "PNG"));
  }
  static NameList Names(ToolBarDB& store) {
    NameList names;
    for (const auto& item : store.Items) names.push_back(item->GetOFItem()->TrueFolderItem().filename().string());
    return names;
  }

  std::shared_ptr<ToolBarDB> store_;
  std::unique_ptr<QWidget> window_;
  ToolBarView* view_ = nullptr;
  QLineEdit* field_ = nullptr;
};

TEST_F(ToolBarDragX11, TheDragWindowLeavesTheFolderWindowActive) {
  LiftB();
  PointerTo(90, 30);
  EXPECT_EQ(QApplication::activeWindow(), window_.get());
  EXPECT_TRUE(field_->hasFocus());
  Drop();
}

TEST_F(ToolBarDragX11, ARealDragReordersTwoPlaces) {
  LiftB();
  PointerTo(100, 30);
  PointerTo(130, 30, 400);  // over c, right of b's slot: b goes after c
  Screenshot("toolbar-drag-mid.png");
  EXPECT_EQ(Names(*store_), (NameList{"a", "c", "b"}));
  Drop();
  PointerTo(250, 110);  // off the row, so that no preview balloon covers it
  TestSupport::PumpFor(1300);  // the drag window fades out
  Screenshot("toolbar-drag-after.png");
  EXPECT_EQ(Names(*store_), (NameList{"a", "c", "b"}));
  EXPECT_TRUE(store_->Items[2]->Visible);
}

TEST_F(ToolBarDragX11, ARealDragOutRemovesAPlace) {
  LiftB();
  PointerTo(80, 90);
  PointerTo(80, 160, 300);  // below the view
  Screenshot("toolbar-drag-out.png");
  Drop();
  EXPECT_EQ(Names(*store_), (NameList{"a", "c"}));
  EXPECT_EQ(EntryNames(), (std::vector<std::string>{"000a.alias", "002c.alias"}));
}

}  // namespace
