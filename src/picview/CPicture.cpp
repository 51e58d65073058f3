#include "picview/CPicture.h"

#include "core/Clock.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/LogMng.h"
#include "core/MPicMng.h"
#include "core/SafeCounter.h"
#include "core/TempDir.h"
#include "osbridge/OSLib.h"

#include <QFile>
#include <QImageWriter>
#include <cmath>
#include <system_error>

namespace fs = std::filesystem;

namespace {

const QString kSender = QStringLiteral("CPicture");

// 72 dots per inch.
constexpr int kDotsPerMeter72 = 2835;

SafeCounter& IDCounter() {
  static SafeCounter counter(0);
  return counter;
}

bool FileExists(const fs::path& p) {
  std::error_code ec;
  return !p.empty() && fs::exists(p, ec);
}

QString FileName(const fs::path& p) { return QFile::decodeName(p.filename().c_str()); }

// "(Nms)" since start, halves rounded away from zero.
QString Elapsed(int64_t start) {
  const double ms = static_cast<double>(Clock::Microseconds() - start) / 1000.0;
  return QStringLiteral("(%1ms)").arg(std::llround(ms));
}

}  // namespace

CPicture::CPicture(QImage picture, fs::path sourceFile) {
  if (picture.isNull() && sourceFile.empty()) {
    ErrMng::LogError(kSender, QStringLiteral("画像とファイルが共に未指定のCPictureを生成しようとしました"));
  }
  if (!picture.isNull()) {
    prMemSize_ = int64_t{picture.width()} * picture.height() * 32 / 8;
    prWidth_ = picture.width();
    prHeight_ = picture.height();
  }
  sourcePicture_ = std::move(picture);
  sourceFile_ = std::move(sourceFile);
  prID_ = IDCounter().Up();
}

CPicture::CPicture(int64_t width, int64_t height)
    : CPicture(MPicMng::NewMPicture(width, height, 32, 1, 1), fs::path()) {}

CPicture::~CPicture() {
  // The picture first, then the swap file object, which deletes its file.
  sourcePicture_ = QImage();
  tempFile_.reset();
}

fs::path CPicture::TempFilePath() const { return tempFile_ ? tempFile_->Path() : fs::path(); }

QImage CPicture::Picture(bool readOnly) {
  if (!readOnly) isChanged_ = true;
  const int64_t start = Clock::Microseconds();
  if (!sourcePicture_.isNull()) return sourcePicture_;

  if (tempFile_ && FileExists(tempFile_->Path())) {
    const fs::path& swap = tempFile_->Path();
    sourcePicture_ = OSLib::OpenAsPictureByCoreGraphics(swap);
    LogMng::AddToLog(kSender, QStringLiteral("Load: from tempfile=") + FileName(swap) + Elapsed(start));
    // The swap file holds the edits: the source file would bring the picture back without
    // them, silently. Unchanged, the source file holds the same picture.
    if (sourcePicture_.isNull() && isChanged_) {
      ErrMng::LogError(kSender, QStringLiteral("Load: cannot read tempfile=") + FileName(swap));
      return {};
    }
  }
  if (sourcePicture_.isNull() && FileExists(sourceFile_)) {
    sourcePicture_ = OSLib::OpenAsPictureByCoreGraphics(sourceFile_);
    LogMng::AddToLog(kSender, QStringLiteral("Load: from sourcefile=") + FileName(sourceFile_) + Elapsed(start));
  }
  return sourcePicture_;
}

std::unique_ptr<QPainter> CPicture::Graphics() {
  if (Picture(true).isNull()) return nullptr;
  isChanged_ = true;
  return std::make_unique<QPainter>(&sourcePicture_);
}

QImage CPicture::RGBSurface() { return Picture(true); }

void CPicture::ReleaseNow() {
  if (sourcePicture_.isNull()) return;
  if (sourcePicture_.paintingActive()) {
    throw UnsupportedOperationException(QStringLiteral("CPicture released while a painter draws on it"));
  }
  const bool mustWrite = isChanged_ || (sourceFile_.empty() && !tempFile_);
  const int64_t start = Clock::Microseconds();
  if (mustWrite) {
    WriteTempFile(start);
  } else if (!sourceFile_.empty()) {
    LogMng::AddToLog(kSender, QStringLiteral("Release: sourcefile=") + FileName(sourceFile_) + Elapsed(start));
  }
  sourcePicture_ = QImage();
}

void CPicture::WriteTempFile(int64_t start) {
  if (!tempFile_) tempFile_ = std::make_unique<TempFolderItem>(TempDir::Swap(), QStringLiteral("cpicture"));
  const fs::path& swap = tempFile_->Path();

  // The file must say 72 dpi, but setting the resolution on a picture that another holder
  // shares would copy every pixel. A second header over the same pixels carries it instead;
  // the writer only reads through it.
  const QImage& picture = sourcePicture_;
  QImage header(const_cast<uchar*>(picture.constBits()), picture.width(), picture.height(), picture.bytesPerLine(),
                picture.format());
  header.setColorTable(picture.colorTable());
  header.setDotsPerMeterX(kDotsPerMeter72);
  header.setDotsPerMeterY(kDotsPerMeter72);

  QImageWriter writer(QFile::decodeName(swap.c_str()), "png");
  writer.setCompression(kSwapCompression);
  if (!writer.write(header)) {
    throw IOException(QStringLiteral("Cannot write the swap file ") + QFile::decodeName(swap.c_str()) +
                      QStringLiteral(": ") + writer.errorString());
  }
  LogMng::AddToLog(kSender, QStringLiteral("Release: to tempfile=") + FileName(swap) + Elapsed(start));
}
