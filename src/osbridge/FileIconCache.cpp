#include "osbridge/FileIconCache.h"

#include "core/MainThread.h"
#include "osbridge/FileFacts.h"
#include "osbridge/FileMime.h"
#include "osbridge/VolumeFacts.h"

#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QThread>

#include <future>

QImage FileIconCache::IconForFile(const std::filesystem::path& item, const QSize& size) {
  if (size.isEmpty()) return {};
  if (item.empty() || !FileFacts::Exists(item)) return GenericIcon(size);
  return IconForKind(KindOf(item), size);
}

FileIconCache::IconKind FileIconCache::KindOf(const std::filesystem::path& item) {
  // The MIME database may be asked from any thread; only the theme lookup is main-thread work.
  const QMimeType type = FileMime::Of(item);
  return IconKind{type.iconName(), type.genericIconName(), QFile::decodeName(QByteArray::fromStdString(item.string()))};
}

QImage FileIconCache::IconForKind(const IconKind& kind, const QSize& size) {
  if (size.isEmpty()) return {};
  QImage cached = Lookup({kind.iconName, {size.width(), size.height()}});
  if (!cached.isNull()) return cached;
  if (!qGuiApp) return GenericIcon(size);
  if (QThread::currentThread() == qGuiApp->thread()) return RenderAndStore(kind, size);
  return FromMainThread(kind, size);
}

QImage FileIconCache::Lookup(const Key& key) {
  std::lock_guard lock(mutex_);
  const auto it = cache_.find(key);
  return it == cache_.end() ? QImage() : it->second;
}

void FileIconCache::SetMainThreadWait(std::chrono::milliseconds wait) {
  std::lock_guard lock(mutex_);
  wait_ = wait;
}

// Main thread only.
QImage FileIconCache::RenderAndStore(const IconKind& kind, const QSize& size) {
  QIcon icon = QIcon::fromTheme(kind.iconName, QIcon::fromTheme(kind.genericIconName));
  // The provider looks at the file itself, which may lie on a volume that does not answer.
  if (icon.isNull() && !VolumeFacts::MayNotAnswer(QFile::encodeName(kind.fileName).toStdString()))
    icon = QFileIconProvider().icon(QFileInfo(kind.fileName));
  QImage image;
  if (icon.isNull()) {
    image = GenericIcon(size);
  } else {
    image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(&painter, QRect(QPoint(0, 0), size));
  }
  std::lock_guard lock(mutex_);
  // A second request may have rendered it meanwhile; every caller gets the same pixels.
  return cache_.try_emplace({kind.iconName, {size.width(), size.height()}}, image).first->second;
}

QImage FileIconCache::FromMainThread(const IconKind& kind, const QSize& size) {
  std::chrono::milliseconds wait;
  {
    std::lock_guard lock(mutex_);
    wait = wait_;
  }
  auto promise = std::make_shared<std::promise<QImage>>();
  std::future<QImage> answer = promise->get_future();
  // The call holds the cache alive; if the worker has given up by then, the result still
  // fills the cache for the next request.
  const bool posted = MainThread::Post([self = shared_from_this(), promise, kind, size] {
    try {
      promise->set_value(self->RenderAndStore(kind, size));
    } catch (...) {
      promise->set_exception(std::current_exception());
    }
  });
  if (!posted || answer.wait_for(wait) != std::future_status::ready) return GenericIcon(size);
  return answer.get();
}

QImage FileIconCache::GenericIcon(const QSize& size) {
  if (size.isEmpty()) return {};
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  // A sheet of paper with a folded corner, drawn from plain shapes so any thread may draw it.
  const qreal side = std::min(size.width(), size.height());
  const qreal width = side * 0.72;
  const qreal height = side * 0.9;
  const QRectF sheet((size.width() - width) / 2, (size.height() - height) / 2, width, height);
  const qreal fold = width * 0.3;
  const qreal pen = std::max<qreal>(1.0, side / 48);

  QPainterPath outline;
  outline.moveTo(sheet.topLeft());
  outline.lineTo(sheet.right() - fold, sheet.top());
  outline.lineTo(sheet.right(), sheet.top() + fold);
  outline.lineTo(sheet.bottomRight());
  outline.lineTo(sheet.bottomLeft());
  outline.closeSubpath();
  QPainterPath corner;
  corner.moveTo(sheet.right() - fold, sheet.top());
  corner.lineTo(sheet.right() - fold, sheet.top() + fold);
  corner.lineTo(sheet.right(), sheet.top() + fold);

  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(0x80, 0x80, 0x80), pen));
  painter.setBrush(QColor(0xF4, 0xF4, 0xF4));
  painter.drawPath(outline);
  painter.setBrush(QColor(0xD8, 0xD8, 0xD8));
  painter.drawPath(corner);
  return image;
}
