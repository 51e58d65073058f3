#pragma once
// Writes one picture to a file in a chosen format with its settings. The viewer commands that
// save pictures (paste, drop, batch edits) reach an exporter only through this interface, made
// by PictureOutputService::MakeExporter; the full exporter with its settings dialog plugs in there.
// Main thread (a settings dialog may open); EncodePicture and SavePicture may also run on a
// worker, while nobody changes the exporter.
#include "core/Exceptions.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <filesystem>

class QWidget;

// A format or settings text that no exporter can read; the message is "Format=[" + text + "]".
class UnsupportedFormatException : public RuntimeException {
 public:
  using RuntimeException::RuntimeException;
  QString FullTypeName() const override { return QStringLiteral("UnsupportedFormatException"); }
};

class OrvelGraphicsExporterIF {
 public:
  virtual ~OrvelGraphicsExporterIF() = default;

  virtual bool HasSettingsDialog() const = 0;
  // Lets the user change the settings, with preview shown and parent (may be null) as the
  // dialog's window; true when confirmed (the settings are then in the exporter), false on
  // cancel.
  virtual bool RequestSettings(const QImage& preview, QWidget* parent) = 0;
  // The file extension of the format without the dot ("png"); empty when it has none.
  virtual QString DefaultExtension() const = 0;
  // Encodes the picture as this exporter writes it (its format and settings) into bytes; false,
  // with FailureReason set, when it cannot.
  virtual bool EncodePicture(const QImage& picture, QByteArray& bytes) = 0;
  // Writes the picture to file with one atomic replace: encoded in memory, with the metadata
  // (EXIF, XMP, IPTC, ICC profile) of metadataSource put in before the write, so that the file is
  // afterwards either the old one whole or the new one with its metadata. The source is the
  // file itself when empty (read before the write replaces it). A format that holds no metadata
  // (BMP) takes none; metadata that the format should hold but that cannot be put in fails the
  // write. factsFrom: the file whose place the new one takes, whose permissions and user.*
  // attributes it gets (TextFileIO::WriteAtomic). True when written; false, logged, with
  // FailureReason set, when nothing was written.
  bool SavePicture(const std::filesystem::path& file, const QImage& picture,
                   const std::filesystem::path& metadataSource = {}, const std::filesystem::path& factsFrom = {});
  // Why the last EncodePicture or SavePicture failed, in words for the user; empty when it did not.
  virtual QString FailureReason() const { return failure_; }
  // The settings as a text that MakeExporter reads back.
  virtual QString SettingsDescription() const = 0;

  // Whether the settings dialog may change the format, the picture size.
  bool IsFormatChangableInSettingsDialog = false;
  bool IsSizeChangableInSettingsDialog = false;

 protected:
  QString failure_;
};
