#pragma once
// The background step that writes one picture to one file through an exporter: the picture
// viewer's Save, the last step of a batch edit and the middle step of a format change.
//
// A run takes ParamPicture, or the picture the step before it produced. The caller chose the
// destination: one that is locked or read-only ends the step Failed with the file and the
// system's reason, told once by its job; nobody is asked for another place. Without an exporter,
// one is made from the destination's image type. The picture and its metadata are written in one
// atomic replace (PictureWrite::Save); then the folder's modification date is set to now (so that
// the viewers showing it reload) and the viewers are told the file changed.
// A written task lets go of its picture and destination and keeps its exporter. Outcome: Done
// when written; NoInput without a picture or a destination; Failed, naming the file, when it
// cannot be written there, when no writer takes the destination's type (told by the type's name)
// or when the write failed (the system's words for a full disk, or the metadata the format
// refused, or the file's own metadata that cannot be read), so that a batch goes on with its
// other files and tells this one.
// Archive: "Class:TSavePicture" = True, "ParamLocation" (the path's bytes) and "ParamQTG" (the
// exporter's settings string), each only when set; the picture is not archived. Restoring a
// dictionary without the class entry changes nothing; a "ParamQTG" the exporter cannot read
// throws UnsupportedFormatException.
//
// Threads: made on the main thread, run on a worker (or on the main thread by a caller that waits
// for the write). The parameters belong to the run while it runs.
#include "tasks/PicEditTask.h"
#include "tasks/TaskOutcome.h"
#include "tasks/TaskParamTable.h"

#include <QImage>

#include <filesystem>
#include <memory>

class OrvelGraphicsExporterIF;

class TSavePicture : public PicEditTask {
 public:
  explicit TSavePicture(QImage picture = {}, std::filesystem::path destination = {},
                        std::shared_ptr<OrvelGraphicsExporterIF> exporter = {});

  QString FullTypeName() const override { return QStringLiteral("TSavePicture"); }
  static const TaskParamTable<TSavePicture>& Params();

  std::shared_ptr<OrvelGraphicsExporterIF> ParamQTG;
  QImage ParamPicture;
  std::filesystem::path ParamLocation;
  // The destination did not exist when the job was built: an item that took its name meanwhile
  // is not replaced; the next free name is written instead.
  bool IsNewFile = false;
  // The file the picture came from, when it is written elsewhere: the written file keeps its
  // metadata (EXIF, XMP, IPTC, ICC profile) where the format can hold them.
  std::filesystem::path MetadataSource;
  // The written file takes the place of MetadataSource, which goes after it (a format changed in
  // place): it gets the source's permissions and user.* attributes (labels, comments) too.
  bool TakesSourcesPlace = false;

 protected:
  void Open() override;
  QImage RunTask(const QImage& picture) override;
  std::shared_ptr<Dictionary> ArchiveTask() override;
  void InitTaskWithArchive(const std::shared_ptr<Dictionary>& dict) override;

 private:
  // Writes, keeping the metadata source's metadata; false with the outcome Failed.
  bool Write();
  // A save answers no picture: the next step, if any, has nothing to edit.
  bool GivesPicture() const override { return false; }
};
