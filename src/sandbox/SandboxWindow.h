#pragma once
// The frame of every developer test window: a QMainWindow made from a window record (title,
// content size and limits, resizable or not, title-bar buttons), holding the shared menu bar and
// controls made from control records, in order. Controls keep no layout: each stands at its
// record's place, and its locked edges keep their distance to the window's edges on resize.
// Handlers run guarded, so an exception a handler lets out reaches the unhandled-exception path
// (the error report) and never the event loop. Deletes itself when closed.
//
// A test window class has one implicit instance: SandboxInstance<W>() gives the open window of
// that class or makes a new one; ShowSandboxWindow<W>() shows it in front. ShowSandboxMessage is
// the sandbox's message box: one text, one button.
//
// Main thread only.
#include "browser/ControlAnchors.h"
#include "core/ErrMng.h"
#include "widgets/WindowOrder.h"

#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include <utility>

class ControlAnchors;

struct SandboxWindowRecord {
  QString title;
  QSize size;  // of the content, below the menu bar
  QSize minimum{64, 64};
  QSize maximum{32000, 32000};
  bool resizable = false;
  bool maximiseButton = false;
};

enum class SandboxControlKind {
  BevelButton,  // flat QPushButton that never takes the focus
  PushButton,   // QPushButton, neither default nor auto-default
  Label,        // QLabel, plain text
  TextField,    // QLineEdit
  TextArea,     // QPlainTextEdit
  CheckBox,     // QCheckBox
  PopupMenu,    // QComboBox
  Slider,       // horizontal QSlider, tracking on
  ScrollBar,    // QScrollBar, horizontal when wider than high
  ListBox,      // QTreeWidget without header
  Separator,    // QFrame::HLine
  Canvas,       // SandboxCanvas
};

struct SandboxControlRecord {
  SandboxControlKind kind = SandboxControlKind::Label;
  QString name;
  QRect geometry;   // in the content, in pixels
  QString caption;  // button, label, check box or initial field text
  int locks = ControlAnchors::Left | ControlAnchors::Top;  // ControlAnchors::Edge bits
  bool bold = false;
  int pixelSize = 0;  // 0: the application font's size
};

class SandboxWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit SandboxWindow(const SandboxWindowRecord& record);

  // The widget the controls stand on (the central widget).
  QWidget* Content() const { return content_; }

  // Makes the control on the content, after those made before it in tab order; returns it.
  QWidget* AddControl(const SandboxControlRecord& record);
  // Makes each control of the table in order.
  void AddControls(std::initializer_list<SandboxControlRecord> records);
  // Places a control of a kind the frame does not make (made by the window on Content()) as
  // AddControl places its own: the record's name, font, geometry, locks and tab order; its kind
  // and caption are not read.
  void PlaceControl(QWidget* control, const SandboxControlRecord& record);

  // The control of that name; nullptr when there is none of that type.
  template <class T>
  T* Control(const QString& name) const {
    return content_->findChild<T*>(name, Qt::FindDirectChildrenOnly);
  }

  // Connects signal to handler through ErrMng::Guarded; the handler takes the signal's
  // arguments, or fewer.
  template <class Sender, class Signal, class Handler>
  void On(Sender* sender, Signal signal, Handler handler) {
    QObject::connect(sender, signal, this, [handler](auto&&... args) {
      ErrMng::Guarded([&] { Call(handler, args...); });
    });
  }

 private:
  template <class Handler, class... Args>
  static void Call(const Handler& handler, Args&&... args) {
    if constexpr (std::is_invocable_v<const Handler&, Args...>)
      handler(std::forward<Args>(args)...);
    else
      handler();
  }

  QWidget* content_ = nullptr;
  ControlAnchors* anchors_ = nullptr;
  QWidget* lastInTabOrder_ = nullptr;
};

// The open window of class W, else a new one (made without parent; it deletes itself when closed).
template <class W>
W* SandboxInstance() {
  static QPointer<W> open;
  if (!open) open = new W();
  return open;
}

// A modal message box with the text and one OK button; returns when it is dismissed.
void ShowSandboxMessage(const QString& text);

// Shows W's implicit instance, raised and in front.
template <class W>
void ShowSandboxWindow() {
  WindowOrder::ShowInFront(SandboxInstance<W>());
}
