#include "viewer/PictureWrite.h"

#include "viewer/OrvelGraphicsExporterIF.h"

#include "core/ErrMng.h"
#include "core/TextFileIO.h"
#include "messages/MC.h"
#include "osbridge/CGImageDestination.h"
#include "osbridge/DisplayColours.h"
#include "osbridge/FileFacts.h"
#include "osbridge/ImageMetadata.h"
#include "osbridge/OSLib.h"
#include "osbridge/PictureForm.h"
#include "osbridge/PngImageData.h"
#include "osbridge/TiffEncoder.h"

#include <QBuffer>
#include <QImageReader>

namespace fs = std::filesystem;

namespace PictureWrite {
namespace {

// What the metadata of a photo adds to a PNG's chunks before its image data, with a wide margin
// (EXIF with a maker note and thumbnail, XMP, IPTC); never filled in. More moves the image data
// once within its buffer.
constexpr qsizetype kHeadRoom = qsizetype{1} << 20;

bool IsTiff(const QByteArray& bytes) {
  return bytes.startsWith(QByteArray("II*\0", 4)) || bytes.startsWith(QByteArray("MM\0*", 4));
}

}  // namespace

TaskOutcome Encode(OrvelGraphicsExporterIF& exporter, const QImage& picture, const fs::path& source,
                   bool replacesSource, QByteArray& bytes, const std::optional<PictureForm>& form) {
  bytes.clear();
  if (picture.isNull()) return TaskOutcome::NoInput();
  const ImageMetadata::Keeping keeping =
      !source.empty() && FileFacts::Exists(source) ? ImageMetadata::Keep(source) : ImageMetadata::Keeping();
  if (keeping.IsUnreadable()) {
    // Writing over it would drop what the library cannot read; a copy elsewhere leaves it whole.
    if (replacesSource)
      return TaskOutcome::Failed(
          MC::FillMsg(MC::Msg_Save_MetadataUnreadable(), FileFacts::DisplayName(source), keeping.unreadable));
    ErrMng::LogError(QStringLiteral("PictureWrite"), QStringLiteral("metadata not carried over, unreadable : ") +
                                                         TextFileIO::PathText(source) + " -- " + keeping.unreadable);
  }
  QImage written = picture;
  // A picture that lost its colour space on the way still has its source's profile: its pixels
  // are in that space, which matters where they are converted for a format without a profile.
  if (keeping.kept && !written.colorSpace().isValid()) {
    const QColorSpace space = DisplayColours::FromIcc(ImageMetadata::Icc(*keeping.kept));
    if (space.isValid()) written.setColorSpace(space);
  }
  // The file keeps the form of the one it replaces or copies: its compression, grey or palette,
  // a PNG's chunks, a JPEG's sampling (and, unless the settings say, quality).
  const PictureForm kept = form ? *form : source.empty() ? PictureForm() : PictureForm::Of(source);
  // Room ahead of the encoded picture, left untouched, for the metadata that a PNG's chunks
  // before its image data take: the data then stays where the encoder wrote it. The buffer is
  // set aside at once for as many bytes as the pixels hold in memory, which an encoding of them
  // seldom reaches, rather than grown again and again under the encoder's many small writes;
  // what is never written to is never touched.
  const qsizetype room = keeping.kept ? kHeadRoom : 0;
  bytes.reserve(room + written.sizeInBytes());
  bytes.resize(room);
  if (!exporter.EncodePicture(written, bytes, kept))
    return TaskOutcome::Failed(exporter.FailureReason());
  if (keeping.kept) {
    // A PNG's metadata goes into its chunks around the image data, which is neither read back
    // nor written again: the chunks are rewritten on a stand-in without it and put back.
    const std::optional<PngImageData> png = PngImageData::Of(bytes, room);
    // Any other format's bytes without the room (which moves where the array starts, not them).
    if (!png) bytes.remove(0, room);
    QByteArray standIn = png ? png->StandIn(bytes) : QByteArray();
    QByteArray& around = png ? standIn : bytes;
    // The exporter may have scaled the picture down: the metadata takes the size encoded.
    QBuffer buffer(&around);
    buffer.open(QIODevice::ReadOnly);
    QSize size = QImageReader(&buffer).size();
    buffer.close();
    if (!size.isValid()) size = picture.size();
    QString why;
    // A turn the edits counted tells, also for a square picture; else the size does.
    const std::optional<bool> turned = kept.quarterTurns ? std::optional(kept.IsTurnedIn(written)) : std::nullopt;
    if (!ImageMetadata::Restore(*keeping.kept, around, written, size.width(), size.height(), turned, source, &why))
      return TaskOutcome::Failed(MC::FillMsg(MC::Msg_Save_NoMetadata(), why));
    if (png && !png->PutBack(bytes, standIn))
      return TaskOutcome::Failed(MC::FillMsg(MC::Msg_Save_NoMetadata(), QStringLiteral("PNG chunks unreadable")));
  }
  // A PNG's title, author, description and rights become a JPEG's XMP, which readers show.
  QString why;
  if (!ImageMetadata::PutPngTextsAsXmp(kept, bytes, source, &why))
    return TaskOutcome::Failed(MC::FillMsg(MC::Msg_Save_NoMetadata(), why));
  // A TIFF made from a TIFF of several pages keeps those after the picture's, as they are; put
  // in last, since the metadata's writer takes a second directory for the first one's thumbnail.
  if (kept.tiff && kept.tiff->pages > 1 && !source.empty() && IsTiff(bytes) &&
      !TiffEncoder::AppendPages(bytes, source, &why))
    return TaskOutcome::Failed(MC::FillMsg(MC::Msg_Save_PagesNotKept(), why));
  return TaskOutcome::Done();
}

TaskOutcome Save(OrvelGraphicsExporterIF& exporter, const fs::path& file, const QImage& picture,
                 const fs::path& metadataSource, const fs::path& factsFrom, const std::optional<PictureForm>& form,
                 const std::function<bool()>& cancelled, Origin origin) {
  const auto fail = [&file](const QString& why) {
    ErrMng::LogError(QStringLiteral("PictureWrite"),
                     QStringLiteral("failed to save picture : ") + TextFileIO::PathText(file) + " -- " + why);
    return TaskOutcome::Failed(why, TextFileIO::PathText(file));
  };
  if (picture.isNull()) return TaskOutcome::NoInput();
  if (file.empty()) return fail(QStringLiteral("The folder item passed cannot be nil"));
  // Read before the write, which may replace the very file it comes from. A picture from no file
  // has none: what the replaced file says of its own picture is not said of this one.
  const fs::path source = origin == Origin::NoFile ? fs::path() : metadataSource.empty() ? file : metadataSource;
  // Nor do the texts that hold a file's metadata, which a reader gave such a picture.
  const QImage written = origin == Origin::NoFile ? OSLib::CGImageDestination::WithoutMetadataTexts(picture) : picture;
  QByteArray encoded;
  const TaskOutcome outcome = Encode(exporter, written, source, source == file || source == factsFrom, encoded, form);
  if (outcome.IsFailed()) return fail(outcome.reason);
  if (!outcome.IsDone()) return outcome;
  if (cancelled && cancelled()) return TaskOutcome::Cancelled();
  try {
    QString whyNot;
    if (!TextFileIO::WriteAtomic(file, encoded, &whyNot, factsFrom)) return fail(whyNot);
  } catch (const RuntimeException& e) {
    // Failed half-way (a full disk): the system's reason rather than the whole log text.
    return fail(e.ErrorNumber() != 0 ? TextFileIO::ErrnoText(e.ErrorNumber()) : e.Message());
  }
  return TaskOutcome::Done();
}

bool WritesFewerBits(const QImage& picture, const PictureForm& form) {
  if (form.colours == PictureForm::Colours::Palette || form.depth <= 8) return false;
  return !picture.isNull() && OSLib::BitsPerSample(picture.format()) <= 8;
}

bool WritesFewerPages(const PictureForm& form, const QString& type) {
  return form.tiff && form.tiff->pages > 1 && type.compare(QLatin1String("TIFF"), Qt::CaseInsensitive) != 0;
}

}  // namespace PictureWrite
