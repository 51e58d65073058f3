#pragma once
// What one open command could not open, told once when the command has run: one alert under
// MC::Act_OpenFile (JobFailures), each item with its reason. While one is alive,
// OrvelViewersMng::TellCannotOpen adds to it instead of showing an alert of its own, so that what
// the picture viewers refuse of the command's pictures is told with the command's other items.
// The outermost one alive gathers and tells; one made inside it (a command run by a command)
// hands its failures on and tells nothing. A picture that opened with only part of its damaged
// file is no failure: it is told after them in a notice of its own and not counted among them.
//
// A picture of the command that is decoded on a worker lands after the command has run: the
// command takes a Later for it (Expect), and the batch is told only once every Later has landed
// (or was dropped), so that the slow pictures are told in the same alerts as the fast ones.
//
// Main thread only; made on the stack for the length of a command, or of a Later's landing.
#include "tasks/TaskOutcome.h"

#include <QPointer>

#include <memory>
#include <vector>

class QWidget;

class OpenFailures {
 public:
  struct Batch;
  // A part of a command's batch that ends later. Dropping it (its landing never ran) ends it too;
  // from a worker the end is handed to the main thread.
  class Later {
   public:
    explicit Later(std::shared_ptr<Batch> batch);
    ~Later();
    Later(const Later&) = delete;
    Later& operator=(const Later&) = delete;

   private:
    friend class OpenFailures;
    std::shared_ptr<Batch> batch_;
  };

  OpenFailures();
  // Gathers, while alive, into the batch later belongs to (as its outermost one, whatever other
  // command is running), and ends that part with Tell. A null later makes a plain one.
  explicit OpenFailures(const std::shared_ptr<Later>& later);
  // Ends the part without telling what was not told (Tell is called explicitly, never from here).
  ~OpenFailures();
  OpenFailures(const OpenFailures&) = delete;
  OpenFailures& operator=(const OpenFailures&) = delete;

  void Add(TaskOutcome failure);
  // A picture shown in part: its path and the decoder's reason, and the window that shows it. The
  // notice is shown over the last such window still on the screen (null: the window in front).
  void AddShownInPart(TaskOutcome shown, QWidget* window = nullptr);
  // Ends this part of the batch; once no part is left, tells what the batch gathered, once.
  // Nothing for an inner one.
  void Tell();

  // The outermost one alive; null when no command gathers.
  static OpenFailures* Gathering();
  // A part of the gathering command's batch that ends later (a picture still decoding); null when
  // no command gathers.
  static std::shared_ptr<Later> Expect();

 private:
  OpenFailures* previous_ = nullptr;
  bool outermost_ = false;
  std::shared_ptr<Batch> batch_;
  std::shared_ptr<Later> later_;
};
