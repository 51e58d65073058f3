// GLib's headers use "signals" as a name, which Qt defines as a keyword: undefined around them,
// then put back for the code compiled after them in the same unit.
#undef signals
#include <gio/gio.h>
#define signals Q_SIGNALS

#include "export/IconMaker.h"

#include "export/OrvelGraphicsExporter.h"

#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/Graphics.h"
#include "core/MPicMng.h"
#include "core/TextFileIO.h"
#include "messages/MC.h"
#include "files/OrvelFile.h"
#include "viewer/PictureWrite.h"

#include <QCryptographicHash>
#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <optional>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Thumbnails of the file asked for a box of width x height, at their own size.
QImage IconThumbnail(const std::shared_ptr<OrvelFile>& file, int64_t width, int64_t height) {
  // A side cut down to 0 gives a null image, which CreateIconImg answers with no icon.
  if (width < 1 || height < 1) return {};
  return file->Preview(int(width), int(height), false);
}

// An arc of 0 or less gives square corners, so callers may pass the result of a subtraction
// unchecked.
QPainterPath IconRoundedRect(const QRectF& rect, double arc) {
  QPainterPath path;
  // arc is the corners' diameter; Qt takes their radius.
  if (arc > 0)
    path.addRoundedRect(rect, arc / 2, arc / 2);
  else
    path.addRect(rect);
  return path;
}

// Made on first use, which the language guards against two threads, so it also works while other
// statics are still being set up.
std::mutex& DefaultIconMakerMutex() {
  static std::mutex mutex;
  return mutex;
}

// Gives the slot itself, so that a caller can fill or replace it; hold DefaultIconMakerMutex for
// as long as the reference is used.
std::shared_ptr<IconMaker>& SharedIconMaker() {
  static std::shared_ptr<IconMaker> shared;
  return shared;
}

}  // namespace

// Answers a copy, so a drawing under way keeps one consistent set while the window changes the
// settings.
IconMaker::Settings IconMaker::GetSettings() const {
  std::lock_guard lock(mutex_);
  return settings_;
}

void IconMaker::SetSettings(const Settings& settings) {
  std::lock_guard lock(mutex_);
  settings_ = settings;
}

std::shared_ptr<IconMaker> IconMaker::DefaultMaker() {
  std::lock_guard lock(DefaultIconMakerMutex());
  // Test and creation share one lock; otherwise two threads could each make a maker and edit
  // different settings.
  if (!SharedIconMaker()) SharedIconMaker() = std::make_shared<IconMaker>();
  return SharedIconMaker();
}

// Whoever already holds the earlier maker keeps it alive and goes on with it; only later reads of
// DefaultMaker see the new one.
void IconMaker::SetDefaultMaker(std::shared_ptr<IconMaker> maker) {
  std::lock_guard lock(DefaultIconMakerMutex());
  SharedIconMaker() = std::move(maker);
}

// Works from the outside in: measure the picture, fit the frame and picture into the edge, fetch
// the picture at that size, then draw shadow, frame, edge line and picture. With the default
// settings at size 512 the frame is 12.8 wide, k is (512 - 25.6) / 1024 = 0.475, the picture
// measures 486.4 and the frame fills the whole 512.
QImage IconMaker::CreateIconImg(const std::shared_ptr<OrvelFile>& file, int64_t size) {
  if (!file || size < 1) return {};
  const Settings set = GetSettings();
  // The first thumbnail only gives the picture's proportions.
  const QImage first = IconThumbnail(file, 1024, 1024);
  if (first.isNull()) return {};
  const double W = first.width(), H = first.height();
  const double boxW = set.ShouldCover ? 1024 : W;
  const double boxH = set.ShouldCover ? 1024 : H;

  QImage canvas = MPicMng::NewMPicture(size, size, 32, 1, 1, true);
  const double s = size * set.ShadowSizePercent * 0.01;
  const double f = size * set.FrameBorderPercent * 0.01;
  // Doubled because the setting is a radius and IconRoundedRect takes a diameter: 10 per cent of
  // 512 gives 102.4.
  const double R = size * set.CornerRoundPercent * 0.01 * 2;

  // The smaller scale fits both directions, with room kept for the shadow: 4s across and 2s down.
  // At size 512 with a 5 per cent shadow and the default frame, s is 25.6, the scales are 0.375
  // and 0.425, and a square picture becomes 384 wide. Settings that use up the whole edge make k 0
  // or negative; the picture then has no size and the answer is null.
  const double k = std::min((size - 4 * s - 2 * f) / boxW, (size - 2 * s - 2 * f) / boxH);
  const double dW = k * boxW, dH = k * boxH;
  const double FW = dW + 2 * f, FH = dH + 2 * f;

  QImage inner;
  if (!set.ShouldCover) {
    inner = IconThumbnail(file, int64_t(dW), int64_t(dH));
  } else {
    // The box grows by the picture's proportions so that the shorter side still covers the square.
    // A 1024 x 512 picture has q = 2: for a square of 486.4 the box is 972, and a thumbnail
    // filling it measures 972 x 486.
    const double q = std::max(W, H) / std::min(W, H);
    const QImage B = IconThumbnail(file, int64_t(dW * q), int64_t(dH * q));
    if (!B.isNull() && int64_t(dW) >= 1 && int64_t(dH) >= 1) {
      inner = MPicMng::NewMPicture(int64_t(dW), int64_t(dH), 32, 1, 1, true);
      QPainter p(&inner);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      // A thumbnail that is large enough is centred at its own size and the painter clips what
      // hangs over, which avoids a second scaling.
      if (B.width() >= inner.width() && B.height() >= inner.height()) {
        p.drawImage(QPointF((inner.width() - B.width()) / 2.0, (inner.height() - B.height()) / 2.0), B);
      } else {
        // The larger ratio covers both sides. A 300 x 200 thumbnail in a 486 square gets m = 2.43
        // and is drawn 729 x 486, with 121.5 cut off left and right.
        const double m = std::max(double(inner.width()) / B.width(), double(inner.height()) / B.height());
        p.drawImage(QRectF((inner.width() - B.width() * m) / 2, (inner.height() - B.height() * m) / 2, B.width() * m,
                           B.height() * m),
                    B);
      }
    }
  }
  // Without the picture to put inside there is no icon to show.
  if (inner.isNull()) return {};

  Graphics g(&canvas);
  g.Painter().setRenderHint(QPainter::Antialiasing);
  g.Painter().setRenderHint(QPainter::SmoothPixmapTransform);
  // The vertical offset counts upwards: the shadow falls s/2 below.
  if (set.ShadowSizePercent > 0) g.SetShadow(0, float(-s / 2), float(s));
  const QRectF frame((size - FW) / 2, (size - FH) / 2, FW, FH);
  g.SetForeColor(QColor(0xFF, 0xFF, 0xFF));
  g.FillPath(IconRoundedRect(frame, R));
  // The edge line lies inside its rectangle, one pen wide.
  const double pen = double(std::max<int64_t>(set.EdgeBorderPx, 0));
  if (pen > 0) {
    // With a pen of 1 the line runs from 1 outside the frame up to its left and top sides, and
    // lies half inside and half outside at the right and bottom.
    const QRectF edge(frame.x() - 1, frame.y() - 1, FW + 1.5, FH + 1.5);
    QPainterPathStroker stroker;
    stroker.setWidth(pen);
    g.SetForeColor(QColor(0xA0, 0xA0, 0xA0));
    g.FillPath(stroker.createStroke(IconRoundedRect(edge.adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2), R)));
  }
  // Switched off before the picture is drawn, or the picture would throw a shadow onto its own
  // frame.
  g.SetShadow(0, 0, 0);

  // The checkerboard has to come before the crop: put in afterwards, it would fill the cut corners
  // again.
  FillBg(inner, 32, qRgb(0xDD, 0xDD, 0xDD), qRgb(0xBB, 0xBB, 0xBB));
  // The inner corner shares its centre with the frame's, so its diameter is smaller by a frame
  // width on both sides: 102.4 - 25.6 = 76.8. Square frame corners give a negative arc, which
  // crops nothing.
  CropRoundedRect(inner, R - 2 * f);
  // inner has whole pixels, 486 for a side of 486.4, so it is stretched slightly to meet the frame
  // exactly.
  g.DrawPicture(inner, QRectF((size - dW) / 2, (size - dH) / 2, dW, dH), QRectF(inner.rect()));
  return canvas;
}

void IconMaker::FillBg(QImage& picture, int64_t cell, QRgb colour1, QRgb colour2) {
  if (picture.isNull() || cell < 1) return;
  // Kept before painting starts, because the fills below overwrite the picture's own pixels,
  // transparency included.
  const QImage content = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter p(&picture);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.fillRect(picture.rect(), QColor::fromRgb(colour1));
  const int64_t cols = picture.width() / cell, rows = picture.height() / cell;
  // Counting up to and including the quotient covers the cut-off squares at the right and bottom.
  // A width of 486 with cells of 32 gives cols = 15, and the sixteenth square starts at 480 and is
  // clipped.
  for (int64_t i = 0; i <= rows; ++i)
    for (int64_t j = 0; j <= cols; ++j)
      if (i % 2 == j % 2) p.fillRect(QRect(int(cell * j), int(cell * i), int(cell), int(cell)), QColor::fromRgb(colour2));
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.drawImage(0, 0, content);
}

void IconMaker::CropRoundedRect(QImage& picture, double arc) {
  if (picture.isNull() || arc <= 0) return;
  QImage mask(picture.size(), QImage::Format_ARGB32_Premultiplied);
  mask.fill(Qt::transparent);
  {
    // The block ends this painter, so the mask is finished before it is drawn below.
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(IconRoundedRect(QRectF(0, 0, picture.width(), picture.height()), arc), Qt::black);
  }
  // The cut needs an alpha channel to be stored in. It also replaces the image, so it must happen
  // before a painter is opened on it.
  if (picture.format() != QImage::Format_ARGB32_Premultiplied)
    picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter p(&picture);
  // Keeps the picture only as far as the mask is opaque; the smoothed rim of the mask becomes
  // partly transparent pixels.
  p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
  p.drawImage(0, 0, mask);
}

// Hashing gives a name of fixed length without slashes, the same for the same path bytes. A file
// that is moved or renamed therefore maps to another icon file.
fs::path IconMaker::IconFileFor(const fs::path& file) {
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  const QByteArray hash =
      QCryptographicHash::hash(QByteArray::fromStdString(file.native()), QCryptographicHash::Sha1).toHex();
  return fs::path(QFile::encodeName(data).toStdString()) / "orvel" / "custom-icons" / (hash.toStdString() + ".png");
}

bool IconMaker::ApplyIcon(const std::shared_ptr<OrvelFile>& file, const QImage& picture, QString* whyNot) {
  if (!file) return false;
  bool applied = false;
  QString reason;
  try {
    // Checked in this order so that a missing file or an empty picture writes nothing to disk; in
    // those cases reason stays empty.
    applied = file->Exists() && !picture.isNull() && SetFileIcon(file->FolderItem(), picture, &reason);
  } catch (const std::exception& e) {
    // A write that failed half-way: told below like any refusal.
    reason = Exceptions::Message(e);
  }
  if (applied) return true;
  ErrMng::LogError(QStringLiteral("IconMaker.ApplyIcon"),
                   QStringLiteral("failed to apply:") + file->DisplayName() +
                       (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason));
  if (whyNot) *whyNot = reason;
  return false;
}

// The icon is written before the attribute is set, so the file is never pointed at an icon that
// failed to be written. Each early return leaves the attribute untouched.
bool IconMaker::SetFileIcon(const fs::path& file, const QImage& picture, QString* whyNot) {
  const fs::path iconFile = IconFileFor(file);
  std::error_code ec;
  fs::create_directories(iconFile.parent_path(), ec);
  if (ec) {
    if (whyNot) *whyNot = TextFileIO::ErrnoText(ec.value());
    return false;
  }
  // The icons tell which files a user has: kept private.
  if (::chmod(iconFile.parent_path().c_str(), 0700) != 0) {
    if (whyNot) *whyNot = TextFileIO::ErrnoText(errno);
    return false;
  }
  // An icon there already is the one an earlier apply pointed the file at: it comes back if
  // this one is refused.
  const std::optional<QByteArray> before = TextFileIO::ReadAll(iconFile);
  OrvelGraphicsExporter png(QStringLiteral("PNG"));
  if (const TaskOutcome written = PictureWrite::Save(png, iconFile, picture); !written.IsDone()) {
    if (whyNot) *whyNot = written.reason;
    return false;
  }
  if (SetIconAttribute(file, iconFile, whyNot)) return true;
  // The desktop's words are English and name its attribute: the user reads ours first.
  if (whyNot && !whyNot->isEmpty())
    *whyNot = MC::FillMsg(MC::Msg_ReasonWithDetail(), MC::Msg_Icon_NotSupported(), *whyNot);
  // No file points at the new icon: it goes, or the earlier one comes back.
  if (before)
    TextFileIO::WriteAtomic(iconFile, *before);
  else
    fs::remove(iconFile, ec);
  return false;
}

bool IconMaker::SetIconAttribute(const fs::path& file, const fs::path& iconFile, QString* whyNot) {
  // GLib answers null for a path it cannot turn into a URI, such as a relative one; the refusal
  // then carries no reason.
  gchar* uri = g_filename_to_uri(iconFile.c_str(), nullptr, nullptr);
  if (!uri) return false;
  GFile* target = g_file_new_for_path(file.c_str());
  GError* error = nullptr;
  const gboolean accepted = g_file_set_attribute_string(target, "metadata::custom-icon", uri,
                                                        G_FILE_QUERY_INFO_NONE, nullptr, &error);
  if (error) {
    if (whyNot) *whyNot = QString::fromUtf8(error->message);
    g_error_free(error);
  }
  // The file object and the URI string belong to this method and are released whether or not the
  // attribute was accepted; the error exists only after a refusal.
  g_object_unref(target);
  g_free(uri);
  return accepted;
}
