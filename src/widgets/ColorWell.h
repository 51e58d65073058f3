#pragma once
// A colour swatch: a click opens the colour picker (through DialogService, so tests script it)
// and reports the choice with Change. The press is tracked: releasing outside the well opens
// nothing, coming back over it before the release does.
//
// Change is raised each time the picker closes, also after a cancel (SelColor unchanged then).
// A disabled well (QWidget::setEnabled) draws a grey border, still shows its colour and
// ignores clicks. Main thread only.
#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

class ColorWell : public QWidget {
  Q_OBJECT

 public:
  explicit ColorWell(QWidget* parent = nullptr);

  // Opens the picker from SelColor with MsgAtSelectColor as its prompt, stores the answer (the
  // starting colour on cancel), repaints at once and raises Change.
  void OpenSelector();

  QColor SelColor = Qt::black;
  // The press went down on the well and the pointer is still over it.
  bool IsInRect = false;
  QString MsgAtSelectColor;

  std::function<void()> Change;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool tracking_ = false;
};
