#pragma once
// The exporter that needs no settings: PNG, JPEG, TIFF or BMP with the encoder's defaults, no
// dialog. Its settings text is its format name. A caller that offers the writer's own options
// (the developer sandbox's save panel) sets Quality and Compression; they are not part of the
// settings text.
#include "viewer/OrvelGraphicsExporterIF.h"

#include <QByteArray>

class DefaultGraphicsExporter : public OrvelGraphicsExporterIF {
 public:
  // Takes "PNG"/"PNGf", "JPEG"/"JFIF", "TIFF", "BMP"/"BMPf", ignoring case and blanks; empty
  // text means TIFF. Other text throws UnsupportedFormatException.
  explicit DefaultGraphicsExporter(const QString& format);

  bool HasSettingsDialog() const override { return false; }
  // Nothing to ask: always confirmed.
  bool RequestSettings(const QImage& preview, QWidget* parent) override;
  QString DefaultExtension() const override { return extension_; }
  bool EncodePicture(const QImage& picture, QByteArray& bytes, const PictureForm& form = {}) override;
  QString SettingsDescription() const override { return name_; }

  // The JPEG quality, 0 to 100; -1 keeps the replaced JPEG's, else the encoder's default.
  int Quality = -1;
  // The TIFF compression, 0 none or 1 LZW; -1 keeps the replaced TIFF's, else LZW.
  int Compression = -1;

 private:
  QString name_;       // "PNG", "JPEG", "TIFF" or "BMP"
  QString extension_;  // "png", "jpg", "tif" or "bmp"
  QByteArray encoder_; // the Qt image format
};
