#pragma once
// The pointer and keyboard as the program sees them: the global pointer position, the mouse
// buttons held and the keyboard modifiers. Every component that polls the pointer or the keys
// outside its own events reads them here, so that tests can script them (FakeInputState).
//
// Read on the main thread. On X11 the button state is what the program's own windows saw:
// a press that began in one of them is seen until its release (the implicit grab), a press
// elsewhere on the screen is not.
#include <QPoint>
#include <Qt>

#include <memory>

class InputState {
 public:
  virtual ~InputState() = default;

  // The pointer in global screen coordinates.
  virtual QPoint PointerPos() = 0;
  virtual Qt::MouseButtons MouseButtons() = 0;
  // The modifiers held now (not those of the last event).
  virtual Qt::KeyboardModifiers KeyboardModifiers() = 0;
  // Whether the Space key is held now.
  virtual bool SpaceDown() = 0;

  // Whether the primary button is held: the one "mouse button" of the pointer tests.
  bool MouseDown() { return MouseButtons().testFlag(Qt::LeftButton); }

  // The installed service; the real one unless a test installed its own.
  static std::shared_ptr<InputState> Current();
  // Installs a service for the whole program; nullptr restores the real one.
  static void Install(std::shared_ptr<InputState> service);
};

// The real state: QCursor::pos(), QGuiApplication::mouseButtons() and
// QGuiApplication::queryKeyboardModifiers().
class QtInputState : public InputState {
 public:
  QPoint PointerPos() override;
  Qt::MouseButtons MouseButtons() override;
  Qt::KeyboardModifiers KeyboardModifiers() override;
  // On X11 from the server's key map (every key code that gives the Space key sym); false on
  // other platforms, which offer no way to ask.
  bool SpaceDown() override;
};

// A state that changes only when a test sets it.
class FakeInputState : public InputState {
 public:
  QPoint PointerPos() override { return pointer; }
  Qt::MouseButtons MouseButtons() override { return buttons; }
  Qt::KeyboardModifiers KeyboardModifiers() override { return modifiers; }
  bool SpaceDown() override { return space; }

  void MoveTo(int x, int y) { pointer = QPoint(x, y); }
  void Press(Qt::MouseButton button = Qt::LeftButton) { buttons |= button; }
  void Release(Qt::MouseButton button = Qt::LeftButton) { buttons &= ~Qt::MouseButtons(button); }

  QPoint pointer;
  Qt::MouseButtons buttons = Qt::NoButton;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
  bool space = false;
};

// Installs a FakeInputState for a scope and restores the real state after.
class ScopedFakeInput {
 public:
  ScopedFakeInput() : fake_(std::make_shared<FakeInputState>()) { InputState::Install(fake_); }
  ~ScopedFakeInput() { InputState::Install(nullptr); }
  ScopedFakeInput(const ScopedFakeInput&) = delete;
  ScopedFakeInput& operator=(const ScopedFakeInput&) = delete;

  FakeInputState* operator->() const { return fake_.get(); }
  FakeInputState& operator*() const { return *fake_; }

 private:
  std::shared_ptr<FakeInputState> fake_;
};
