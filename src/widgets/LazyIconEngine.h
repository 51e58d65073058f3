#pragma once
// An icon whose pictures are made on first use: the maker runs once, when something first asks
// the icon for a picture, a size or whether it is null, and every later question goes to the
// icon it made. Lets a window icon be set at start-up without reading its picture before a
// window needs it (a platform without window icons never asks).
//
// Main thread (an icon holds pixmaps).
#include <QIcon>
#include <QIconEngine>

#include <functional>
#include <memory>
#include <optional>

class LazyIconEngine : public QIconEngine {
 public:
  using Maker = std::function<QIcon()>;
  // The icon made by maker on first use.
  static QIcon Icon(Maker maker);

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
  bool isNull() override;
  QString key() const override;
  QIconEngine* clone() const override;

 private:
  // Shared by the engine's clones, so that the maker runs once for all of them.
  struct Making {
    Maker maker;
    std::optional<QIcon> icon;
  };
  explicit LazyIconEngine(std::shared_ptr<Making> made) : made_(std::move(made)) {}
  const QIcon& MadeIcon();

  std::shared_ptr<Making> made_;
};
