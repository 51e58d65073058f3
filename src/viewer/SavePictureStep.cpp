#include "viewer/SavePictureStep.h"

#include "viewer/FolderViewerMng.h"
#include "viewer/OrvelGraphicsExporterIF.h"
#include "viewer/PictureWrite.h"
#include "viewer/ViewerServices.h"

#include "core/MainThread.h"
#include "core/PictureObject.h"
#include "core/TextFileIO.h"
#include "fileops/FileAction.h"
#include "files/FileTypeMng.h"
#include "messages/MC.h"
#include "osbridge/FileFacts.h"
#include "osbridge/FolderItemObject.h"
#include "osbridge/ImageMetadata.h"
#include "osbridge/PictureWithForm.h"
#include "osbridge/VolumeFacts.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <vector>

namespace fs = std::filesystem;

namespace {

// How file stores its pixels, without what it says of its own picture (its colour chunks, texts,
// time, resolution, background, EXIF chunk): what a picture from no file takes of the file it
// replaces. The encoders keep each of these only where the new pixels fit it exactly. The
// resolution written is the picture's, resolution, or none: a file that is not there gives a form
// that holds only that.
PictureForm StorageOf(const fs::path& file, const std::optional<PictureForm::Resolution>& resolution) {
  const PictureForm held = PictureForm::Of(file);
  PictureForm form;
  form.resolution = resolution;
  form.resolutionGiven = true;
  form.colours = held.colours;
  form.depth = held.depth;
  form.alpha = held.alpha;
  if (held.tiff) {
    TiffEncoder::Layout tiff;
    tiff.compression = held.tiff->compression;
    tiff.predictor = held.tiff->predictor;
    tiff.tileWidth = held.tiff->tileWidth;
    tiff.tileLength = held.tiff->tileLength;
    tiff.greyPhotometric = held.tiff->greyPhotometric;
    tiff.greyBits = held.tiff->greyBits;
    tiff.fillOrder = held.tiff->fillOrder;
    tiff.faxOptions = held.tiff->faxOptions;
    tiff.unsignedSamples = held.tiff->unsignedSamples;
    tiff.planar = held.tiff->planar;
    form.tiff = tiff;
  }
  form.jpeg = held.jpeg;
  form.png.colourType = held.png.colourType;
  form.png.width = held.png.width;
  form.png.height = held.png.height;
  form.png.interlaced = held.png.interlaced;
  form.png.palette = held.png.palette;
  form.png.transparency = held.png.transparency;
  form.png.fileBytes = held.png.fileBytes;
  return form;
}

}  // namespace

const TaskParamTable<SavePictureStep>& SavePictureStep::Params() {
  static const TaskParamTable<SavePictureStep> table = [] {
    using Table = TaskParamTable<SavePictureStep>;
    // A missing key leaves the parameter as it is: the default is nil, which the setters skip.
    const Table::Codec pathBytes{
        [](const Variant& item) {
          const fs::path path = FolderItemObject::FromVariant(item);
          return path.empty() ? Variant() : Variant(QByteArray::fromStdString(path.native()));
        },
        [](const Variant& bytes) { return FolderItemObject::ToVariant(fs::path(bytes.ToText().toStdString())); },
    };
    Table rows(Table::Mark::ClassEntry, QStringLiteral("TSavePicture"));
    rows.Add(
        "ParamLocation", VarKind::Text,
        [](const SavePictureStep& step) { return FolderItemObject::ToVariant(step.file_); },
        [](SavePictureStep& step, const Variant& item) {
          if (!item.IsNil()) step.file_ = FolderItemObject::FromVariant(item);
        },
        Variant(), pathBytes);
    // The settings text one character per byte (lossless for every byte).
    rows.Add(
        "ParamQTG", VarKind::Text,
        [](const SavePictureStep& step) {
          return step.exporter_ ? Variant(step.exporter_->SettingsDescription().toLatin1()) : Variant();
        },
        [](SavePictureStep& step, const Variant& settings) {
          if (!settings.IsNil())
            step.exporter_ = PictureOutputService::Get()->MakeExporter(QString::fromLatin1(settings.ToText()));
        },
        Variant());
    return rows;
  }();
  return table;
}

SavePictureStep::SavePictureStep(QImage picture, fs::path file, std::shared_ptr<OrvelGraphicsExporterIF> exporter,
                                 bool newFile)
    : picture_(std::move(picture)), file_(std::move(file)), exporter_(std::move(exporter)), newFile_(newFile) {
  TakeExporterForFile();
}

void SavePictureStep::TakeExporterForFile() {
  if (!exporter_ && !file_.empty()) exporter_ = PictureOutputService::Get()->ExporterFor(file_);
}

std::shared_ptr<Dictionary> SavePictureStep::ArchiveTask() { return Params().Write(*this); }

void SavePictureStep::InitTaskWithArchive(const std::shared_ptr<Dictionary>& dict) {
  Params().Read(*this, dict);
  TakeExporterForFile();
}

void SavePictureStep::Open() { SetTaskName(MC::Act_SaveImg()); }

bool SavePictureStep::IsWritable(const std::filesystem::path& file) { return WhyNotWritable(file).isEmpty(); }

QString SavePictureStep::WhyNotWritable(const std::filesystem::path& file) {
  if (file.empty()) return TextFileIO::ErrnoText(ENOENT);
  // On a volume that may not answer, the main thread does not wait for the look (VolumeFacts):
  // until it has answered, nothing is known against the write, which finds out on its worker.
  return VolumeFacts::Ask<QString>(file, "why not writable", [file] { return WhyNotWritableNow(file); })
      .value_or(QString());
}

QString SavePictureStep::WhyNotWritableNow(const std::filesystem::path& file) {
  const std::filesystem::path folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
  // A folder named as the place to write is written into; a file's own folder takes the
  // temporary and the rename.
  std::vector<std::filesystem::path> items;
  if (FileFacts::IsDirectory(file))
    items.push_back(file);
  else if (FileFacts::Exists(file))
    items = {file, folder};
  else
    items.push_back(folder);
  for (const std::filesystem::path& item : items) {
    // The immutable flag refuses every change, root's included, as EPERM.
    if (FileFacts::IsLocked(item)) return TextFileIO::ErrnoText(EPERM);
    if (::access(item.c_str(), W_OK) != 0) return TextFileIO::ErrnoText(errno);
  }
  return {};
}

QString SavePictureStep::WhyNotWritableFile(const std::filesystem::path& file) {
  return VolumeFacts::Ask<QString>(file, "why not writable file", [file] { return WhyNotWritableFileNow(file); })
      .value_or(QString());
}

QString SavePictureStep::WhyNotWritableFileNow(const std::filesystem::path& file) {
  if (const std::optional<FileFacts::Snapshot> item = FileFacts::Look(file)) {
    // What the name leads to: a link is followed, as the write's readers would follow it.
    struct stat target {};
    if (::stat(file.c_str(), &target) != 0) {
      // Links that lead only to one another are told as opening them tells it.
      const int error = errno;
      return item->isAlias && error != ELOOP ? MC::Msg_Save_LinkLeadsNowhere() : TextFileIO::ErrnoText(error);
    }
    if (S_ISDIR(target.st_mode)) return MC::Msg_Save_FolderThere();
    if (!S_ISREG(target.st_mode)) return MC::Msg_Save_SpecialFileThere();
  }
  return WhyNotWritable(file);
}

QString SavePictureStep::FormatRefusal(const std::filesystem::path& file) {
  const QString type = FileTypeMng::GetImgFileMacType(file);
  const QString format =
      type.isEmpty() ? FileTypeMng::GetFileExtension(file).toUpper() : FileTypeMng::GetImgTypeNameForMacType(type);
  return format.isEmpty() ? MC::Msg_ExchangeFormat_CannotUseFormat()
                          : MC::FillMsg(MC::Msg_ExchangeFormat_CannotWriteFormat(), format);
}

QString SavePictureStep::WhyNotSavedOver(const std::filesystem::path& file) {
  const QString saveAs = QLatin1Char('\n') + MC::Msg_FileAction_UseSaveAs();
  if (const QString why = WhyNotWritableFile(file); !why.isEmpty()) return why + saveAs;
  QString refused;
  if (!PictureOutputService::Get()->ExporterFor(file, &refused)) return refused + saveAs;
  // The metadata's reader, as the checks above, waits on no volume on the main thread.
  const QString unreadable =
      VolumeFacts::Ask<QString>(file, "metadata unreadable", [file] { return ImageMetadata::Keep(file).unreadable; })
          .value_or(QString());
  if (!unreadable.isEmpty())
    return MC::FillMsg(MC::Msg_Save_MetadataUnreadable(), FileFacts::DisplayName(file), unreadable);
  return {};
}

void SavePictureStep::NoteWritten(const std::filesystem::path& file) {
  // The folder's date tells the viewers showing it to reload.
  const timespec now[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
  if (file.has_parent_path()) ::utimensat(AT_FDCWD, file.parent_path().c_str(), now, 0);
  // The grids showing the file drop its old preview; the viewers live on the main thread.
  MainThread::Post([file] { FolderViewerMng::NoteFileWritten(file); });
}

Variant SavePictureStep::RunTask(const Variant& param) {
  if (picture_.isNull()) {
    picture_ = PictureObject::FromVariant(param);
    if (!form_) form_ = PictureWithForm::FormOf(param);
  }
  fs::path target = file_;
  if (picture_.isNull() || target.empty()) {
    SetOutcome(TaskOutcome::NoInput());
    return Variant();
  }
  if (newFile_ && FileFacts::Exists(target)) {
    const std::string name = FileAction::FindName(target.parent_path(), target.filename().native(), std::string());
    if (!name.empty()) target = target.parent_path() / name;
  }
  // The caller chose this place: a file that cannot be written there fails the step, told by its job.
  if (const QString why = WhyNotWritableFile(target); !why.isEmpty()) {
    SetOutcome(TaskOutcome::Failed(why, TextFileIO::PathText(target)));
    return Variant();
  }
  if (!exporter_) {
    SetOutcome(TaskOutcome::Failed(FormatRefusal(target), TextFileIO::PathText(target)));
    return Variant();
  }
  // Said to nobody, an 8-bit edit never replaces a 16-bit picture.
  if (refuseFewerBits_ && form_ && PictureWrite::WritesFewerBits(picture_, *form_)) {
    SetOutcome(TaskOutcome::Failed(MC::FillMsg(MC::Msg_Save_FewerBitsRefused(), FileFacts::DisplayName(target)),
                                   TextFileIO::PathText(target)));
    return Variant();
  }
  SetTaskInfo(MC::FillMsg(MC::Saving_r(), FileFacts::DisplayName(target)));
  // Without a source the write keeps the metadata of the file it replaces, unless the picture
  // came from no file.
  const fs::path placeOf = newFile_ ? metadataSource_ : fs::path();
  const std::optional<PictureForm> form = fromNoFile_ && !form_ ? StorageOf(target, resolutionFromNoFile_) : form_;
  const PictureWrite::Origin origin = fromNoFile_ ? PictureWrite::Origin::NoFile : PictureWrite::Origin::File;
  // A cancel during the encode (the progress window's stop, Escape while the user waits) leaves
  // the file as it was; once the write begins none is taken, and the step ends as the disk says.
  if (const TaskOutcome outcome = PictureWrite::Save(*exporter_, target, picture_, metadataSource_, placeOf, form,
                                                     [this] { return !CommitRun(); }, origin);
      !outcome.IsDone()) {
    SetOutcome(outcome);
    return Variant();
  }
  NoteWritten(target);
  if (keepWrittenForm_) writtenForm_ = PictureForm::OfUpright(target);
  SetProgress(100);
  SetTaskInfo(MC::Finished());
  // Written: the picture is not needed any more, and may be large.
  picture_ = QImage();
  return FolderItemObject::ToVariant(target);
}
