#pragma once
// The picture writer of the program: a format (one of five platform type names), a quality and
// an optional size limit, with a settings string that stores them. Everything that writes a
// picture in a chosen format makes one from a format name or a settings string.
// The settings string is 98 bytes: "EXPORTER_SETTINGS", the format name NUL-padded to 64 bytes,
// the quality and the size limit as 64-bit little-endian integers, the limit flag (non-zero on).
// Not locked: SavePicture may run on a worker while nobody changes the exporter; the settings
// dialog (RequestSettings) runs on the main thread.
#include "viewer/OrvelGraphicsExporterIF.h"

#include <QByteArray>
#include <QStringList>

#include <cstdint>

class QIODevice;
class OrvelGraphicsExporter;

// The settings dialog of an exporter, as RequestSettings shows it: modal to the application or
// as a sheet on parent's window, with picture (may be null) as the preview. True when the user
// confirmed: the settings are then in exporter; false leaves exporter as it was. Main thread.
class OrvelGraphicsSettingBase {
 public:
  virtual ~OrvelGraphicsSettingBase() = default;
  virtual bool ShowModal(const QImage& picture, OrvelGraphicsExporter& exporter) = 0;
  virtual bool ShowModalWithIn(QWidget* parent, const QImage& picture, OrvelGraphicsExporter& exporter) = 0;
};

class OrvelGraphicsExporter : public OrvelGraphicsExporterIF {
 public:
  static constexpr int kSettingsSize = 98;

  // From a format name (any case), a settings string (one character per byte) or the empty
  // text (TIFF). UnsupportedFormatException "Format=[text]" for anything else, GIF included.
  explicit OrvelGraphicsExporter(const QString& text = QString());
  static std::shared_ptr<OrvelGraphicsExporter> GetOrvelGraphicsExporter(const QString& text);

  // The normalised name ("public.png") for an accepted spelling, empty otherwise.
  static QString NormalizeFormatName(const QString& name);
  // The short type name ("PNG") of a normalised name; empty for anything else.
  static QString NormalizeFormatName2Type(const QString& normalised);
  // The writer code of a normalised name; -1 for anything else.
  static int64_t FormatName2Id(const QString& normalised);
  // BMP, JPEG, PNG, TIFF: type names, or normalised names when typeNames is false.
  static QStringList SupportedFormats(bool typeNames);

  QString Format() const { return format_; }
  // Normalises name; empty when it is not an accepted name (GIF is accepted here).
  void SetFormat(const QString& name) { format_ = NormalizeFormatName(name); }
  QString OutputFileType() const { return NormalizeFormatName2Type(format_); }
  void SetOutputFileType(const QString& type) { SetFormat(type); }

  int64_t Quality = -1;  // -1: the writer's default, else 0 to 100
  int64_t MaxSizePx = 0;
  bool IsLimitMaxSizePx = false;

  QByteArray SettingsBytes() const;
  QString SettingsDescription() const override { return QString::fromLatin1(SettingsBytes()); }

  bool HasSettingsDialog() const override { return true; }
  // Shows the settings dialog on preview (may be null), as a sheet on parent's window when
  // there is one; true when confirmed, the settings then changed. Main thread.
  bool RequestSettings(const QImage& preview, QWidget* parent) override;
  QString DefaultExtension() const override;
  // The picture scaled to the limit, encoded; false, with FailureReason set, when it cannot.
  bool EncodePicture(const QImage& picture, QByteArray& bytes, const PictureForm& form = {}) override;
  // Encodes the picture scaled to the limit into device; IOException when it cannot.
  void SavePictureTo(QIODevice& device, const QImage& picture, const PictureForm& form = {}) const;

  // The picture within the limit: the same picture when it needs no scaling.
  QImage Resize(const QImage& picture) const;

 private:
  bool ApplySettings(const QByteArray& bytes);

  QString format_;
};
