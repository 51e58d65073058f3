#include "picwindows/WinPictureViewer.h"

#include "picwindows/EditablePicture.h"
#include "picwindows/PictureViewerInterface.h"
#include "picwindows/PictureViewerMng.h"
#include "picwindows/PictureViewerStatus.h"
#include "picwindows/PictureViewerTabBar.h"
#include "picwindows/PictureWindowStatus.h"

#include "core/Exceptions.h"
#include "core/Math.h"
#include "core/ModMessage.h"
#include "core/Numbers.h"
#include "files/OrvelFile.h"
#include "messages/MC.h"
#include "osbridge/DisplayColours.h"
#include "panels/PicEditServices.h"
#include "picview/MivoImgViewEdit.h"
#include "viewer/ItemStatusStack.h"
#include "viewer/ItemStatusTable.h"
#include "widgets/DefaultScrollBar.h"
#include "widgets/EventProvideWindow.h"
#include "widgets/MivoTabItem.h"
#include "widgets/AdjustableSlider.h"

#include <QEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kBarThickness = 16;
// Slider and state agree when they differ by less than this: a slider set from the state must
// not write its rounded factor back.
constexpr double kScaleTolerance = 0.01;

QString Percent(double factor) { return QString::number(std::llround(factor * 100.0)); }

// The upright size of a picture file from its header alone; 0 x 0 when it cannot be read.
QSize HeaderSize(const std::shared_ptr<OrvelFile>& file) {
  if (!file || !file->Exists())
    return {0, 0};
  return PictureViewerStatus::HeaderSize(file->FolderItem());
}

}  // namespace

WinPictureViewer::WinPictureViewer(QWidget* parent) : PictureViewerBaseWindow(parent) {
  setWindowTitle(MC::Orvel());
  resize(600, 500);
  setMinimumSize(64, 64);
  setMaximumSize(32000, 32000);
  CreateControls();
  AddMenuHandlers();
  events.ViewerStatusChanged = [this](const std::shared_ptr<PictureWindowStatus>& st) {
    MBeforeUpdateMemberPos(st);
    MUpdateTab(st);
    MUpdatePanel(st->GetStatus(), st);
    MUpdateScroll(st->GetStatus());
    MUpdateScaleSlider();
  };
  events.CurrentStackSwitched = [this](const std::shared_ptr<ItemStatusStack>& stack) { TabSelectChanged(stack); };
  events.RequestViewEditor = [this]() { return mView_; };
  WireTabsAndClosing();
}

void WinPictureViewer::CreateControls() {
  QWidget* content = Content();

  mTab_ = new PictureViewerTabBar(content);
  mTab_->setGeometry(0, 43, 600, 36);
  mTab_->setFocusPolicy(Qt::NoFocus);
  mTab_->BackgroundColor = QColor(0xEE, 0xEE, 0xEE);

  mView_ = new MivoImgViewEdit(content);
  mView_->setGeometry(0, 78, 600, 422);
  mView_->setFocusPolicy(Qt::StrongFocus);
  mView_->EnableModeZoom = true;
  mView_->EnableModeScroll = true;
  mView_->EnableModeSelect = true;
  mView_->SetShowGuideAlways(false);
  mView_->SetGuideX(-1);
  mView_->SetGuideY(-1);
  mView_->GuideColor = QColor(0xDD, 0xDD, 0xDD);
  mView_->BackgroundColor = QColor(0x80, 0x80, 0x80);

  const auto makeBar = [this](Qt::Orientation orientation) {
    auto* bar = new DefaultScrollBar(orientation, mView_);
    bar->hide();
    bar->setRange(0, 100);
    bar->setSingleStep(1);
    bar->setPageStep(20);
    bar->setTracking(true);
    return bar;
  };
  sbx_ = makeBar(Qt::Horizontal);
  sby_ = makeBar(Qt::Vertical);
  AnchorScrollBars();

  mToolBar_ = new QWidget(content);
  mToolBar_->setGeometry(0, 0, 600, 43);
  mToolBar_->setFocusPolicy(Qt::NoFocus);

  mScale_ = new AdjustableSlider(Qt::Horizontal, mToolBar_);
  mScale_->setGeometry(14, 8, 151, 23);
  mScale_->setRange(10, 400);
  mScale_->setValue(100);
  mScale_->setSingleStep(1);
  mScale_->setPageStep(20);
  mScale_->setTickPosition(QSlider::NoTicks);
  mScale_->setTracking(true);

  lbScale_ = new QLabel(QStringLiteral("0"), mToolBar_);
  lbScale_->setTextFormat(Qt::PlainText);  // never markup, whatever text comes here later
  lbScale_->setGeometry(14, 29, 151, 14);
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPixelSize(9);
  lbScale_->setFont(font);
  lbScale_->setAlignment(Qt::AlignCenter);
  lbScale_->setAutoFillBackground(true);
  lbScale_->setStyleSheet(QStringLiteral("color: black;"));

  // Handlers last, so that the initial values above raise none of them.
  mView_->Events.SelChanged = [this] { MView_SelChanged(); };
  mView_->Events.InputValue = [this](const QString& kind, int64_t current) { return MView_InputValue(kind, current); };
  mView_->Events.MouseMove = [this](int64_t x, int64_t y) { MView_MouseMove(x, y); };
  mView_->Events.ScrollChanged = [this] { MView_ScrollChanged(); };
  mView_->Events.ScaleChanged = [this] { MView_ScaleChanged(); };
  mView_->installEventFilter(this);
  // The launch benchmark's mark, off unless the environment asks for it: the first paint of a
  // picture writes one line to standard error.
  if (qEnvironmentVariableIsSet("ORVEL_SHOWN_MARK")) {
    mView_->Events.Paint = [this, marked = false](QPainter&) mutable {
      if (marked || mView_->ShownImage().isNull())
        return;
      marked = true;
      std::fprintf(stderr, "orvel: picture shown %dx%d\n", mView_->ShownImage().width(),
                   mView_->ShownImage().height());
      std::fflush(stderr);
    };
  }
  connect(sbx_, &QScrollBar::valueChanged, this, [this] { SBX_ValueChanged(); });
  connect(sby_, &QScrollBar::valueChanged, this, [this] { SBY_ValueChanged(); });
  mScale_->ValueToAdjustedValue = [this](int64_t position) {
    return ScalePositionToFactor(position, mScale_->minimum(), mScale_->maximum());
  };
  mScale_->AdjustedValueToValue = [this](double factor) {
    return ScaleFactorToPosition(factor, mScale_->minimum(), mScale_->maximum());
  };
  connect(mScale_, &QSlider::valueChanged, this, [this] { MScale_ValueChanged(); });
  lbScale_->installEventFilter(this);
}

void WinPictureViewer::AnchorScrollBars() {
  const int w = mView_->width();
  const int h = mView_->height();
  sbx_->setGeometry(0, h - kBarThickness, w - kBarThickness + 2, kBarThickness);
  sby_->setGeometry(w - kBarThickness + 1, 0, kBarThickness, h - kBarThickness + 1);
}

bool WinPictureViewer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == mView_) {
    if (event->type() == QEvent::Resize)
      AnchorScrollBars();
    else if (event->type() == QEvent::Leave)
      MView_MouseExit();
  } else if (watched == lbScale_ && event->type() == QEvent::MouseButtonPress) {
    LbScale_MouseDown();
  }
  return PictureViewerBaseWindow::eventFilter(watched, event);
}

// ---- zoom slider mapping ----

double WinPictureViewer::ScalePositionToFactor(int64_t position, int64_t minimum, int64_t maximum) {
  const int64_t mid = static_cast<int64_t>(maximum * 0.5);
  const double low = minimum / 100.0;
  const double high = maximum / 100.0;
  if (position < mid)
    return (position - minimum) * (1.0 - low) / static_cast<double>(mid - minimum) + low;
  return (high - 1.0) * (position - mid) / static_cast<double>(maximum - mid) + 1.0;
}

int64_t WinPictureViewer::ScaleFactorToPosition(double factor, int64_t minimum, int64_t maximum) {
  const int64_t mid = static_cast<int64_t>(maximum * 0.5);
  const double low = minimum / 100.0;
  const double high = maximum / 100.0;
  if (factor >= 1.0)
    return static_cast<int64_t>((factor - 1.0) / (high - 1.0) * (maximum - mid) + mid);
  return static_cast<int64_t>((factor - low) / (1.0 - low) * (mid - minimum) + minimum);
}

int64_t WinPictureViewer::ScrollLineStep(double scale) {
  return static_cast<int64_t>(std::max(1.0, 5.0 / scale + 0.5));
}

// ---- user to state ----

bool WinPictureViewer::Writable() const { return VIF() && !IsUpdating(); }

void WinPictureViewer::MView_SelChanged() {
  if (!Writable())
    return;
  const std::shared_ptr<PictureViewerStatus> st = VIF()->Status()->GetStatus();
  if (!st)
    return;
  st->Selection = mView_->Selection();
  VIF()->Redraw();
}

int64_t WinPictureViewer::MView_InputValue(const QString& kind, int64_t) {
  Coordinates::RectMember member = Coordinates::RectMember::x;
  if (kind.compare(QStringLiteral("w"), Qt::CaseInsensitive) == 0)
    member = Coordinates::RectMember::w;
  else if (kind.compare(QStringLiteral("h"), Qt::CaseInsensitive) == 0)
    member = Coordinates::RectMember::h;
  OpenSelectionInput(member);
  return 0;
}

void WinPictureViewer::MView_MouseMove(int64_t x, int64_t y) {
  const bool near = x > mView_->width() - 2 * sby_->width() || y > mView_->height() - 2 * sbx_->height();
  sbx_->setVisible(near && sbx_->isEnabled() && sbx_->maximum() > 0);
  sby_->setVisible(near && sby_->isEnabled() && sby_->maximum() > 0);
}

void WinPictureViewer::MView_MouseExit() {
  sbx_->hide();
  sby_->hide();
}

void WinPictureViewer::MView_ScrollChanged() {
  // A picture dragged in the view stays where it was dragged: the offset goes into the tab.
  if (!Writable())
    return;
  const std::shared_ptr<PictureViewerStatus> st = VIF()->Status()->GetStatus();
  if (!st)
    return;
  const Coordinates::sPoint scroll{mView_->ScrollX(), mView_->ScrollY()};
  if (st->ScrollPosition == scroll)
    return;
  st->ScrollPosition = scroll;
  VIF()->Redraw();
}

void WinPictureViewer::MView_ScaleChanged() {
  if (!Writable())
    return;
  const std::shared_ptr<PictureViewerStatus> st = VIF()->Status()->GetStatus();
  if (!st)
    return;
  st->Scale = mView_->ResizeScale();
  VIF()->Redraw();
}

void WinPictureViewer::SBX_ValueChanged() {
  if (!Writable())
    return;
  const std::shared_ptr<PictureViewerStatus> st = CurrentStatus();
  if (st->ScrollPosition.x == sbx_->value())
    return;
  st->ScrollPosition.x = sbx_->value();
  VIF()->Redraw();
}

void WinPictureViewer::SBY_ValueChanged() {
  if (!Writable())
    return;
  const std::shared_ptr<PictureViewerStatus> st = CurrentStatus();
  if (st->ScrollPosition.y == sby_->value())
    return;
  st->ScrollPosition.y = sby_->value();
  VIF()->Redraw();
}

void WinPictureViewer::MScale_ValueChanged() {
  if (!Writable())
    return;
  const std::shared_ptr<PictureViewerStatus> st = CurrentStatus();
  const double factor = mScale_->AdjustedValue();
  if (std::abs(st->Scale - factor) < kScaleTolerance)
    return;
  st->Scale = factor;
  VIF()->Redraw();
}

bool WinPictureViewer::LbScale_MouseDown() {
  if (!VIF())
    return false;
  const QString answer = ModMessage::Msg_GetUserInputValue(Percent(CurrentStatus()->Scale), MC::ViewScale(),
                                                           QStringLiteral("%"), this);
  if (answer.isEmpty())
    return false;
  CurrentStatus()->Scale = Math::BetweenDbl(Numbers::Val(answer) / 100.0, 0.1, 4.0);
  VIF()->Redraw();
  return false;
}

// ---- state to window ----

bool WinPictureViewer::SetControlRect(QWidget* control, Coordinates::sRect r) {
  if (r.w < 1 || r.h < 1) {
    if (control->isHidden())
      return false;
    control->hide();
    return true;
  }
  bool changed = false;
  if (control->isHidden()) {
    control->show();
    changed = true;
  }
  const QRect wanted(static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.w), static_cast<int>(r.h));
  if (control->geometry() == wanted)
    return changed;
  control->setGeometry(wanted);
  return true;
}

void WinPictureViewer::MBeforeUpdateMemberPos(const std::shared_ptr<PictureWindowStatus>& st) {
  SetControlRect(mToolBar_, st->GetToolbarRect());
  SetControlRect(mTab_, st->GetTabbarRect());
  SetControlRect(mView_, st->GetPanelRect());
}

void WinPictureViewer::MUpdateTab(const std::shared_ptr<PictureWindowStatus>& st) {
  const std::shared_ptr<ItemStatusTable> table = st->StatusTable();
  const std::vector<std::shared_ptr<ItemStatusStack>> stacks = table->GetStackArr();
  const auto n = static_cast<int64_t>(stacks.size());
  // The kit makes its first tab when it opens; open it now so that it is counted.
  mTab_->Open();
  while (mTab_->TabCount() > n)
    mTab_->RemoveTab(mTab_->TabCount() - 1);
  while (mTab_->TabCount() < n)
    mTab_->InsertNewTab(false, mTab_->TabCount());
  const std::vector<MivoTabBar::ItemPtr> items = mTab_->GetTabArr();
  const bool large = st->IsTabSizeLarge();
  for (int64_t i = 0; i < n && i < static_cast<int64_t>(items.size()); ++i) {
    const auto entry = std::dynamic_pointer_cast<PictureViewerStatus>(stacks[static_cast<size_t>(i)]->CrStatus());
    if (!entry)
      throw TypeMismatchException(QStringLiteral("a tab entry that is no PictureViewerStatus"));
    MivoTabItem& item = *items[static_cast<size_t>(i)];
    // The tab on show: its picture starts decoding now, so that a large one's thumbnail is
    // painted from the view below rather than decoded from the file here.
    if (i == table->CrIndex() && entry->File)
      entry->GetImg();
    // Exact compare: "a.jpg" and "A.jpg" are two files.
    const QString title = entry->GetDisplayName();
    if (item.Title != title)
      item.Title = title;
    if (large) {
      const QString info = MakeStatusInfoText(entry);
      if (!item.IsShowInfo)
        item.IsShowInfo = true;
      if (item.InfoText.compare(info, Qt::CaseInsensitive) != 0)
        item.InfoText = info;
    } else {
      item.InfoText.clear();
      if (item.IsShowInfo)
        item.IsShowInfo = false;
    }
    const QImage thumbnail = entry->GetThumbnail();
    if (item.Icon().cacheKey() != thumbnail.cacheKey())
      item.SetIcon(thumbnail);
  }
  if (mTab_->CrIndex() != table->CrIndex())
    mTab_->ChangeTab(table->CrIndex());
  mTab_->Paint();
}

void WinPictureViewer::MUpdatePanel(const std::shared_ptr<PictureViewerStatus>& st,
                                    const std::shared_ptr<PictureWindowStatus>& ws) {
  bool changed = false;
  bool pictureChanged = false;
  // A tab without a file (a new window waiting for a torn-off tab) shows no picture.
  const std::shared_ptr<EditablePicture> img = st->File ? st->GetImg() : nullptr;
  // A state out of memory that the main thread does not read (its swap file, a source file on a
  // volume that may not answer) comes back on a worker, its stand-in shown until then.
  if (img && !img->IsPictureInMemory() && !img->IsPictureComing())
    st->ReadImgBackLater();
  const QImage preview = img ? PreviewToShow(st, *img) : QImage();
  mView_->SetColourSpace(st->ColourSpace);
  if (!preview.isNull()) {
    if (preview.cacheKey() != mView_->Preview().cacheKey()) {
      mView_->SetPreview(preview, img->Width(), img->Height(), [img] { return img->Picture(false); });
      changed = true;
      pictureChanged = true;
    }
  } else if (!img || !img->IsPictureShownWhenLanded()) {
    // Waits for a picture still being decoded from a disk that answers. One read back from its
    // swap file (an undo or a redo), or from a volume that may not answer, is never waited for:
    // its landing redraws.
    const QImage picture = img ? img->Picture(false) : QImage();
    if (picture.cacheKey() != mView_->Image().cacheKey() || !mView_->Preview().isNull()) {
      mView_->SetImage(picture, st->Scale <= 0);
      changed = true;
      pictureChanged = true;
    }
  }
  if (st->ScrollPosition.x != mView_->ScrollX() || st->ScrollPosition.y != mView_->ScrollY()) {
    mView_->SetScrollX(st->ScrollPosition.x);
    mView_->SetScrollY(st->ScrollPosition.y);
    changed = true;
  }
  if (!(st->Selection == mView_->Selection())) {
    mView_->SelectRect(st->Selection);
    changed = true;
  }
  if (st->Scale > 0) {
    if (st->Scale != mView_->ResizeScale()) {
      mView_->SetResizeScale(st->Scale);
      changed = true;
    }
  } else {
    const double before = mView_->ResizeScale();
    mView_->SetScalAuto(1.0);
    st->Scale = mView_->ResizeScale();
    changed = changed || st->Scale != before;
  }
  if (mView_->ShowGuideAlways() != ws->GuideVisible()) {
    mView_->SetShowGuideAlways(ws->GuideVisible());
    changed = true;
  }
  if (changed)
    mView_->Redraw();
  if (pictureChanged) {
    st->GetThumbnail();
    if (st->Thumb) {
      {
        QPainter g(st->Thumb.get());
        DrawThumbnail(&g);
      }
      // The tab step of this pass came first: its icon is brought to the picture now shown (an
      // undone edit included).
      if (const MivoTabBar::ItemPtr tab = mTab_->CrTab()) {
        tab->SetIcon(*st->Thumb);
        mTab_->Paint();
      }
    }
  }
}

QImage WinPictureViewer::PreviewToShow(const std::shared_ptr<PictureViewerStatus>& st, EditablePicture& img) {
  const double dpr = mView_->devicePixelRatioF();
  // Null (and let go) once the picture is in.
  const QImage preview =
      st->GetPreview(QSize(int(std::ceil(mView_->width() * dpr)), int(std::ceil(mView_->height() * dpr))));
  if (preview.isNull() || img.Width() < 1)
    return {};
  // Fitted, it serves until the picture is there; a zoom that asks for more device pixels than it
  // has (100 %, a closer look) waits for the picture itself, but for a state read back from its
  // swap file (an undo or a redo), whose small copy is shown stretched until the read lands, and
  // for a picture read from a volume that may not answer, never waited for.
  if (img.IsPictureShownWhenLanded())
    return preview;
  const double wanted = (st->Scale > 0 ? st->Scale : 0.0) * dpr * double(img.Width());
  return wanted > double(preview.width()) + 1.0 ? QImage() : preview;
}

void WinPictureViewer::MUpdateScroll(const std::shared_ptr<PictureViewerStatus>& st) {
  const auto setIfDiffers = [](int current, int64_t wanted, auto&& set) {
    if (current != wanted)
      set(static_cast<int>(wanted));
  };
  setIfDiffers(sbx_->maximum(), mView_->ScrollXMaximum(), [this](int v) { sbx_->setMaximum(v); });
  setIfDiffers(sby_->maximum(), mView_->ScrollYMaximum(), [this](int v) { sby_->setMaximum(v); });
  setIfDiffers(sbx_->minimum(), mView_->ScrollXMinimum(), [this](int v) { sbx_->setMinimum(v); });
  setIfDiffers(sby_->minimum(), mView_->ScrollYMinimum(), [this](int v) { sby_->setMinimum(v); });
  sbx_->setEnabled(sbx_->maximum() > 0);
  sby_->setEnabled(sby_->maximum() > 0);
  const Coordinates::sRect visible = mView_->ToSourceRect({0, 0, mView_->width(), mView_->height()});
  sbx_->setPageStep(static_cast<int>(visible.w));
  sby_->setPageStep(static_cast<int>(visible.h));
  const int64_t step = ScrollLineStep(st->Scale);
  setIfDiffers(sbx_->singleStep(), step, [this](int v) { sbx_->setSingleStep(v); });
  setIfDiffers(sby_->singleStep(), step, [this](int v) { sby_->setSingleStep(v); });
  setIfDiffers(sbx_->value(), st->ScrollPosition.x, [this](int v) { sbx_->setValue(v); });
  setIfDiffers(sby_->value(), st->ScrollPosition.y, [this](int v) { sby_->setValue(v); });
}

void WinPictureViewer::MUpdateScaleSlider() {
  if (VIF()) {
    const double scale = CurrentStatus()->Scale;
    if (std::abs(scale - mScale_->AdjustedValue()) >= kScaleTolerance)
      mScale_->SetAdjustedValue(scale);
  }
  const QString text = Percent(mScale_->AdjustedValue()) + QStringLiteral("%");
  if (lbScale_->text() != text)
    lbScale_->setText(text);
}

QString WinPictureViewer::MakeStatusInfoText(const std::shared_ptr<PictureViewerStatus>& st) {
  if (!st)
    return {};
  if (!st->InfoText.isEmpty())
    return st->InfoText;
  if (st->Selection.w >= 1 && st->Selection.h >= 1)
    return MC::mSelect() + QStringLiteral(":") + QString::number(st->Selection.w) + QStringLiteral("*") +
           QString::number(st->Selection.h);
  // A tab whose file no longer decodes keeps its place and says so.
  if (st->Img && !st->Img->IsPictureComing() && st->Img->Width() == 0)
    return MC::Msg_ExchangeFormat_CannotOpen();
  // A picture never opened is not decoded for its size: the header tells it.
  QSize size;
  if (st->Img)
    size = QSize(static_cast<int>(st->Img->Width()), static_cast<int>(st->Img->Height()));
  else
    size = HeaderSize(st->File);
  QString text = QString::number(size.width()) + QStringLiteral("*") + QString::number(size.height());
  if (st->Scale > 0)
    text += QStringLiteral("@") + Percent(st->Scale) + QStringLiteral("%");
  return text;
}

void WinPictureViewer::TabSelectChanged(const std::shared_ptr<ItemStatusStack>& stack) {
  const auto st = std::dynamic_pointer_cast<PictureViewerStatus>(stack->CrStatus());
  if (!st)
    throw TypeMismatchException(QStringLiteral("a tab entry that is no PictureViewerStatus"));
  const std::shared_ptr<ItemStatusTable> table = VIF() ? VIF()->Status()->StatusTable() : nullptr;
  // A tab that is closing keeps nothing: its picture goes with it, never into a swap file.
  if (table) {
    const auto stacks = table->GetStackArr();
    if (std::find(stacks.begin(), stacks.end(), stack) == stacks.end())
      return;
  }
  st->GetThumbnail();
  if (st->Thumb) {
    QPainter g(st->Thumb.get());
    DrawThumbnail(&g);
  }
  // Written on a worker: the window goes on while a large edited picture is encoded. The tab now
  // shown is read back on a worker too, by its paint (MUpdatePanel), its thumbnail shown until then.
  if (st->Img)
    st->Img->ReleaseLater();
}

void WinPictureViewer::DrawThumbnail(QPainter* g) {
  if (!g || !g->device())
    return;
  const QRect all(0, 0, g->device()->width(), g->device()->height());
  g->fillRect(all, mView_->BackgroundColor);
  const QImage& shown = mView_->ShownImage();
  if (shown.isNull())
    return;
  const QColorSpace space = mView_->ShownColourSpace();
  if (!DisplayColours::NeedsConversion(space)) {
    PicEditServices::PaintPicture(*g, shown, 1.0);
    return;
  }
  // Brought to the tab picture's size first: only that many pixels are converted.
  QImage small(all.size(), QImage::Format_ARGB32_Premultiplied);
  small.fill(Qt::transparent);
  {
    QPainter p(&small);
    PicEditServices::PaintPicture(p, shown, 1.0);
  }
  g->drawImage(all, DisplayColours::ToShown(small, space));
}
