#pragma once
// The step of a picture job that writes a picture to a file with an exporter, until the format
// conversion brings its own. It writes its own picture, or the picture handed in by the step
// before it. The write replaces the file atomically (never half a picture); afterwards the
// folder's modification date is set to now, so that the viewers showing it reload, and the
// viewers are told the file changed (FolderViewerMng::NoteFileWritten, on the main thread). The result
// is the file written. Failures stop the job, as its outcome: NoInput without a picture; Failed,
// naming the file, with the system's reason when the target cannot be written (no other place
// is asked for here) or the exporter's when the write failed.
// A step made for a new file does not replace an item that took the name after the job was
// built: it writes to the next free name instead. The written file keeps the metadata (EXIF,
// XMP, IPTC, ICC profile) of its metadata source, else of the file it replaces, where its
// format can hold them, in the same one write (PictureWrite::Save). A new file
// made from a metadata source takes that file's place (a format changed in place, whose old file
// goes next): it takes the source's permissions and user.* attributes (labels, comments) too.
// Made with MakeTask; RunTask runs on a worker.
#include "tasks/Task.h"

#include <QImage>

#include <filesystem>
#include <memory>

class OrvelGraphicsExporterIF;

class SavePictureStep : public Task {
 public:
  SavePictureStep(QImage picture, std::filesystem::path file, std::shared_ptr<OrvelGraphicsExporterIF> exporter,
                  bool newFile = false);

  QString FullTypeName() const override { return QStringLiteral("SavePictureStep"); }
  const std::filesystem::path& File() const { return file_; }
  const std::shared_ptr<OrvelGraphicsExporterIF>& Exporter() const { return exporter_; }
  // The picture the written one was made from, when it is not the file replaced. Before running.
  void SetMetadataSource(std::filesystem::path source) { metadataSource_ = std::move(source); }

  // Whether file can be written: the file, when it is there, and its folder are not locked and
  // are writable (the write makes its temporary in the folder and renames it into place); for a
  // folder, whether files can be written into it.
  static bool IsWritable(const std::filesystem::path& file);
  // Why file cannot be written, in the system's words (a locked item reads as the system's
  // refusal to change it); empty when it can.
  static QString WhyNotWritable(const std::filesystem::path& file);
  // Why the program does not write a picture under file's name, by the format's name ("GIF形式
  // では保存できません").
  static QString FormatRefusal(const std::filesystem::path& file);
  // Why a picture is not saved over file, which holds the picture: its format is not one the
  // program writes, the file or its folder cannot be written, or the file's metadata cannot be
  // read whole (written over, it would be lost). Said for the user with the way out (Save As);
  // empty when the save may go ahead. Any thread; reads the file's metadata.
  static QString WhyNotSavedOver(const std::filesystem::path& file);
  // After a write: the folder's modification date becomes now and the viewers hear of the file.
  // Any thread.
  static void NoteWritten(const std::filesystem::path& file);

 protected:
  void Open() override;
  Variant RunTask(const Variant& param) override;

 private:
  const QImage picture_;
  const std::filesystem::path file_;
  const std::shared_ptr<OrvelGraphicsExporterIF> exporter_;
  const bool newFile_;
  std::filesystem::path metadataSource_;
};
