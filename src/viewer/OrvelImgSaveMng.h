#pragma once
// The one Save As of a picture (the picture viewer's, the clipboard window's; the output
// service's SavePictureAs is this): asks for a file in the save dialog offering the four formats
// in which pictures are saved, takes the format from the chosen name's extension, lets the user
// adjust that format's settings, then writes the picture at once. Before anything is written and
// before the settings are asked, a name of a type the program does not write and a place that
// cannot be written (SavePictureStep::WhyNotWritable: the file replaced, the folder that takes
// the new file) are refused, told with the reason, and the dialog asked again where the user
// left it. Nothing is kept between calls. Main thread: every dialog is modal and the write is
// done on return.
#include <QImage>
#include <QString>
#include <QStringList>

#include <filesystem>

namespace OrvelImgSaveMng {

// The file written; empty when there is no picture, when the user cancelled the save dialog or
// when the write failed (the user is told why). Cancelling the settings shows the save dialog
// again. The dialog starts in folder and suggests name when it is not empty. The written file
// keeps the metadata of metadataSource (the file the picture came from) where its format can
// hold them.
std::filesystem::path SavePictureAs(const QImage& picture, const std::filesystem::path& folder, const QString& name,
                                    const std::filesystem::path& metadataSource = {});

// The save dialog's file types by the formats' names ("PNG (*.png)") in the order TIFF, JPEG, PNG, BMP, the one
// whose extension name has (any letter case) moved to the front.
QStringList GetFilters(const QString& name);

}  // namespace OrvelImgSaveMng
