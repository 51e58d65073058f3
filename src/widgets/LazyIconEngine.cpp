/*
 * Forwards the engine's questions to an ordinary QIcon held in a record that clones share, so
 * whichever copy is asked first makes the icon for all of them; key and clone never start the
 * maker.
 */
#include "widgets/LazyIconEngine.h"

QIcon LazyIconEngine::Icon(Maker maker) {
  auto made = std::make_shared<Making>();
  made->maker = std::move(maker);
  return QIcon(new LazyIconEngine(std::move(made)));  // the icon owns its engine
}

const QIcon& LazyIconEngine::MadeIcon() {
  if (!made_->icon) {
    // An empty maker gives a null icon, which is stored too and so counts as made.
    made_->icon = made_->maker ? made_->maker() : QIcon();
    // Frees whatever the maker captured, as the stored icon now answers.
    made_->maker = nullptr;
  }
  return *made_->icon;
}

void LazyIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) {
  MadeIcon().paint(painter, rect, Qt::AlignCenter, mode, state);
}

QSize LazyIconEngine::actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) {
  return MadeIcon().actualSize(size, mode, state);
}

QPixmap LazyIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
  return MadeIcon().pixmap(size, mode, state);
}

QPixmap LazyIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) {
  return MadeIcon().pixmap(size, scale, mode, state);
}

QList<QSize> LazyIconEngine::availableSizes(QIcon::Mode mode, QIcon::State state) {
  return MadeIcon().availableSizes(mode, state);
}

bool LazyIconEngine::isNull() { return MadeIcon().isNull(); }

QString LazyIconEngine::key() const { return QStringLiteral("LazyIconEngine"); }

// Hands on the pointer, not a copy of the record.
QIconEngine* LazyIconEngine::clone() const { return new LazyIconEngine(made_); }
