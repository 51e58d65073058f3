/*
 * Tries out the picture resizing rule on a file of the user's choice. Opening a file keeps it as
 * the source, fills the size fields and the small preview, and then runs the same update as the
 * "Update" button. That update reads the controls into one lasting PictureResizer, shows the
 * computed sizes and hands the framed result to the view. Choosing a unit only converts the typed
 * numbers and the slider only changes the view's zoom, so changed menus and fields take effect at
 * the next update.
 */
#include "sandbox/WinDebugSandbox_PicResizer.h"

#include "core/Coordinates.h"
#include "core/DialogService.h"
#include "core/MPicMng.h"
#include "core/Numbers.h"
#include "osbridge/OSLib.h"
#include "picview/MivoImgView.h"
#include "sandbox/SandboxCanvas.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>

#include <cmath>

namespace {

const QColor kResultFrameGrey(128, 128, 128);

// The unit menu lists pixels first, the rule numbers them the other way round.
constexpr int kUnitPixelRow = 0;
// Both numbers are positions in the item list given to PopUnit, "px" and then "%"; whoever
// reorders that list must change them too.
constexpr int kUnitPercentRow = 1;

void FillResizerPopup(QComboBox* combo, const QStringList& items) {
  combo->addItems(items);
  combo->setCurrentIndex(0);
}

void AlignLabelRight(QLabel* label) { label->setAlignment(Qt::AlignRight | Qt::AlignVCenter); }

// What the view shows when the rule makes no picture: the view's own size.
QImage NoImagePlaceholder(int width, int height) {
  QImage placeholder = MPicMng::NewMPicture(width, height, 32, 1, 1);
  QPainter g(&placeholder);
  g.setPen(kResultFrameGrey);
  // The 30 is the baseline of the text, not its top edge.
  g.drawText(20, 30, QStringLiteral("No Image"));
  return placeholder;
}

// A one-pixel grey frame on the picture's outermost pixels.
void FrameOutermostPixels(QImage& picture) {
  // Paints into the caller's own picture, which therefore must not be null. For a picture 100 wide
  // the rectangle below gets the width 99, and its outline covers the columns 0 to 99.
  QPainter g(&picture);
  g.setPen(kResultFrameGrey);
  g.setBrush(Qt::NoBrush);
  // An aliased one-pixel outline covers the rectangle's width plus one.
  g.drawRect(QRect(0, 0, picture.width() - 1, picture.height() - 1));
}

}  // namespace

WinDebugSandbox_PicResizer::WinDebugSandbox_PicResizer()
    : SandboxWindow({QStringLiteral("リサイズ"), QSize(540, 649)}) {
  AddControls({
      {SandboxControlKind::Canvas, "CanSource", QRect(20, 44, 131, 103), ""},
      {SandboxControlKind::PushButton, "PushButton1", QRect(440, 609, 80, 20), "Open"},
      {SandboxControlKind::PopupMenu, "PopResizeMethod", QRect(347, 39, 173, 20), ""},
      {SandboxControlKind::Label, "StaticText1", QRect(219, 44, 116, 20), "ResizeMethod :"},
      {SandboxControlKind::Label, "StaticText2", QRect(219, 75, 116, 20), "ClipMethod :"},
      {SandboxControlKind::Label, "StaticText3", QRect(219, 106, 116, 20), "Unit :"},
      {SandboxControlKind::Label, "StaticText4", QRect(219, 137, 116, 20), "Width :"},
      {SandboxControlKind::Label, "StaticText5", QRect(219, 168, 116, 20), "Height :"},
      {SandboxControlKind::PopupMenu, "PopClipMethod", QRect(347, 69, 173, 20), ""},
      {SandboxControlKind::PopupMenu, "PopUnit", QRect(347, 100, 173, 20), ""},
      {SandboxControlKind::TextField, "TFWidth", QRect(347, 132, 80, 22), ""},
      {SandboxControlKind::TextField, "TFHeight", QRect(347, 163, 80, 22), ""},
      {SandboxControlKind::Label, "StaticText6", QRect(219, 12, 116, 20), "Setting : ", ControlAnchors::Left | ControlAnchors::Top, true, 13},
      {SandboxControlKind::Label, "StaticText7", QRect(20, 12, 116, 20), "Source : ", ControlAnchors::Left | ControlAnchors::Top, true, 13},
      {SandboxControlKind::Label, "STSourceWidth", QRect(35, 154, 116, 20), "Width : -"},
      {SandboxControlKind::Label, "STSourceHeight", QRect(35, 176, 116, 20), "Height : -"},
      {SandboxControlKind::Label, "StaticText10", QRect(20, 219, 116, 20), "Result :", ControlAnchors::Left | ControlAnchors::Top, true, 13},
  });
  // The result view is a control of its own kind, made in its place in the order. The window
  // does not resize, so it needs no locks; its record settings are the view's defaults.
  CanResult = new MivoImgView(Content());
  CanResult->setObjectName(QStringLiteral("CanResult"));
  CanResult->setGeometry(20, 242, 500, 355);
  AddControls({
      {SandboxControlKind::Label, "STResultWidth", QRect(20, 609, 172, 20), "Width : -"},
      {SandboxControlKind::Label, "STResultHeight", QRect(204, 609, 184, 20), "Height : -"},
      {SandboxControlKind::PushButton, "PushButton2", QRect(439, 197, 80, 20), "Update"},
      {SandboxControlKind::Slider, "Slider1", QRect(115, 218, 100, 16), ""},
  });

  // The lookups come after the second AddControls because the result labels and the slider are
  // made there. The handlers use these pointers from then on.
  CanSource = Control<SandboxCanvas>("CanSource");
  PopResizeMethod = Control<QComboBox>("PopResizeMethod");
  PopClipMethod = Control<QComboBox>("PopClipMethod");
  PopUnit = Control<QComboBox>("PopUnit");
  TFWidth = Control<QLineEdit>("TFWidth");
  TFHeight = Control<QLineEdit>("TFHeight");
  STSourceWidth = Control<QLabel>("STSourceWidth");
  STSourceHeight = Control<QLabel>("STSourceHeight");
  STResultWidth = Control<QLabel>("STResultWidth");
  STResultHeight = Control<QLabel>("STResultHeight");
  Slider1 = Control<QSlider>("Slider1");

  // The menus and the slider get their first values before their signals are connected below, so
  // this set-up does not run the handlers.
  FillResizerPopup(PopResizeMethod, {QStringLiteral("FitInBox"), QStringLiteral("MaxBox"), QStringLiteral("MinBox")});
  FillResizerPopup(PopClipMethod, {QStringLiteral("None"), QStringLiteral("Trim"), QStringLiteral("Extend")});
  FillResizerPopup(PopUnit, {QStringLiteral("px"), QStringLiteral("%")});
  for (const char* name : {"StaticText1", "StaticText2", "StaticText3", "StaticText4", "StaticText5"})
    AlignLabelRight(Control<QLabel>(name));
  AlignLabelRight(STSourceWidth);
  AlignLabelRight(STSourceHeight);
  // The slider counts in percent: 10 to 200 become view scales from 0.1 to 2.0.
  Slider1->setRange(10, 200);
  Slider1->setValue(100);
  Slider1->setSingleStep(1);
  Slider1->setPageStep(20);

  // The rule the controls edit, for the window's life: 100 x 100 percent, stretched.
  Resizer_ = PictureResizer(100, 100, PictureResizer::eResizeMethod::FitInBox, PictureResizer::eUnit::Percent,
                            PictureResizer::eClipMethod::None);

  On(Control<QPushButton>("PushButton1"), &QPushButton::clicked, [this] { PushButton1_Action(); });
  On(Control<QPushButton>("PushButton2"), &QPushButton::clicked, [this] { UpdateResize(); });
  // The signal comes only when the row really changes, so choosing the current unit again does not
  // convert the fields a second time.
  On(PopUnit, &QComboBox::currentIndexChanged, [this] { PopUnit_Change(); });
  On(Slider1, &QSlider::valueChanged, [this] { Slider1_ValueChanged(); });
}

void WinDebugSandbox_PicResizer::PushButton1_Action() {
  const std::filesystem::path file = DialogService::Current()->AskOpenFile({}, this);
  if (file.empty()) return;
  const QImage picture = OSLib::OpenAsPictureByCoreGraphics(file);
  // Nothing has been changed up to here, so a cancelled dialog or a file that gives no picture
  // leaves the former source, result and labels as they were.
  if (picture.isNull()) return;
  OrgP_ = picture;
  ResP_ = QImage();
  STSourceWidth->setText(QStringLiteral("Width : ") + QString::number(picture.width()) + QStringLiteral("px"));
  STSourceHeight->setText(QStringLiteral("Height : ") + QString::number(picture.height()) + QStringLiteral("px"));
  // Pixels, whatever the unit menu shows.
  TFWidth->setText(QString::number(picture.width()));
  TFHeight->setText(QString::number(picture.height()));

  // The source fitted into the canvas box, by a rule of its own.
  PictureResizer preview(100, 100, PictureResizer::eResizeMethod::FitInBox, PictureResizer::eUnit::Percent,
                         PictureResizer::eClipMethod::None);
  // Method, unit and both sizes replace the constructor's values; only the clip method stays. The
  // rule is a local one, so the preview leaves Resizer_ alone. The box is the 131 x 103 canvas.
  preview.ResizeMethod = PictureResizer::eResizeMethod::MaxBox;
  preview.Unit = PictureResizer::eUnit::Pixel;
  preview.Width = CanSource->width();
  preview.Height = CanSource->height();
  CanSource->SetBackdrop(preview.Resize(picture));

  // Comes last because it needs the new source and the fields filled above.
  UpdateResize();
}

void WinDebugSandbox_PicResizer::PopUnit_Change() {
  // Percent and pixels can only be converted against a source size, and a null picture has the
  // width 0, which would end up as a divisor below.
  if (OrgP_.isNull()) return;
  const int row = PopUnit->currentIndex();
  if (row != kUnitPixelRow && row != kUnitPercentRow) return;
  // The fields held the other unit; the source's own size is 100 %.
  const auto convert = [row](QLineEdit* field, double size) {
    const double value = Numbers::Val(field->text());
    // With a source 800 wide, 50 percent become 50 * 0.01 * 800 = 400 pixels, and 400 pixels
    // become 400 / 800 * 100 = 50 percent.
    const double converted = row == kUnitPixelRow ? value * 0.01 * size : value / size * 100;
    // The field gets a whole number, so going there and back may not return the same value: on a
    // source 300 wide, 100 pixels become 33 percent and then 99 pixels.
    field->setText(QString::number(Numbers::ToInt64(std::round(converted))));
  };
  convert(TFWidth, OrgP_.width());
  convert(TFHeight, OrgP_.height());
}

void WinDebugSandbox_PicResizer::Slider1_ValueChanged() {
  // Only the view's scale changes; the result picture is neither computed again nor replaced.
  CanResult->SetResizeScale(Slider1->value() * 0.01);
  CanResult->Redraw();
}

void WinDebugSandbox_PicResizer::UpdateResize() {
  if (OrgP_.isNull()) return;
  const int method = PopResizeMethod->currentIndex();
  // The row is cast straight to the enum, so the order of the menu items must match its numbering.
  // A row outside 0 to 2, such as -1 for no selection, keeps the method used last; the clip method
  // follows the same pattern.
  if (method >= 0 && method <= 2) Resizer_.ResizeMethod = PictureResizer::eResizeMethod(method);
  const int clip = PopClipMethod->currentIndex();
  if (clip >= 0 && clip <= 2) Resizer_.ClipMethod = PictureResizer::eClipMethod(clip);
  const int unit = PopUnit->currentIndex();
  // Compared by row instead of cast, because the menu and the enum do not share one order.
  if (unit == kUnitPixelRow) Resizer_.Unit = PictureResizer::eUnit::Pixel;
  if (unit == kUnitPercentRow) Resizer_.Unit = PictureResizer::eUnit::Percent;
  Resizer_.Width = Numbers::Val(TFWidth->text());
  Resizer_.Height = Numbers::Val(TFHeight->text());

  Coordinates::sSize canvas{0, 0}, image{0, 0};
  // Fills both sizes by reference. The labels take them from the rule and not from ResP_, which
  // may turn into the placeholder and then has the view's size. The canvas size comes first, the
  // image size in parentheses.
  Resizer_.GetSizeFor(OrgP_, canvas, image);
  STResultWidth->setText(QStringLiteral("Width : %1px (%2px)").arg(canvas.w).arg(image.w));
  STResultHeight->setText(QStringLiteral("Height : %1px (%2px)").arg(canvas.h).arg(image.h));

  ResP_ = Resizer_.Resize(OrgP_);
  // The placeholder has to be in place before the frame is drawn, since a painter cannot work on a
  // null picture.
  if (ResP_.isNull()) ResP_ = NoImagePlaceholder(CanResult->width(), CanResult->height());
  // Drawn into the result only. QImage copies shared pixels before they are painted on, so the
  // source stays unframed for the next update.
  FrameOutermostPixels(ResP_);
  // Zoom and offsets stay: the new result comes at the view's current zoom.
  CanResult->SetImage(ResP_);
  CanResult->Redraw();
}
