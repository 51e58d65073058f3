#pragma once
// The background step that writes one picture to one file through an exporter: the picture
// viewer's Save, the last step of a batch edit and the middle step of a format change.
//
// A run takes ParamPicture, or the picture the step before it produced. The destination must be
// neither locked nor read-only. When it is, a step that writes where its caller promised
// (StaysInPlace: a batch edit, a format change, the viewer's Save) ends Failed with the file
// and the system's reason, told once by its job. Any other step asks the user, with the file and
// the reason, whether to choose another file, and asks again only while the chosen one cannot be
// written either; ShouldOpenSettingOnRun asks for the file at once. Without an exporter, one
// is made from the destination's image type. The picture and its metadata are written in one
// atomic replace (OrvelGraphicsExporterIF::SavePicture); then the folder's modification date is
// set to now (so that the viewers showing it reload) and the viewers are told the file changed.
// A written task lets go of its picture and destination and keeps its exporter. Outcome: Done
// when written; Failed, naming the file that cannot be written and why, when the user declined
// to choose another for it (Cancelled when the question was asked anyway), so that a batch goes
// on with its other files and tells this one; NoInput without a picture or a destination; Failed,
// naming the file, when no writer takes the destination's type (told by the type's name) or the
// write failed (the exporter's reason: the system's words for a full disk, or the metadata the
// format refused).
// Archive: "Class:TSavePicture" = True, "ParamLocation" (the path's bytes) and "ParamQTG" (the
// exporter's settings string), each only when set; the picture is not archived. Restoring a
// dictionary without the class entry changes nothing; a "ParamQTG" the exporter cannot read
// throws UnsupportedFormatException.
//
// Threads: made on the main thread, run on a worker (or on the main thread by a caller that waits
// for the write). The question for another destination is a dialog: from a worker it is handed
// to the main thread and the worker waits for the answer; on the main thread it is asked at once.
// The parameters belong to the run while it runs.
#include "core/CallbackTarget.h"
#include "tasks/PicEditTask.h"
#include "tasks/TaskOutcome.h"
#include "tasks/TaskParamTable.h"

#include <QImage>

#include <filesystem>
#include <memory>

class OrvelGraphicsExporterIF;

class TSavePicture : public PicEditTask, public CallbackTarget {
 public:
  explicit TSavePicture(QImage picture = {}, std::filesystem::path destination = {},
                        std::shared_ptr<OrvelGraphicsExporterIF> exporter = {});

  QString FullTypeName() const override { return QStringLiteral("TSavePicture"); }
  const MethodTable& CallbackMethods() const override;
  static const TaskParamTable<TSavePicture>& Params();

  std::shared_ptr<OrvelGraphicsExporterIF> ParamQTG;
  QImage ParamPicture;
  std::filesystem::path ParamLocation;
  bool ShouldOpenSettingOnRun = false;
  // The destination did not exist when the job was built: an item that took its name meanwhile
  // is not replaced; the next free name is written instead.
  bool IsNewFile = false;
  // The file the picture came from, when it is written elsewhere: the written file keeps its
  // metadata (EXIF, XMP, IPTC, ICC profile) where the format can hold them.
  std::filesystem::path MetadataSource;
  // The written file takes the place of MetadataSource, which goes after it (a format changed in
  // place): it gets the source's permissions and user.* attributes (labels, comments) too.
  bool TakesSourcesPlace = false;
  // The caller promised the user to write the file where it is: a destination that cannot be
  // written fails the step, never asking for another place.
  bool StaysInPlace = false;

 protected:
  void Open() override;
  QImage RunTask(const QImage& picture) override;
  // Asks for the destination in a save dialog (in the destination's folder with its name, else
  // in the home folder): true when a file was chosen, which becomes ParamLocation. Main thread.
  bool SettingRequested(const QImage& picture) override;
  std::shared_ptr<Dictionary> ArchiveTask() override;
  void InitTaskWithArchive(const std::shared_ptr<Dictionary>& dict) override;
  // The exporter's settings dialog on ParamPicture, when there are a destination and an exporter;
  // true when the exporter has no dialog. Main thread.
  bool OpenFormatOptionSettingWindow();

 private:
  // The setting request from the thread of the run.
  bool RequestDestination();
  // Tells the user that the destination cannot be written and why, and asks whether to choose
  // another: true to choose. Any thread (the alert is the main thread's).
  static bool AskAnother(const TaskOutcome& refused);
  // Writes, keeping the metadata source's metadata; false with the outcome Failed.
  bool Write();
  // A save answers no picture: the next step, if any, has nothing to edit.
  bool GivesPicture() const override { return false; }
};
