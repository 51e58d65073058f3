#pragma once
// The pictures a command shows before it runs (the preview of a format's settings dialog), read
// where reading cannot hold the windows up. A picture on a disk of this machine is read when the
// command takes it; one on a volume that may not answer (a network share, a FUSE volume) is read
// ahead on a worker, and the command runs again once it has come: then it takes it as read. A
// read that has not come within VolumeFacts::kUserAskGivenUp (the volume does not answer) is
// told under the command's name, with the system's words for a time-out, and what it brings
// later is dropped.
//
// Main thread. The reads run on a manager of their own, so that one held by a volume never holds
// the background jobs; a quit leaves it within its bound.
#include "osbridge/PictureForm.h"

#include <QImage>
#include <QString>

#include <filesystem>
#include <functional>
#include <vector>

namespace PicturesAhead {

// How a picture is read: with its alpha (OSLib::OpenAsPictureWithAlpha), as the settings
// windows of the edits read it (OSLib::OpenAsPictureByCoreGraphics), or only its form
// (PictureForm::Of, for FormOf).
enum class Read { WithAlpha, Plain, FormOnly };

struct Wanted {
  std::filesystem::path file;
  Read read = Read::WithAlpha;
};

// True when every wanted picture can be taken now: it lies on a disk that answers, or was read
// ahead. Else the others are read on a worker, false is given, and again runs on the main thread
// once they have come (not when they were given up).
bool Ready(const QString& job, const std::vector<Wanted>& wanted, std::function<void()> again);

// Whether Take gives the picture of file without reading a volume that may not answer.
bool AtHand(const std::filesystem::path& file, Read read);
// The picture of file read as asked: the one read ahead, or read now. With form, the file's form
// too (PictureForm::Of).
QImage Take(const std::filesystem::path& file, Read read, PictureForm* form = nullptr);

// The form of file: the one read ahead (Read::FormOnly), or read now.
PictureForm FormOf(const std::filesystem::path& file);

}  // namespace PicturesAhead
