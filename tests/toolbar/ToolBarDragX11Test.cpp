// Under a real X server (Xvfb): places dragged with the real pointer through xdotool. With
// ORVEL_SCREENS_DIR set, screenshots of the drag are written there.
#include "ToolBarTestSupport.h"
#include "support/XPointer.h"

#include "files/OrvelFile.h"
#include "toolbar/ToolBarAnimater.h"
#include "toolbar/ToolBarDB.h"
#include "toolbar/ToolBarItemView.h"
#include "toolbar/ToolBarItemWinDragging.h"
#include "toolbar/ToolBarView.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>

#include <algorithm>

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
    XPointer::Release();
    CloseDragWindows();
    // A running glide holds the store until it ends; no event loop will end it now.
    if (store_ && store_->CurrentAnimater()) store_->CurrentAnimater()->Close();
    window_.reset();
  }

  // Moves the real pointer to a point of the view; returns once the program has seen it.
  void PointerTo(int x, int y) { ASSERT_TRUE(XPointer::MoveTo(view_->mapToGlobal(QPoint(x, y)))); }
  // During a drag: moves the pointer, then waits until the drag window, which looks at the
  // pointer on its own timer, has followed it there (and so has told the view).
  void DragTo(int x, int y) {
    PointerTo(x, y);
    ASSERT_TRUE(TestSupport::PumpUntil([&] {
      const QWidgetList windows = QApplication::topLevelWidgets();
      return std::any_of(windows.begin(), windows.end(), [&](QWidget* w) {
        return dynamic_cast<ToolBarItemWinDragging*>(w) && w->pos() == QCursor::pos() - grip_;
      });
    }));
  }
  // Presses on b and moves far enough to start the drag.
  void LiftB() {
    // Where the drag window holds b: the press point in b's own coordinates.
    grip_ = QPoint(60 - static_cast<int>(store_->Items[1]->Left + view_->MarginLeft), 20);
    // Pressed at once, before a rest could open the preview balloon.
    PointerTo(60, 20);
    ASSERT_TRUE(XPointer::Press());
    PointerTo(66, 22);
    PointerTo(72, 24);
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return view_->IsDragging(); }, 3000));
    DragTo(74, 24);
  }
  void Drop() {
    ASSERT_TRUE(XPointer::Release());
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
  QPoint grip_;
};

TEST_F(ToolBarDragX11, TheDragWindowLeavesTheFolderWindowActive) {
  LiftB();
  DragTo(90, 30);
  EXPECT_EQ(QApplication::activeWindow(), window_.get());
  EXPECT_TRUE(field_->hasFocus());
  Drop();
}

TEST_F(ToolBarDragX11, ARealDragReordersTwoPlaces) {
  LiftB();
  DragTo(100, 30);
  DragTo(130, 30);  // over c, right of b's slot: b goes after c
  Screenshot("toolbar-drag-mid.png");
  EXPECT_EQ(Names(*store_), (NameList{"a", "c", "b"}));
  Drop();
  PointerTo(250, 110);  // off the row, so that no preview balloon covers it
  // The drag window fades out.
  EXPECT_TRUE(TestSupport::PumpUntil([] {
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::none_of(windows.begin(), windows.end(), [](QWidget* w) {
      return dynamic_cast<ToolBarItemWinDragging*>(w) && w->isVisible();
    });
  }));
  Screenshot("toolbar-drag-after.png");
  EXPECT_EQ(Names(*store_), (NameList{"a", "c", "b"}));
  EXPECT_TRUE(store_->Items[2]->Visible);
}

TEST_F(ToolBarDragX11, ARealDragOutRemovesAPlace) {
  LiftB();
  DragTo(80, 90);
  DragTo(80, 160);  // below the view
  Screenshot("toolbar-drag-out.png");
  Drop();
  EXPECT_EQ(Names(*store_), (NameList{"a", "c"}));
  EXPECT_EQ(EntryNames(), (std::vector<std::string>{"000a.alias", "002c.alias"}));
}

}  // namespace
