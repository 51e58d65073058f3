#pragma once
// What one open command could not open, told once when the command has run: one alert under
// MC::Act_OpenFile (JobFailures), each item with its reason. While one is alive,
// OrvelViewersMng::TellCannotOpen adds to it instead of showing an alert of its own, so that what
// the picture viewers refuse of the command's pictures is told with the command's other items.
// The outermost one alive gathers and tells; one made inside it (a command run by a command)
// hands its failures on and tells nothing. A picture that opened with only part of its damaged
// file is no failure: it is told after them in a notice of its own and not counted among them.
//
// Main thread only; made on the stack for the length of a command.
#include "tasks/TaskOutcome.h"

#include <vector>

class OpenFailures {
 public:
  OpenFailures();
  // Drops what was not told (Tell is called explicitly, never from here).
  ~OpenFailures();
  OpenFailures(const OpenFailures&) = delete;
  OpenFailures& operator=(const OpenFailures&) = delete;

  void Add(TaskOutcome failure);
  // A picture shown in part: its path and the decoder's reason.
  void AddShownInPart(TaskOutcome shown);
  // Tells what the outermost one gathered, once, and empties it; nothing for an inner one.
  void Tell();

  // The outermost one alive; null when no command gathers.
  static OpenFailures* Gathering();

 private:
  bool outermost_ = false;
  std::vector<TaskOutcome> failures_;
  std::vector<TaskOutcome> shownInPart_;
};
