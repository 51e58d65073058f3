#pragma once
// Encodes one picture in a chosen format with its settings; PictureWrite writes what it encodes.
// The viewer commands that save pictures (paste, drop, batch edits) reach an exporter only
// through this interface, made by PictureOutputService::MakeExporter; the full exporter with its
// settings dialog plugs in there. Main thread (a settings dialog may open); EncodePicture may
// also run on a worker, while nobody changes the exporter.
#include "core/Exceptions.h"
#include "osbridge/PictureForm.h"

#include <QByteArray>
#include <QImage>
#include <QString>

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
  // Encodes the picture as this exporter writes it (its format and settings) after what bytes
  // holds (which stays as it is); false, with FailureReason set, when it cannot. form: that of
  // the file the bytes replace or copy, which they keep where the format and the pixels allow
  // (CGImageDestination::Encode): a JPEG's sampling (and quality, when the settings set none), a
  // TIFF's compression (unless the settings set one), grey, a palette, a PNG's chunks.
  virtual bool EncodePicture(const QImage& picture, QByteArray& bytes, const PictureForm& form = {}) = 0;
  // Why the last EncodePicture failed, in words for the user; empty when it did not.
  virtual QString FailureReason() const { return failure_; }
  // The settings as a text that MakeExporter reads back.
  virtual QString SettingsDescription() const = 0;

  // Whether the settings dialog may change the format, the picture size.
  bool IsFormatChangableInSettingsDialog = false;
  bool IsSizeChangableInSettingsDialog = false;
  // Set by a job that writes each picture over its own file (a batch edit): the settings dialog
  // leaves the quality unset unless the user changes it, and says so, so that each JPEG keeps
  // the quality it had (its form's); PreviewForm is the form of the file the dialog previews.
  bool IsFileQualityKeptInSettingsDialog = false;
  PictureForm PreviewForm;

 protected:
  QString failure_;
};
