#pragma once
// The system clipboard's picture, read and written. What the program copies goes to other
// programs, which take it without a colour profile: a picture in a colour space other than sRGB
// is converted to sRGB once on the way (Write), so it keeps the colours it is shown in. A picture
// that came from the clipboard and goes back edited keeps its values and its colour space
// (Replace): the clipboard described its colours already, and converting would move them. A
// picture read back decodes under the program's allocation limit; one refused by it reads as no
// picture. A picture copied from a file carries the resolution that file states as its dots per
// metre (where it states one): what a picture from no file states when it is written, and what
// the clipboard's PNG tells other programs. One copied from no file, or from a file that states
// none, goes with a mark beside it that says so (every QImage holds some dots per metre), which
// an edit put back keeps.
// Main thread only (the clipboard is the GUI's).
#include "osbridge/PictureForm.h"

#include <QImage>

#include <filesystem>
#include <optional>

namespace ClipboardPicture {

// The clipboard's picture with the values it holds and its colour space (in the formats of
// OSLib::EditFormat: straight alpha, 16 bits a channel kept), null when it offers none (or it
// cannot be decoded).
QImage Read();
// Puts picture on the clipboard in sRGB, replacing what it offered; a null picture changes
// nothing. from: the file picture shows (or a part of, or as edited), empty for none; the
// resolution it states goes with the copy, swapped where picture is the file's turned a quarter.
// fromForm: from's form (PictureForm::Of) where it was read with the picture; else it is asked
// as VolumeFacts asks (on a volume that may not answer, without its answer, none is stated).
void Write(const QImage& picture, const std::filesystem::path& from = {},
           const std::optional<PictureForm>& fromForm = std::nullopt);
// Puts picture, read from the clipboard and edited, back as it is: its values and colour space
// unchanged, and the mark of no resolution where the clipboard held one. A null picture changes
// nothing.
void Replace(const QImage& picture);
// The resolution the clipboard's picture states, picture being the one Read gave: none where the
// program copied it from no file or from one that states none, else its dots per metre.
std::optional<PictureForm::Resolution> StatedResolution(const QImage& picture);

}  // namespace ClipboardPicture
