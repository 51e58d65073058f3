/*
 * Runs a modal dialog that edits an IconMaker's settings and previews the icon they give. The
 * constructor builds the controls and connects their signals: a moved slider or a new drawing
 * method fetches the maker's settings, changes one field, stores them back and asks the canvas to
 * repaint. The canvas calls back into the window, which makes the current file's icon at that
 * moment. A showing takes the files and the maker, loads the controls and blocks in exec() until
 * the window is hidden; IsAnsOk then decides whether the maker is returned.
 */
#include "export/WinCreateIcon.h"

#include "export/IconMaker.h"

#include "core/Graphics.h"
#include "core/GraphicsUtil.h"
#include "core/Math.h"
#include "files/OrvelFile.h"
#include "messages/MC.h"
#include "panels/PicEditServices.h"
#include "widgets/AppResources.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

#include <functional>

namespace {

constexpr int kIconPreviewSize = 256;
const QColor kIconPreviewGrey(0x80, 0x80, 0x80);

// Plain text is forced because a QLabel otherwise guesses from the text itself whether to render
// it as rich text.
QLabel* MakeIconWindowLabel(QWidget* parent, const QString& text, Qt::Alignment align, const QRect& at) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(align | Qt::AlignVCenter);
  label->setGeometry(at);
  return label;
}

QSlider* MakeIconWindowSlider(QWidget* parent, int maximum, int value, const QRect& at) {
  auto* slider = new QSlider(Qt::Horizontal, parent);
  slider->setRange(0, maximum);
  slider->setValue(value);
  slider->setSingleStep(1);
  // In the units of these sliders a page step moves a setting by 2 percentage points, a single
  // step by 0.1.
  slider->setPageStep(20);
  slider->setTickPosition(QSlider::NoTicks);
  slider->setTracking(true);
  slider->setGeometry(at);
  return slider;
}

QToolButton* MakeIconWindowButton(QWidget* parent, const QImage& picture, const QRect& at) {
  auto* button = new QToolButton(parent);
  if (!picture.isNull()) button->setIcon(QPixmap::fromImage(picture));
  button->setGeometry(at);
  return button;
}

}  // namespace

class WinCreateIcon::PreviewCanvas : public QWidget {
 public:
  PreviewCanvas(WinCreateIcon* window, QWidget* parent) : QWidget(parent), window_(window) {}

 protected:
  void paintEvent(QPaintEvent*) override { window_->PaintPreview(this); }

 private:
  // Not owned. The window is also the canvas's Qt parent and deletes it, so the pointer stays good
  // for as long as the canvas paints.
  WinCreateIcon* window_;
};

WinCreateIcon::WinCreateIcon(QWidget* parent) : QDialog(parent) {
  setWindowTitle(MC::Act_CreateIcon());
  setWindowModality(Qt::ApplicationModal);
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMinMaxButtonsHint);
  resize(506, 322);
  setMinimumSize(64, 64);
  setMaximumSize(32000, 32000);
  setSizeGripEnabled(true);

  preview_ = new PreviewCanvas(this, this);
  preview_->setGeometry(20, 20, kIconPreviewSize, kIconPreviewSize);

  MakeIconWindowLabel(this, MC::DrawingMethodOptional_c(), Qt::AlignLeft, QRect(296, 20, 190, 20));
  drawMethod_ = new QComboBox(this);
  drawMethod_->addItem(MC::DrawWholeImg());
  drawMethod_->addItem(MC::FillArea());
  drawMethod_->setGeometry(296, 44, 190, 26);

  MakeIconWindowLabel(this, MC::ShadowSize_c(), Qt::AlignRight, QRect(296, 90, 84, 24));
  shadow_ = MakeIconWindowSlider(this, 100, 10, QRect(384, 90, 102, 24));
  MakeIconWindowLabel(this, MC::BorderWidth_c(), Qt::AlignRight, QRect(296, 122, 84, 24));
  frameBorder_ = MakeIconWindowSlider(this, 50, 0, QRect(384, 122, 102, 24));
  MakeIconWindowLabel(this, MC::CornerRoundSize_c(), Qt::AlignRight, QRect(296, 154, 84, 24));
  cornerRound_ = MakeIconWindowSlider(this, 500, 0, QRect(384, 154, 102, 24));

  previewIndex_ = MakeIconWindowLabel(this, QStringLiteral("0/0"), Qt::AlignRight, QRect(146, 282, 70, 25));
  prev_ = MakeIconWindowButton(this, AppResources::PicButtonBack(), QRect(222, 282, 25, 25));
  next_ = MakeIconWindowButton(this, AppResources::PicButtonPrev(), QRect(251, 282, 25, 25));

  cancel_ = new QPushButton(MC::Cancel(), this);
  cancel_->setGeometry(306, 282, 86, 25);
  cancel_->setAutoDefault(false);
  ok_ = new QPushButton(MC::OK(), this);
  ok_->setGeometry(400, 282, 86, 25);
  ok_->setDefault(true);

  // The sliders hold the per-cent values times ten; nothing is written while no maker is set
  // (ShowWithParentAndFiles sets the sliders before the maker).
  const auto bind = [this](QSlider* slider, double IconMaker::Settings::*field) {
    // Position 125 is stored as 12.5, so the maxima allow 50 per cent for the corners, 10 for the
    // shadow and 5 for the border. The settings are fetched anew on each move, which keeps the
    // fields the other controls have set.
    connect(slider, &QSlider::valueChanged, this, [this, field](int value) {
      if (!Maker) return;
      IconMaker::Settings settings = Maker->GetSettings();
      settings.*field = value / 10.0;
      Maker->SetSettings(settings);
      preview_->update();
    });
  };
  bind(cornerRound_, &IconMaker::Settings::CornerRoundPercent);
  bind(shadow_, &IconMaker::Settings::ShadowSizePercent);
  bind(frameBorder_, &IconMaker::Settings::FrameBorderPercent);
  connect(drawMethod_, &QComboBox::currentIndexChanged, this, [this] {
    if (!Maker) return;
    IconMaker::Settings settings = Maker->GetSettings();
    // The choice is recognised by its caption, not its row, so this text must stay the one added
    // to the combo box above.
    settings.ShouldCover = drawMethod_->currentText().compare(MC::FillArea(), Qt::CaseInsensitive) == 0;
    Maker->SetSettings(settings);
    preview_->update();
  });
  connect(next_, &QToolButton::clicked, this, [this] { MoveIndex(1); });
  connect(prev_, &QToolButton::clicked, this, [this] { MoveIndex(-1); });
  connect(ok_, &QPushButton::clicked, this, [this] {
    IsAnsOk = true;
    hide();
  });
  connect(cancel_, &QPushButton::clicked, this, [this] {
    IsAnsOk = false;
    hide();
  });
  hide();
}

WinCreateIcon::~WinCreateIcon() = default;

WinCreateIcon* WinCreateIcon::Instance() {
  // A QPointer turns null when the window is destroyed, so the next call makes a new one instead
  // of returning a dangling pointer.
  static QPointer<WinCreateIcon> shared;
  if (!shared) {
    // Top level, owned by itself: deleted when closed.
    shared = new WinCreateIcon(nullptr);
    shared->setAttribute(Qt::WA_DeleteOnClose);
  }
  return shared;
}

// Escape and the title bar's close button arrive here too, through QDialog, so they count as
// Cancel. Hiding a dialog ends its exec() loop without an accepted result, which is why the answer
// travels in IsAnsOk.
void WinCreateIcon::reject() {
  IsAnsOk = false;
  hide();
}

std::shared_ptr<IconMaker> WinCreateIcon::ShowWithParentAndFiles(QWidget* parent, const Files& files,
                                                                 std::shared_ptr<IconMaker> maker) {
  if (files.empty()) return nullptr;
  TargetFiles = files;
  if (!maker) maker = IconMaker::DefaultMaker();
  // A copy: setting the controls below can run their handlers, and these must not alter the values
  // still to be loaded.
  const IconMaker::Settings settings = maker->GetSettings();
  drawMethod_->setCurrentIndex(settings.ShouldCover ? 1 : 0);
  // The cast cuts what is finer than a tenth: 2.57 gives position 25. QSlider then holds the
  // position within the slider's range.
  cornerRound_->setValue(static_cast<int>(10 * settings.CornerRoundPercent));
  frameBorder_->setValue(static_cast<int>(10 * settings.FrameBorderPercent));
  shadow_->setValue(static_cast<int>(10 * settings.ShadowSizePercent));
  previewIndex_->setText(QStringLiteral("1/") + QString::number(TargetFiles.size()));
  Maker = std::move(maker);
  // The flags are passed again because setParent(parent) alone would clear them and embed the
  // dialog in the parent as a plain child widget. A null parent leaves the former one in place.
  if (parent && parent != parentWidget()) setParent(parent, windowFlags());
  IsAnsOk = false;
  exec();
  return IsAnsOk ? Maker : nullptr;
}

std::shared_ptr<OrvelFile> WinCreateIcon::GetPreviewOF() const {
  if (TargetFiles.empty()) return nullptr;
  // The size is made signed before 1 is taken off, as the clamp works on signed numbers. The empty
  // list is answered above, since its upper bound would be -1.
  return TargetFiles[size_t(Math::BetweenInt(PreviewIndex, 0, int64_t(TargetFiles.size()) - 1))];
}

void WinCreateIcon::MoveIndex(int64_t step) {
  // Stepping stops at the ends instead of wrapping: with three files, a step of 1 from index 2
  // stays at 2, shown as 3/3.
  PreviewIndex = Math::BetweenInt(PreviewIndex + step, 0, int64_t(TargetFiles.size()) - 1);
  ShowIndex();
  preview_->update();
}

void WinCreateIcon::ShowIndex() {
  previewIndex_->setText(QString::number(PreviewIndex + 1) + QLatin1Char('/') + QString::number(TargetFiles.size()));
}

void WinCreateIcon::PaintPreview(QWidget* canvas) {
  if (!Maker) return;
  QPainter painter(canvas);
  const int w = canvas->width(), h = canvas->height();
  const std::shared_ptr<OrvelFile> file = GetPreviewOF();
  if (!file) {
    painter.eraseRect(canvas->rect());
    return;
  }
  // Made afresh at each paint and not cached, so update() is all a change of settings or index
  // needs; the cost is one icon for each repaint.
  const QImage icon = Maker->CreateIconImg(file, IconMaker::kIconSize);
  Graphics g(painter);
  if (!icon.isNull()) {
    PicEditServices::PaintPicture(painter, icon, 1.0);
    g.SetForeColor(kIconPreviewGrey);
    g.DrawRect(QRectF(0, 0, w, h));
    return;
  }
  painter.eraseRect(canvas->rect());
  // No icon could be made: the file's own icon stands in, centred (from 96 to 160 in the 256-pixel
  // canvas), with the message below it at 212.
  file->PlotIcon(g, (w - 64) / 2, (h - 64) / 2, 64, 0);
  painter.setPen(kIconPreviewGrey);
  GraphicsUtil::DrawStringLine(painter, MC::Msg_CannotCreateIcon(), 0, h / 2 + 84, w, 1);
}
