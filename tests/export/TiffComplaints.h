#pragma once
// libtiff opening a file with its errors and warnings recorded rather than printed: a TIFF the
// program writes must open without a word from libtiff about its own tags.
#include <tiffio.h>

#include <QString>
#include <QStringList>

#include <cstdarg>
#include <cstdio>
#include <filesystem>

namespace ExportTest {

inline int RecordTiffComplaint(TIFF*, void* complaints, const char* module, const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  *static_cast<QStringList*>(complaints) << QString::fromUtf8(module ? module : "") + ": " + QString::fromUtf8(text);
  return 1;
}

// file opened for reading, null where libtiff cannot; complaints (which must outlive the handle)
// gets each error and warning of the open and of every later read through the handle.
inline TIFF* OpenTiffRecording(const std::filesystem::path& file, QStringList* complaints) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, RecordTiffComplaint, complaints);
  TIFFOpenOptionsSetWarningHandlerExtR(options, RecordTiffComplaint, complaints);
  TIFF* tiff = TIFFOpenExt(file.c_str(), "r", options);
  TIFFOpenOptionsFree(options);
  return tiff;
}

}  // namespace ExportTest
