#pragma once
// The one way a picture becomes a file: encoded by an exporter (its format and settings), with
// the metadata (EXIF, XMP, IPTC, ICC profile) of its source put into the bytes in memory, then one
// atomic write, so that the file is afterwards either the old one whole or the new one with its
// metadata. Every save, Save As, paste, conversion and clipboard save writes through here.
//
// The source is the file written when no other is named (read before the write replaces it). A
// format that holds no metadata (BMP) takes none, and its pixels are converted to sRGB first, as
// the screen showed them, since no profile goes with them; metadata that the format should hold
// but that cannot be put in fails the write. A source whose metadata cannot be read (damaged) is
// never written over: that save fails with the reason and the file stays as it was; a copy written
// elsewhere goes without them. The file keeps the form of the one it replaces or copies
// (PictureForm): a TIFF its compression and, written as a TIFF, its pages after the first as they
// are (TiffEncoder::AppendPages), grey and palette pictures their storage where the
// pixels still fit it, a PNG its describing chunks, a JPEG its chroma sampling and, where the
// exporter's settings set none, its quality. That form is the one read with the picture, handed
// in by the caller (form); a caller that has none (a picture that came from no file read) leaves
// it out, and the source's form is read here, before the write. A picture from no file is
// written without the texts holding a file's metadata that a reader gave it.
//
// Any thread, while nobody changes the exporter. Failures are answered, logged, never thrown.
#include "osbridge/PictureForm.h"
#include "tasks/TaskOutcome.h"

#include <QByteArray>
#include <QImage>

#include <filesystem>
#include <functional>
#include <optional>

class OrvelGraphicsExporterIF;

namespace PictureWrite {

// The bytes a file gets from picture, as Save writes them, with the metadata of source (none when
// empty); replacesSource: the file written takes the source's place; form: the source's, read
// with the picture (none: read from source now). Done; NoInput for a null picture; Failed with
// the reason (no file named) otherwise.
TaskOutcome Encode(OrvelGraphicsExporterIF& exporter, const QImage& picture, const std::filesystem::path& source,
                   bool replacesSource, QByteArray& bytes, const std::optional<PictureForm>& form = std::nullopt);

// Writes picture to file. factsFrom: the file whose place the new one takes, whose permissions
// and user.* attributes it gets (TextFileIO::WriteAtomic). form: that of the metadata source
// (else of file), read with the picture; none: read before the write. cancelled, asked once the
// bytes are ready and before the file is touched, stops a write the user no longer wants; a
// task answers it by committing its run (Task::CommitRun), so that no cancel is taken once the
// write has begun. Done when written; Cancelled when stopped so (nothing written); NoInput for a
// null picture; Failed, naming the file, when nothing was written.
// origin: NoFile for a picture that came from no file (the clipboard's): it takes nothing of the
// file it replaces (no metadata source), only the form handed in.
enum class Origin { File, NoFile };
TaskOutcome Save(OrvelGraphicsExporterIF& exporter, const std::filesystem::path& file, const QImage& picture,
                 const std::filesystem::path& metadataSource = {}, const std::filesystem::path& factsFrom = {},
                 const std::optional<PictureForm>& form = std::nullopt, const std::function<bool()>& cancelled = {},
                 Origin origin = Origin::File);

// Whether writing picture over the file whose form it is keeps fewer bits a channel than the
// file holds (an edit that worked at 8 bits on a 16-bit picture): what the user is asked about
// before such a save. A palette's entries are 8 bits a channel whatever its index depth.
bool WritesFewerBits(const QImage& picture, const PictureForm& form);

// Whether a file of type (a picture type code: "TIFF", "JPEG", "PNGf", "BMPf") written from the
// picture whose form this is holds fewer pages than that picture's file: a TIFF of several pages
// written in a format that holds one, which keeps the page shown only. What the user is asked
// about before such a write; a TIFF written keeps every page.
bool WritesFewerPages(const PictureForm& form, const QString& type);

}  // namespace PictureWrite
