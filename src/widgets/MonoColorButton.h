#pragma once
// A flat button drawn in one colour: a rounded background whose strength shows the state
// (idle, hovered, checked, pressed, disabled) and an icon cut out of that same colour, its dark
// pixels opaque and its light or transparent ones clear.
//
// Enabled is the button's own state: the widget stays enabled for Qt and keeps its mouse
// events, but a disabled button draws faintly and ignores presses. Checked is set by the owner
// only; a click never changes it. Action is raised when a press is released over the button
// (edges included). Alphas count transparency, 0 opaque to 255 invisible.
//
// Main thread only. Each paint with an icon builds two pictures at device-pixel size.
#include <QColor>
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>

class MonoColorButton : public QWidget {
  Q_OBJECT

 public:
  explicit MonoColorButton(QWidget* parent = nullptr);

  // Each setter stores the value and repaints.
  QImage Icon() const { return PrIcon; }
  void SetIcon(const QImage& icon);
  bool Enabled() const { return PrEnabled; }
  void SetEnabled(bool enabled);
  bool Checked() const { return PrChecked; }
  void SetChecked(bool checked);
  QColor MainColor() const { return PrMainColor; }
  void SetMainColor(const QColor& color);

  // Background alpha for the state, the first that applies: disabled 255, pressed 150,
  // checked 190, hovered 225, else 255.
  virtual int64_t BgAlpha() const;
  // 0 when enabled, 170 (a third opaque) when not.
  virtual int64_t IconAlpha() const;
  // The colour's red, green and blue with alpha as its transparency.
  static QColor ColorForAlpha(const QColor& color, int64_t alpha);

  bool IsHovered() const { return isHovered_; }
  bool IsActived() const { return isActived_; }
  bool IsDragging() const { return isDragging_; }

  std::function<void()> Action;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

  QImage PrIcon;
  bool PrEnabled = true;
  bool PrChecked = false;
  QColor PrMainColor = Qt::black;

 private:
  void MouseEnter();
  void MouseExit();
  // The icon as a MainColor silhouette of w x h pixels: alpha = 255 - grey of the icon on white.
  QImage Silhouette(int w, int h) const;

  bool isHovered_ = false;
  bool isActived_ = false;
  bool isDragging_ = false;
  // While the button is held Qt holds back enter and leave; the press follows the pointer itself.
  bool pointerInside_ = false;
};
