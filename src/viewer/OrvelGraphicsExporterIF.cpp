#include "viewer/OrvelGraphicsExporterIF.h"

#include "core/ErrMng.h"
#include "core/TextFileIO.h"
#include "messages/MC.h"
#include "osbridge/FileFacts.h"
#include "osbridge/ImageMetadata.h"

#include <QBuffer>
#include <QImageReader>

bool OrvelGraphicsExporterIF::SavePicture(const std::filesystem::path& file, const QImage& picture,
                                          const std::filesystem::path& metadataSource,
                                          const std::filesystem::path& factsFrom) {
  failure_.clear();
  const auto fail = [this, &file](const QString& why) {
    failure_ = why;
    ErrMng::LogError(QStringLiteral("OrvelGraphicsExporter.SavePicture"),
                     QStringLiteral("failed to save picture : ") + TextFileIO::PathText(file) + " -- " + why);
    return false;
  };
  if (picture.isNull()) return false;
  if (file.empty()) return fail(QStringLiteral("The folder item passed cannot be nil"));
  // Read before the write, which may replace the very file it comes from.
  const std::filesystem::path& source = metadataSource.empty() ? file : metadataSource;
  const std::shared_ptr<const ImageMetadata::Kept> kept =
      FileFacts::Exists(source) ? ImageMetadata::Keep(source) : nullptr;
  QByteArray encoded;
  if (!EncodePicture(picture, encoded)) return fail(failure_);
  if (kept) {
    // The exporter may have scaled the picture down: the metadata takes the size encoded.
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::ReadOnly);
    QSize size = QImageReader(&buffer).size();
    buffer.close();
    if (!size.isValid()) size = picture.size();
    QString why;
    if (!ImageMetadata::Restore(*kept, encoded, size.width(), size.height(), file, &why))
      return fail(MC::FillMsg(MC::Msg_Save_NoMetadata(), why));
  }
  try {
    QString whyNot;
    if (!TextFileIO::WriteAtomic(file, encoded, &whyNot, factsFrom)) return fail(whyNot);
  } catch (const RuntimeException& e) {
    // Failed half-way (a full disk): the system's reason rather than the whole log text.
    return fail(e.ErrorNumber() != 0 ? TextFileIO::ErrnoText(e.ErrorNumber()) : e.Message());
  }
  return true;
}
