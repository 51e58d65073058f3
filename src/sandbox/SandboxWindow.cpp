/*
 * Builds the frame of a test window from a window record and fills it from control records. The
 * constructor makes and sizes the content widget before it makes the anchors, and PlaceControl
 * needs both. AddControl makes a widget by its kind and hands it to PlaceControl, which gives it
 * name, font, place, locks and tab position. lastInTabOrder_ carries the end of the tab chain from
 * one call to the next, so the order of the records is also the order of the Tab key.
 */
#include "sandbox/SandboxWindow.h"

#include "app/Menu.h"
#include "core/ModMessage.h"
#include "messages/MC.h"
#include "sandbox/SandboxCanvas.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTreeWidget>

namespace {

// Makes the bare widget as a child of parent, which owns it. Kinds without a text of their own
// (combo box, slider, scroll bar, list, separator, canvas) ignore the caption. nullptr comes back
// only for a value outside the enumeration.
QWidget* MakeControl(SandboxControlKind kind, const QString& caption, QWidget* parent) {
  switch (kind) {
    case SandboxControlKind::BevelButton: {
      auto* button = new QPushButton(caption, parent);
      button->setFlat(true);
      button->setFocusPolicy(Qt::NoFocus);
      button->setAutoDefault(false);
      return button;
    }
    case SandboxControlKind::PushButton: {
      auto* button = new QPushButton(caption, parent);
      button->setAutoDefault(false);
      button->setDefault(false);
      return button;
    }
    case SandboxControlKind::Label: {
      auto* label = new QLabel(caption, parent);
      label->setTextFormat(Qt::PlainText);
      return label;
    }
    case SandboxControlKind::TextField:
      return new QLineEdit(caption, parent);
    case SandboxControlKind::TextArea:
      return new QPlainTextEdit(caption, parent);
    case SandboxControlKind::CheckBox:
      return new QCheckBox(caption, parent);
    case SandboxControlKind::PopupMenu:
      return new QComboBox(parent);
    case SandboxControlKind::Slider: {
      auto* slider = new QSlider(Qt::Horizontal, parent);
      slider->setTracking(true);
      return slider;
    }
    case SandboxControlKind::ScrollBar:
      return new QScrollBar(parent);
    case SandboxControlKind::ListBox: {
      auto* list = new QTreeWidget(parent);
      list->setHeaderHidden(true);
      list->setRootIsDecorated(false);
      return list;
    }
    case SandboxControlKind::Separator: {
      auto* line = new QFrame(parent);
      line->setFrameShape(QFrame::HLine);
      line->setFrameShadow(QFrame::Sunken);
      return line;
    }
    case SandboxControlKind::Canvas:
      return new SandboxCanvas(parent);
  }
  return nullptr;
}

}  // namespace

SandboxWindow::SandboxWindow(const SandboxWindowRecord& record) {
  // Closing deletes the window, so it must be made with new. The QPointer in SandboxInstance then
  // reads null, and the next call makes a fresh window.
  setAttribute(Qt::WA_DeleteOnClose);
  // CustomizeWindowHint turns off the default title-bar hints, so the window gets just those named
  // here and the maximise button comes only with the record's flag.
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint;
  if (record.maximiseButton) flags |= Qt::WindowMaximizeButtonHint;
  setWindowFlags(flags);
  setWindowTitle(record.title);
  // Comes before the height is measured below, so that a menu bar set here is counted.
  Menu::InstallIn(this);

  content_ = new QWidget(this);
  content_->setObjectName(QStringLiteral("SandboxContent"));
  if (record.resizable) {
    content_->setMinimumSize(record.minimum);
    content_->setMaximumSize(record.maximum);
  } else {
    content_->setFixedSize(record.size);
  }
  // Controls are placed against this size, so that their locks start from it.
  content_->resize(record.size);
  setCentralWidget(content_);
  // The window's limits follow the content's, with the menu bar added; a fixed window keeps
  // its size as a whole, so that the window manager offers no resizing.
  layout()->setSizeConstraint(record.resizable ? QLayout::SetMinAndMaxSize : QLayout::SetFixedSize);
  // The record's size is the content's alone. With a content 533 high and a bar of 22 the window
  // becomes 555 high; without a bar nothing is added.
  const int barHeight = menuWidget() ? menuWidget()->sizeHint().height() : 0;
  resize(record.size.width(), record.size.height() + barHeight);

  anchors_ = new ControlAnchors(this);
}

QWidget* SandboxWindow::AddControl(const SandboxControlRecord& record) {
  QWidget* control = MakeControl(record.kind, record.caption, content_);
  // A QScrollBar starts out vertical, so the record's shape decides: 200 x 16 lies horizontal, 16
  // x 200 and a square stand upright.
  if (auto* bar = qobject_cast<QScrollBar*>(control))
    bar->setOrientation(record.geometry.width() > record.geometry.height() ? Qt::Horizontal : Qt::Vertical);
  PlaceControl(control, record);
  return control;
}

void SandboxWindow::PlaceControl(QWidget* control, const SandboxControlRecord& record) {
  control->setObjectName(record.name);
  QFont font = QApplication::font();
  if (record.bold) font.setBold(true);
  if (record.pixelSize > 0) font.setPixelSize(record.pixelSize);
  control->setFont(font);
  control->setGeometry(record.geometry);
  // Follows setGeometry, because the locks start from the place the control has at this moment.
  anchors_->Anchor(control, record.locks);
  // Controls that take no focus are left out of the chain: for a field, a label and a second
  // field, the second field is linked straight to the first.
  if (control->focusPolicy() != Qt::NoFocus) {
    if (lastInTabOrder_) QWidget::setTabOrder(lastInTabOrder_, control);
    lastInTabOrder_ = control;
  }
}

void SandboxWindow::AddControls(std::initializer_list<SandboxControlRecord> records) {
  for (const SandboxControlRecord& record : records) AddControl(record);
}

void ShowSandboxMessage(const QString& text) { ModMessage::Msg_ShowMessage(text, QString(), MC::OK(), QString(), ModMessage::kNoIcon); }
