#include "panels/OrvelFileViewCell.h"

#include "core/GraphicsUtil.h"
#include "core/MPicMng.h"
#include "core/Numbers.h"
#include "core/PenDrawing.h"
#include "files/OrvelFile.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/FileFacts.h"
#include "osbridge/MacSysInfoMng.h"
#include "themes/ImageTemplate.h"
#include "themes/OrvelStyle.h"
#include "themes/OrvelStyleGraphics.h"

#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

using Coordinates::sRect;

namespace OrvelFileView {
namespace {

int64_t CellInt(double v) { return Numbers::ToInt64(v); }

// The text height and the width of 25 spaces in the application's font at a text size: the
// hit tests' name area, the same for every cell. Kept per size.
struct HitMetrics {
  double textHeight = 0;
  double spacesWidth = 0;
};

HitMetrics HitMetricsFor(int64_t textSize) {
  static std::mutex mutex;
  static std::map<int64_t, HitMetrics> bySize;
  {
    std::lock_guard lock(mutex);
    if (auto found = bySize.find(textSize); found != bySize.end()) return found->second;
  }
  QFont font = QGuiApplication::font();
  if (textSize > 0) font.setPixelSize(static_cast<int>(std::min<int64_t>(textSize, 4096)));
  const QFontMetricsF metrics(font);
  const HitMetrics measured{metrics.height(), metrics.horizontalAdvance(QString(25, QLatin1Char(' ')))};
  std::lock_guard lock(mutex);
  bySize.emplace(textSize, measured);
  return measured;
}

QColor CellStyleColor(const std::shared_ptr<OrvelStyle>& style, const char* key) {
  return style ? style->PropColor(QLatin1String(key)) : QColor(Qt::black);
}

// The icon of step "no preview": half the picture's pixels, centred in a picture of p x p
// pixels fitted into area.
void DrawHalfSizeIcon(QPainter& g, const QImage& icon, int64_t p, int64_t half, const sRect& area) {
  const double k = static_cast<double>(area.w) / static_cast<double>(p);  // points per pixel
  const double offset = static_cast<double>(p - half) * 0.5 * k;
  const QRectF target(static_cast<double>(area.x) + offset, static_cast<double>(area.y) + offset,
                      icon.width() * k, icon.height() * k);
  const bool smooth = g.testRenderHint(QPainter::SmoothPixmapTransform);
  g.setRenderHint(QPainter::SmoothPixmapTransform);
  g.drawImage(target, icon);
  g.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

// The name with its rounded backdrop in the area t (already moved to the cell's place).
void DrawCellName(const OrvelFileViewSettings& settings, QPainter& g, OrvelStyleGraphics& sg, const QString& name,
              const sRect& t, bool selected) {
  const std::shared_ptr<OrvelStyle> style = sg.Style();
  g.setPen(Qt::NoPen);
  g.setBrush(CellStyleColor(style, selected ? "textColor" : "fillColor"));
  const double radius = static_cast<double>(t.h) / 2.0;  // semicircular ends
  g.drawRoundedRect(QRectF(static_cast<double>(t.x - 6), static_cast<double>(t.y), static_cast<double>(t.w + 12),
                           static_cast<double>(t.h)),
                    radius, radius);
  // The style sets only the colour of the pen it finds: a pen left without a line writes nothing.
  g.setPen(Qt::SolidLine);
  if (settings.isPickup) {
    QFont italic = g.font();
    italic.setItalic(true);
    g.setFont(italic);
  }
  const int64_t baseline = CellInt(QFontMetricsF(g.font()).ascent() + static_cast<double>(t.y) - 1.0);
  if (!selected) {
    sg.DrawStringLine(g, name, t.x, baseline, t.w, 1);
  } else {
    g.setPen(CellStyleColor(style, "fillColor"));
    g.setFont(sg.TextFont(g.font()));
    GraphicsUtil::DrawStringLine(g, name, t.x, baseline, t.w, 1);
  }
}

}  // namespace

std::shared_ptr<OrvelStyleGraphics> StyleGraphics(bool isPickup) {
  if (isPickup) {
    static const auto pickup = std::make_shared<OrvelStyleGraphics>(QStringLiteral("app.folderView.panel.pickup"));
    return pickup;
  }
  static const auto panel = std::make_shared<OrvelStyleGraphics>(QStringLiteral("app.folderView.panel"));
  return panel;
}

int64_t StyleTextSize(bool isPickup) {
  const std::shared_ptr<OrvelStyle> style = StyleGraphics(isPickup)->Style();
  return style ? style->PropInteger(QStringLiteral("textSize")) : 0;
}

QFont StyleTextFont(bool isPickup) { return StyleGraphics(isPickup)->TextFont(QGuiApplication::font()); }

ImgPosition GetImgPosition(const OrvelFileViewSettings& settings) {
  return settings.ImgSize() <= 48 ? ImgPosition::Left : ImgPosition::Above;
}

int64_t MinWidth(const OrvelFileViewSettings& settings) {
  const int64_t s = settings.ImgSize();
  return GetImgPosition(settings) == ImgPosition::Left ? s + 106 : s + 14;
}

int64_t MinHeight(const OrvelFileViewSettings& settings) {
  const int64_t s = settings.ImgSize();
  return GetImgPosition(settings) == ImgPosition::Left ? s + 6 : s + StyleTextSize(settings.isPickup) + 13;
}

int64_t MaxImgSize(const OrvelFileViewSettings& settings) { return settings.MaxImgSize(); }

sRect GetImgAria(const OrvelFileViewSettings& settings, double textHeight) {
  const int64_t s = settings.ImgSize();
  const auto W = static_cast<double>(settings.Width);
  const auto H = static_cast<double>(settings.Height);
  if (GetImgPosition(settings) == ImgPosition::Left) return {5, CellInt((H - s) * 0.5), s, s};
  const int64_t g = CellInt(textHeight + 2.0);  // the name line below the picture
  return {CellInt((W - s) * 0.5), CellInt((H - s - g) * 0.5), s, s};
}

sRect GetTextAria(const OrvelFileViewSettings& settings, double textHeight, double textWidth) {
  const auto s = static_cast<double>(settings.ImgSize());
  const auto W = static_cast<double>(settings.Width);
  const auto H = static_cast<double>(settings.Height);
  if (GetImgPosition(settings) == ImgPosition::Left) {
    const int64_t h = CellInt(textHeight + 2.0);
    const int64_t w = CellInt(std::min(W - s - 2 - 2.0 * h, textWidth));
    return {CellInt(s) + 2 + h, CellInt((H - h) * 0.5), w, h};
  }
  const int64_t h = CellInt(textHeight);
  const int64_t w = CellInt(std::min(W - 2 - h, textWidth));
  return {CellInt((W - w) * 0.5), CellInt(s + (H - s - h) * 0.5 + 2.0), w, h};
}

bool IsPointNameEdit(const OrvelFileViewSettings& settings, int64_t x, int64_t y) {
  const HitMetrics m = HitMetricsFor(StyleTextSize(settings.isPickup));
  return Coordinates::IsIn(GetTextAria(settings, m.textHeight, m.spacesWidth), x, y);
}

bool IsPointSelectable(const OrvelFileViewSettings& settings, int64_t x, int64_t y) {
  const HitMetrics m = HitMetricsFor(StyleTextSize(settings.isPickup));
  return Coordinates::IsIn(GetImgAria(settings, m.textHeight), x, y) ||
         Coordinates::IsIn(GetTextAria(settings, m.textHeight, m.spacesWidth), x, y);
}

void PlotImgView(const OrvelFileViewSettings& settings, QPainter& g, OrvelFile& file, int64_t x, int64_t y,
                 bool loadNow, SelectionLook selection) {
  const std::shared_ptr<OrvelStyleGraphics> sg = StyleGraphics(settings.isPickup);
  const std::shared_ptr<OrvelStyle> style = sg->Style();
  // One look at a plain item whose target is there answers, for this paint, where it is, its
  // name, its kind and its icon; nothing is kept for the next paint, which looks again. Other
  // items, and one gone since, are asked the general way.
  const std::optional<OrvelFile::TargetLook> seen = file.PlainTarget();
  const std::filesystem::path item = seen ? seen->path : file.FolderItem();
  QString name;
  if (seen) {
    name = FileFacts::DisplayName(item, seen->facts);
  } else {
    // A plain item's working item, found above, needs no second look for its name.
    name = file.IsPlainItem() && !item.empty() ? FileFacts::DisplayName(item) : file.DisplayName();
  }
  const int64_t s = settings.ImgSize();
  // Truncated like the preview loader's size, so that a preview it made is found here.
  const int64_t p = CellInt(settings.Scale * static_cast<double>(s));

  g.setRenderHint(QPainter::Antialiasing, false);
  g.setFont(sg->TextFont(g.font()));
  const QFontMetricsF metrics(g.font());
  const sRect area = Coordinates::sRectShift(GetImgAria(settings, metrics.height()), x, y);
  const sRect textArea = GetTextAria(settings, metrics.height(), metrics.horizontalAdvance(name));

  QImage picture;
  // A folder without a preview of its own shows its icon; asked only then, as it costs a look
  // at the disk for every cell of every paint.
  const auto isDirectory = [&] { return seen ? seen->facts.isDirectory : FileFacts::IsDirectory(item); };
  if (!item.empty() && p >= 1 && (file.IsPreviewLoaded() || !isDirectory())) {
    if (loadNow) {
      picture = file.Preview(static_cast<int>(p), static_cast<int>(p), true);
    } else if (seen) {
      picture = file.HeldPreview(static_cast<int>(p), true);
    } else if (file.IsPreviewLoaded(static_cast<int>(p), true)) {
      picture = file.Preview(static_cast<int>(p), true, false);
    }
  }

  const std::shared_ptr<const ImageTemplate> frame =
      style ? style->PropImgTemplate(QStringLiteral("iconTemplate")) : nullptr;
  const bool framed = frame && frame->IsInited();
  if (picture.isNull() && p >= 1) {
    const int64_t half = CellInt(static_cast<double>(p) * 0.5);
    QImage icon;
    if (half >= 1) icon = seen ? file.PlainIcon(*seen, static_cast<int>(half)) : file.Icon(static_cast<int>(half), true);
    if (!icon.isNull()) {
      if (framed) {
        // The frame takes a whole picture: the icon centred in a transparent p x p one.
        picture = MPicMng::NewMPicture(p, p, 32, 1, 1, true);
        QPainter scratch(&picture);
        scratch.drawImage(QPointF(static_cast<double>(p - half) * 0.5, static_cast<double>(p - half) * 0.5), icon);
      } else {
        DrawHalfSizeIcon(g, icon, p, half, area);
      }
    }
  }
  if (!picture.isNull()) {
    if (framed) {
      frame->PlotImgInto(picture, g, area.x, area.y, s);
    } else {
      PaintPictureContain(g, picture, area);
    }
  }

  const bool selected = selection == SelectionLook::Shown && file.IsSelected();
  if (selected) {
    PenDrawing::DrawRect(g, area.x, area.y, area.w, area.h, {CellStyleColor(style, "selectColor"), 1, 1});
  } else if (!framed) {
    PenDrawing::DrawRect(g, area.x, area.y, area.w, area.h, {CellStyleColor(style, "lineColor"), 1, 1});
  }

  if (textArea.w >= 1 && textArea.h >= 1) {
    DrawCellName(settings, g, *sg, name, Coordinates::sRectShift(textArea, x, y), selected);
  }

  if (!item.empty()) {
    const int64_t label = BasicFileInfo::FInfo_GetFileLabel(item);
    if (label != 0) PenDrawing::FillRect(g, area.x, area.y, 32, 12, MacSysInfoMng::MacSys_GetLabelColorAtIndex(label));
  }
}

void PaintPictureContain(QPainter& g, const QImage& picture, sRect area) {
  if (picture.isNull() || area.w < 1 || area.h < 1) return;
  const auto pw = static_cast<double>(picture.width());
  const auto ph = static_cast<double>(picture.height());
  const auto aw = static_cast<double>(area.w);
  const auto ah = static_cast<double>(area.h);
  const double k = std::min(aw / pw, ah / ph);
  const double ox = static_cast<double>(CellInt((aw - pw * k) * 0.5));
  const double oy = static_cast<double>(CellInt((ah - ph * k) * 0.5));
  const bool antialiased = g.testRenderHint(QPainter::Antialiasing);
  const bool smooth = g.testRenderHint(QPainter::SmoothPixmapTransform);
  g.setRenderHint(QPainter::Antialiasing, false);
  // A held preview may be larger than the area.
  g.setRenderHint(QPainter::SmoothPixmapTransform, true);
  g.drawImage(QRectF(static_cast<double>(area.x) + ox, static_cast<double>(area.y) + oy, pw * k, ph * k), picture);
  g.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
  g.setRenderHint(QPainter::Antialiasing, antialiased);
}

void PaintCell(QImage& picture, const OrvelFileViewSettings& settings, OrvelFile& item, bool loadNow) {
  QPainter g(&picture);
  PlotImgView(settings, g, item, 0, 0, loadNow);
}

}  // namespace OrvelFileView
