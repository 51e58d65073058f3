#pragma once
// The one step of a picture job that writes a picture to a file with an exporter: the picture
// viewer's Save, the last step of a batch edit and the middle step of a change of format in
// place (PictureOutputService::MakeSavePicture makes it for each of them).
//
// A run writes its own picture, or the picture handed in by the step before it. The caller chose
// the destination: one that cannot be written (the file or its folder locked or read-only) ends
// the step Failed with the file and the system's reason, told once by its job; nobody is asked
// for another place. Made without an exporter, it takes the one for the destination's image type
// (PictureOutputService::ExporterFor); a type the program does not write fails the step, told by
// the format's name. The write replaces the file atomically (never half a picture); afterwards
// the folder's modification date is set to now, so that the viewers showing it reload, and the
// viewers are told the file changed (NoteWritten).
// A step made for a new file does not replace an item that took the name after the job was
// built: it writes to the next free name instead. The written file keeps the metadata (EXIF,
// XMP, IPTC, ICC profile) of its metadata source, else of the file it replaces, where its
// format can hold them, in the same one write (PictureWrite::Save). A new file made from a
// metadata source takes that file's place (a format changed in place, whose old file goes next):
// it takes the source's permissions and user.* attributes (labels, comments) too.
// The written file keeps the form of the file the picture was read from (PictureForm), as read
// with the picture: set by the maker (SetForm), else carried in with the picture handed in
// (PictureWithForm), else read from the source at the write. A step told that nobody agreed to
// fewer bits (RefuseFewerBits) does not write a picture with fewer bits a channel than that form
// holds (an edit that left a 16-bit picture at 8 bits): it fails, naming the file.
// A cancel (the progress window's stop) that comes before the file is touched leaves it as it
// was: Cancelled. From the write's start the step takes no cancel (Task::CommitRun): it ends done
// or failed, and so does the job it is a member of.
// Outcome: Done when written, the result being the file written, and the step lets go of its
// picture; NoInput without a picture or a destination; Failed, naming the file, when it cannot
// be written there, when no writer takes its type or when the write failed (the system's words
// for a full disk, the metadata the format refused, the file's own metadata that cannot be read).
//
// Archive (stored job lists): "Class:TSavePicture" = True, "ParamLocation" (the path's bytes) and
// "ParamQTG" (the exporter's settings text, one character per byte), each only when set; the
// picture is not archived. The archived class name is "TSavePicture" (registered by
// ViewerRegistration). Restoring a dictionary without the class entry changes nothing; a
// "ParamQTG" the exporter cannot read throws UnsupportedFormatException.
//
// Threads: made and restored on the main thread (the exporter comes from the output service
// then); RunTask runs on a worker, or on the main thread for a caller that waits for the write.
// The static checks may be called from any thread; on the main thread, those of an item on a
// volume that may not answer give what the volume last answered (nothing against the save before
// its first answer) and wait no longer than VolumeFacts does.
#include "osbridge/PictureForm.h"
#include "tasks/Task.h"
#include "tasks/TaskParamTable.h"

#include <QImage>

#include <filesystem>
#include <memory>
#include <optional>

class OrvelGraphicsExporterIF;

class SavePictureStep : public Task {
 public:
  explicit SavePictureStep(QImage picture = {}, std::filesystem::path file = {},
                           std::shared_ptr<OrvelGraphicsExporterIF> exporter = {}, bool newFile = false);

  // The stored job lists know the step by this name.
  QString FullTypeName() const override { return QStringLiteral("TSavePicture"); }
  static const TaskParamTable<SavePictureStep>& Params();

  const std::filesystem::path& File() const { return file_; }
  const std::shared_ptr<OrvelGraphicsExporterIF>& Exporter() const { return exporter_; }
  // The step's own picture: null once written, or when it writes the one handed in.
  const QImage& Picture() const { return picture_; }
  bool IsNewFile() const { return newFile_; }
  const std::filesystem::path& MetadataSource() const { return metadataSource_; }
  // The picture the written one was made from, when it is not the file replaced. Before running.
  void SetMetadataSource(std::filesystem::path source) { metadataSource_ = std::move(source); }
  // The form of the file the picture was read from, read with it. Before running.
  void SetForm(PictureForm form) { form_ = std::move(form); }
  const std::optional<PictureForm>& Form() const { return form_; }
  // Nobody was asked about writing fewer bits a channel than the file holds: such a write fails
  // instead. Before running.
  void RefuseFewerBits() { refuseFewerBits_ = true; }
  // The picture came from no file (the clipboard's): a file it replaces lends it only how it
  // stores its pixels, where they fit (grey, a palette, a transparent colour, fewer bits, the
  // compression), never its metadata, colour description, texts or resolution: the written file
  // describes the picture written, and states resolution, or none (never the dots per metre the
  // picture holds whatever it came from). Before running.
  void SetFromNoFile(std::optional<PictureForm::Resolution> resolution) {
    fromNoFile_ = true;
    resolutionFromNoFile_ = resolution;
  }
  // The form of the file written is read right after the write, on the step's thread, for a
  // caller that goes on showing that file (a viewer tab after Save As): the main thread then
  // reads nothing of it. Before running.
  void KeepWrittenForm() { keepWrittenForm_ = true; }
  // That form, once the step has written the file; none before, or when not asked for.
  const std::optional<PictureForm>& WrittenForm() const { return writtenForm_; }

  // Whether file can be written: the file, when it is there, and its folder are not locked and
  // are writable (the write makes its temporary in the folder and renames it into place); for a
  // folder, whether files can be written into it.
  static bool IsWritable(const std::filesystem::path& file);
  // Why file cannot be written, in the system's words (a locked item reads as the system's
  // refusal to change it); empty when it can.
  static QString WhyNotWritable(const std::filesystem::path& file);
  // Why no picture can be written as file: an item of that name that is no regular file (a
  // folder, a pipe, socket or device, a link that leads nowhere or to such an item, links that
  // lead only to one another) is told by what it is, and never opened (reading a pipe would wait
  // for good); else WhyNotWritable. Empty when it can.
  static QString WhyNotWritableFile(const std::filesystem::path& file);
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
  std::shared_ptr<Dictionary> ArchiveTask() override;
  void InitTaskWithArchive(const std::shared_ptr<Dictionary>& dict) override;

 private:
  // The checks as they look now, on the caller's thread.
  static QString WhyNotWritableNow(const std::filesystem::path& file);
  static QString WhyNotWritableFileNow(const std::filesystem::path& file);
  // The exporter for the destination's type when none was given. Main thread.
  void TakeExporterForFile();

  QImage picture_;
  std::filesystem::path file_;
  std::shared_ptr<OrvelGraphicsExporterIF> exporter_;
  bool newFile_;
  std::filesystem::path metadataSource_;
  std::optional<PictureForm> form_;
  bool refuseFewerBits_ = false;
  bool fromNoFile_ = false;
  std::optional<PictureForm::Resolution> resolutionFromNoFile_;
  bool keepWrittenForm_ = false;
  std::optional<PictureForm> writtenForm_;
};
