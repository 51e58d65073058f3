#pragma once
// Writes one picture to a file in a chosen format with its settings. The viewer commands that
// save pictures (paste, drop, batch edits) reach an exporter only through this interface, made
// by PictureOutputService::MakeExporter; the full exporter with its settings dialog plugs in there.
// Main thread (a settings dialog may open); SavePicture may also run on a worker.
#include "core/Exceptions.h"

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
  // Writes the picture to file, replacing it atomically; true on success.
  virtual bool SavePicture(const std::filesystem::path& file, const QImage& picture) = 0;
  // Why the last SavePicture failed, in words for the user; empty when it did not or nobody knows.
  virtual QString FailureReason() const { return {}; }
  // The settings as a text that MakeExporter reads back.
  virtual QString SettingsDescription() const = 0;

  // Whether the settings dialog may change the format, the picture size.
  bool IsFormatChangableInSettingsDialog = false;
  bool IsSizeChangableInSettingsDialog = false;
};
