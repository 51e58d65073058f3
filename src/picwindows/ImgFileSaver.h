#pragma once
// Writes the picture of a viewer tab over its file (DestF) through a save task, refusing, telling
// the user, a save over a file that cannot end well or would lose what the file holds: a picture
// shown only in part (ShownInPart), a format the program does not write, a file or folder that
// cannot be written, metadata that cannot be read whole (SavePictureStep::WhyNotSavedOver).
// A save that writes fewer bits a channel than the file holds (an 8-bit edit of a 16-bit picture)
// asks first (保存 / キャンセル; Escape cancels, and nothing is written). What the file holds is
// its form as read with the picture (Form), which the write keeps too.
// (Save As writes at once through PictureOutputService::SavePictureAs.)
//
// A save runs on the application's background task manager. Posted, it lands later; RunToEnd,
// the caller waits for its end, as for Save As (WaitedTask: the windows repaint meanwhile), since
// closing a tab must know the outcome before the tab goes. Either way the caller learns on the
// main thread whether the task wrote the file (error code 0), with the form of the file written as
// the worker read it right after its write (SavePictureStep::KeepWrittenForm), so that the landing
// reads nothing of the file on the main thread; a failed write is told to the user.
// A posted save that has not landed is kept here, so a saver that goes away (its picture closed)
// drops the landings with it.
//
// Owned by one EditablePicture, made on its first save. Main thread.
#include "osbridge/PictureForm.h"

#include <QImage>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Task;

class ImgFileSaver {
 public:
  enum class Timing { Posted, RunToEnd };
  // Whether the save's task wrote the file, and the written file's form when the task told it
  // (none otherwise: a writer that does not read it back). Main thread.
  using Landed = std::function<void(bool written, std::optional<PictureForm> writtenForm)>;

  ImgFileSaver() = default;
  virtual ~ImgFileSaver();
  ImgFileSaver(const ImgFileSaver&) = delete;
  ImgFileSaver& operator=(const ImgFileSaver&) = delete;

  // Saves picture over DestF. Posted: true once the task is posted. RunToEnd: true when the file
  // was written; false, with landed not run, when the wait was ended before the write (the
  // application quitting), the write then left to the task manager. False, silently, without
  // DestF, and when the user declined to write fewer bits.
  virtual bool Save(const QImage& picture, Timing timing, Landed landed);

  std::filesystem::path DestF;
  // Why the picture shows only part of DestF (the decoder's reason); empty for a whole picture.
  QString ShownInPart;
  // The form of DestF, read with the picture; none: read from DestF when needed.
  std::optional<PictureForm> Form;
  // Whether the last Save stopped by the user's doing: declined (fewer bits), or its wait ended
  // by a cancel or a quit. Nothing else is to be offered in its place.
  bool EndedByUser() const { return endedByUser_; }
  // Whether a RunToEnd save is being waited for.
  bool IsWaiting() const { return waiting_; }
  // The task of the last save; kept, never read back.
  std::shared_ptr<Task> SaveTask;

  class Landing;

 private:
  bool Start(const QImage& picture, Timing timing, Landed landed, const PictureForm& form);
  void Land(const std::shared_ptr<Landing>& landing);

  std::vector<std::shared_ptr<Landing>> pending_;
  bool endedByUser_ = false;
  bool waiting_ = false;
};
