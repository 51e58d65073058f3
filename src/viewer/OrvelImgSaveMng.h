#pragma once
// The one Save As of a picture (the picture viewer's, the clipboard window's; the output
// service's SavePictureAs is this), and the one write of a picture that the user waits on (Save
// As, paste, a new picture from a drop).
//
// Save As asks for a file in the save dialog offering the four formats in which pictures are
// saved; a name typed without an extension gets the chosen type's. The format comes from the
// name's extension. Before anything is asked or written, in this order: a name of a type the
// program does not write, a place that cannot take the picture (SavePictureStep::
// WhyNotWritableFile: a folder, pipe or dangling link under the name, the file or its folder
// locked or read-only) and the picture's own file where a save over it was refused (its
// reason, the same as the save gave) are refused, told, and the dialog asked again where the
// user left it; then a file that is there is replaced only when the user says so; then the
// format's settings are asked. Where a save over the picture's file is refused, the dialog
// proposes a free name of a type the program writes; where the folder takes no new file (a
// read-only disk), it starts in the user's Pictures folder, else the home folder. The picture
// is taken when Save As begins: that one is written, whatever its window shows meanwhile (the
// clipboard window follows the clipboard through the dialogs). A picture from no file
// (SavePictureFromNoFileAs) written over a file takes only how that file stores its pixels
// (SavePictureStep::SetFromNoFile). Nothing is kept between calls.
//
// The write itself runs as the one save step on the background manager, with its progress
// window, while the main thread waits for it in a local loop (WaitedTask): the windows repaint,
// Escape or the progress window's stop cancels it and leaves the file as it was, until the write
// has begun; from then it ends done or failed, and the caller goes on as the disk says.
//
// Main thread: every dialog is modal, and each call returns once the write has ended.
#include "osbridge/PictureForm.h"
#include "tasks/TaskOutcome.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

class OrvelGraphicsExporterIF;

namespace OrvelImgSaveMng {

// The file written; empty when there is no picture, when the user cancelled the save dialog or
// the write, or when the write failed (the user is told why). Cancelling the settings or the
// replace question shows the save dialog again. The dialog starts in folder and suggests name
// (a name's text as FileNameText::Text makes it, so that a name that is not UTF-8 is saved
// under its own bytes) when it is not empty. The written file keeps the metadata of metadataSource (the file the
// picture came from) where its format can hold them; without one, those of a file it replaces. shownInPart: why the picture shows only
// part of metadataSource (the decoder's reason), empty for a whole picture. writtenForm, when
// given, gets the form of the file written (PictureForm), read on the worker that wrote it. form:
// metadataSource's, read with the picture (its turns since counted); none: read at the write.
std::filesystem::path SavePictureAs(QImage picture, const std::filesystem::path& folder, const QString& name,
                                    const std::filesystem::path& metadataSource = {},
                                    const QString& shownInPart = {},
                                    std::optional<PictureForm>* writtenForm = nullptr,
                                    const std::optional<PictureForm>& form = std::nullopt);
// The same for a picture that came from no file (the clipboard window's): a file it replaces
// lends it only how that file stores its pixels, where they fit, never its metadata, colour
// description, texts or resolution, so that the file written describes the picture written. It
// states resolution, or none.
std::filesystem::path SavePictureFromNoFileAs(QImage picture, const std::filesystem::path& folder, const QString& name,
                                              const std::optional<PictureForm::Resolution>& resolution);

// Where Save As proposes to save when the picture's own folder takes no new file (a read-only
// disk, a full one): the user's Pictures, else the home folder; empty when neither takes one.
std::filesystem::path WritableFolder();

// Why a picture is not saved over file, which holds it: shown only in part (shownInPart, the
// decoder's reason), or what SavePictureStep::WhyNotSavedOver says. Empty when it may be.
QString WhyNotSavedOver(const std::filesystem::path& file, const QString& shownInPart);

// Writes picture to file with exporter through the one save step (PictureOutputService::
// MakeSavePicture), run while the user waits as above. newFile: a name taken meanwhile is not
// replaced, the next free one is written (see SavePictureStep). The step's outcome (Cancelled
// also when the application quit before the write began); written gets the file written.
// Failures are the caller's to tell.
TaskOutcome WriteWhileWaiting(const QImage& picture, const std::filesystem::path& file,
                              const std::shared_ptr<OrvelGraphicsExporterIF>& exporter, bool newFile,
                              const std::filesystem::path& metadataSource, std::filesystem::path* written = nullptr);

// Asks before files are written in type (a picture type code, "JPEG") whether those of several
// pages (a TIFF's) may go with the page shown alone (PictureWrite::WritesFewerPages): 保存 /
// キャンセル, one file named, several listed under action. True to go on, also where no file
// has more than one page; false when the user declined (nothing is to be written). A file on a
// volume that has not answered is not held against the write.
bool AgreesToFewerPages(const std::vector<std::filesystem::path>& files, const QString& type, const QString& action);

// The save dialog's file types by the formats' names ("PNG (*.png)") in the order TIFF, JPEG, PNG, BMP, the one
// whose extension name has (any letter case) moved to the front.
QStringList GetFilters(const QString& name);

}  // namespace OrvelImgSaveMng
