#pragma once
// The thumbnail grid shown at 4 x 3 cells with a viewer whose window answers for the panel, for
// the tests that drive it with real Qt events. Time is a fake clock moved by hand; the keys and
// the pointer are scripted.
#include "PanelFixture.h"
#include "core/Clock.h"
#include "core/InputState.h"
#include "panels/OrvelFileViewCell.h"
#include "panels/OrvelFileViewPanel.h"
#include "viewer/FolderViewerMng.h"
#include "viewer/ViewerBaseWindow.h"
#include "viewer/ViewerInterface.h"
#include "viewer/ViewerStatus.h"
#include "viewer/ViewerTestSupport.h"
#include "viewer/ViewerWindowStatus.h"

#include <QPoint>
#include <QTest>
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <set>

namespace PanelTest {

class GridFixture : public Fixture {
 protected:
  GridFixture() { input_->MoveTo(0, 0); }
  // The viewer's preview workers are waited for: one still running at process exit would use
  // what static destruction has already freed.
  ~GridFixture() override {
    panel_.SetViewerSelfInterface(nullptr);
    ViewerTest::CloseAllViewers();
  }

  // A viewer on folder whose window keeps the panel at the tab's scroll position, and the
  // panel shown on folder.
  void Attach(const std::shared_ptr<OrvelFolder>& folder) {
    folder_ = folder;
    viewer_ = ViewerInterface::Create();
    viewer_->Open(folder_);
    TestSupport::ProbeViewerWindow& window = ProbeOf(viewer_->ViewerWindow());
    window.viewRange = [this] { return panel_.ViewRange(); };
    window.viewCount = [this] { return Coordinates::sSize{panel_.GetXCount(), panel_.GetYCount()}; };
    window.redrawRequired = [this](const std::shared_ptr<ViewerWindowStatus>& status) {
      ++viewerRedraws_;
      panel_.SetFirstNum(status->GetStatus()->FirstIndex + 1);
    };
    panel_.SetViewerSelfInterface(viewer_);
    Show(folder_);
  }

  void Show(const std::shared_ptr<OrvelFolder>& folder) {
    panel_.SetFolder(folder);
    panel_.SetFirstNum(1);
    panel_.resize(416, 345);
    panel_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel_));
    panel_.repaint();
    ASSERT_EQ(panel_.GetXCount(), 4);
    ASSERT_EQ(panel_.GetYCount(), 3);
  }

  Coordinates::sRect Cell(int64_t n) { return panel_.GetGrid().CellRect(n - panel_.FirstNum()); }

  // A point of item n's cell for which hit(x, y) holds: the middle of that run down the
  // cell's middle column.
  template <typename Hit>
  QPoint PointOf(int64_t n, Hit hit) {
    const Coordinates::sRect r = Cell(n);
    const int64_t x = r.w / 2;
    int64_t first = -1, last = -1;
    for (int64_t y = 0; y < r.h; ++y)
      if (hit(x, y)) {
        if (first < 0) first = y;
        last = y;
      }
    EXPECT_GE(first, 0) << "no such point in cell " << n;
    return QPoint(static_cast<int>(r.x + x), static_cast<int>(r.y + (first + last) / 2));
  }
  // On the picture of item n (selectable, not the name).
  QPoint Picture(int64_t n) {
    const OrvelFileViewSettings& s = panel_.ViewSettings;
    return PointOf(n, [&](int64_t x, int64_t y) {
      return OrvelFileView::IsPointSelectable(s, x, y) && !OrvelFileView::IsPointNameEdit(s, x, y);
    });
  }
  // In the left padding, beside the first row: in no cell.
  static QPoint Empty() { return QPoint(2, 40); }

  void Select(std::initializer_list<int64_t> numbers) {
    folder_->SelectNone();
    for (int64_t n : numbers) folder_->SetSelect(n, true);
  }
  std::set<int64_t> Selected() {
    std::set<int64_t> numbers;
    for (int64_t n = 1; n <= folder_->Count(); ++n)
      if (folder_->GetContentsAtNum(n)->IsSelected()) numbers.insert(n);
    return numbers;
  }
  int64_t FirstIndex() { return viewer_->Status()->GetStatus()->FirstIndex; }

  std::shared_ptr<Clock::FakeClock> clock_ = std::make_shared<Clock::FakeClock>(1'000'000'000);
  Clock::ScopedClock scopedClock_{clock_};
  ScopedFakeInput input_;
  TestSupport::ScopedTempDir data_{"XDG_DATA_HOME"};
  std::shared_ptr<OrvelFolder> folder_;
  std::shared_ptr<ViewerInterface> viewer_;
  OrvelFileViewPanel panel_;
  int viewerRedraws_ = 0;
};

}  // namespace PanelTest
