#include "coreimage/dialogs/WinCIFilterPreview.h"

#include "core/ScreenInfo.h"
#include "messages/MC.h"
#include "picview/MivoImgViewEdit.h"
#include "widgets/WindowOrder.h"

#include <QCloseEvent>
#include <QResizeEvent>
#include <QWindow>

#include <algorithm>
#include <vector>

WinCIFilterPreview::WinCIFilterPreview()
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint) {
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setWindowTitle(MC::Preview());
  resize(600, 400);
  setMinimumSize(64, 64);
  setMaximumSize(32000, 32000);

  mainView_ = new MivoImgViewEdit(this);
  mainView_->setObjectName(QStringLiteral("MainView"));
  mainView_->setGeometry(0, 0, 600, 400);
  mainView_->BackgroundColor = QColor(0x80, 0x80, 0x80);
  mainView_->GuideColor = QColor(0xDD, 0xDD, 0xDD);
  mainView_->SetGuideX(-1);
  mainView_->SetGuideY(-1);
  mainView_->SetShowGuideAlways(false);
  mainView_->EnableModeSelect = true;
  mainView_->EnableModeScroll = true;
  mainView_->EnableModeZoom = true;
  mainView_->SetScrollXY(0, 0);
  mainView_->setFocusPolicy(Qt::NoFocus);
}

WinCIFilterPreview::~WinCIFilterPreview() = default;

QRect WinCIFilterPreview::PlaceFor(const QRect& screen, QSize picture) {
  const int maxW = int(std::min(1024.0, 0.75 * screen.width()));
  const int maxH = int(std::min(768.0, 0.75 * screen.height()));
  const double s = std::min(double(maxW) / picture.width(), double(maxH) / picture.height());
  const int w = int(std::max(400.0, s * picture.width()));
  const int h = int(std::max(300.0, s * picture.height()));
  const int left = int((screen.width() - w) * 0.5);
  const int top = int((screen.height() - h) * 0.5);
  // The screen's own origin: a panel at its top or left moves the window with it.
  return {screen.x() + left, screen.y() + top, w, h};
}

MivoImgViewEdit* WinCIFilterPreview::SetPicture(const QImage& picture) {
  if (picture.isNull()) return nullptr;
  const QRect place = PlaceFor(ScreenInfo::Current()->PrimaryAvailable(), picture.size());
  setGeometry(place);
  // The view takes the window's size now: a hidden window's resize arrives only when shown.
  mainView_->setGeometry(0, 0, place.width(), place.height());
  mainView_->SetImage(picture);
  mainView_->SetScalAuto(1.0);
  mainView_->Redraw();
  KeepOverFrontWindow();
  show();
  return mainView_;
}

void WinCIFilterPreview::KeepOverFrontWindow() {
  // Shown without activation, it would be put under the window in use (the clipboard window
  // whose picture it previews). Transient for that window it stays above it; the modal dialog,
  // shown after it over the same window, stays above both.
  const std::vector<QWidget*> windows = WindowOrder::FrontToBack();
  if (windows.empty() || !windows.front()->windowHandle()) return;
  winId();  // the native window, to carry the owner from its first showing
  if (QWindow* handle = windowHandle()) handle->setTransientParent(windows.front()->windowHandle());
}

void WinCIFilterPreview::RedrawPreview() { mainView_->Redraw(); }

void WinCIFilterPreview::CloseByOwner() {
  closing_ = true;
  close();
}

void WinCIFilterPreview::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const double before = mainView_->ResizeScale();
  mainView_->setGeometry(rect());
  mainView_->SetScalAuto(1.0);
  mainView_->Redraw();
  if (!mainView_->Image().isNull() && mainView_->ResizeScale() != before) emit Refitted();
}

void WinCIFilterPreview::closeEvent(QCloseEvent* event) {
  if (!closing_) {
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}
