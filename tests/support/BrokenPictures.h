#pragma once
// Picture files whose header reads but whose data is broken, made from a whole picture that Qt
// writes: a damaged checksum, a damaged compressed stream, a missing end, a file cut in half.
// Every reader knows each one from its header; none decodes it.
#include <QByteArray>
#include <QString>

#include <filesystem>
#include <vector>

namespace BrokenPictures {

struct Case {
  const char* name;  // the file name, its extension the format's
  QByteArray bytes;
  const char* words;  // what the decoder says of it
  bool endsEarly;     // whether the user is told that the file ends early (else that its data is broken)
};

// The broken files; the WebP one only where a WebP writer is installed.
std::vector<Case> All();

// The whole picture they are all made from: 48 x 32, a colour ramp.
QByteArray WholePng();

// Writes bytes to folder/name; the path.
std::filesystem::path Write(const std::filesystem::path& folder, const char* name, const QByteArray& bytes);

}  // namespace BrokenPictures
