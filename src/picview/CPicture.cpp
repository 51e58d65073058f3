#include "picview/CPicture.h"

#include "core/Clock.h"
#include "core/EncoderSink.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/LogMng.h"
#include "core/MainThread.h"
#include "core/MPicMng.h"
#include "core/SafeCounter.h"
#include "core/TempDir.h"
#include "core/TextFileIO.h"
#include "messages/MC.h"
#include "osbridge/OSLib.h"
#include "osbridge/VolumeFacts.h"

#include <QColorSpace>
#include <QFile>
#include <QImageWriter>
#include <chrono>
#include <cmath>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

const QString kCPictureSender = QStringLiteral("CPicture");
// The swap folder's subfolder of the pictures' swap files.
const QString kSwapSubfolder = QStringLiteral("cpicture");

// 72 dots per inch.
constexpr int kSwapDotsPerMeter = 2835;

SafeCounter& IDCounter() {
  static SafeCounter counter(0);
  return counter;
}

bool CPictureFileExists(const fs::path& p) {
  std::error_code ec;
  return !p.empty() && fs::exists(p, ec);
}

QString CPictureFileName(const fs::path& p) { return QFile::decodeName(p.filename().c_str()); }

// "(Nms)" since start, halves rounded away from zero.
QString ElapsedMsText(int64_t start) {
  const double ms = static_cast<double>(Clock::Microseconds() - start) / 1000.0;
  return QStringLiteral("(%1ms)").arg(std::llround(ms));
}

}  // namespace

CPicture::CPicture(QImage picture, fs::path sourceFile) {
  if (picture.isNull() && sourceFile.empty()) {
    ErrMng::LogError(kCPictureSender, QStringLiteral("画像とファイルが共に未指定のCPictureを生成しようとしました"));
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

CPicture::CPicture(Coming coming, fs::path sourceFile) : CPicture(QImage(), std::move(sourceFile)) {
  prWidth_ = coming.size.width();
  prHeight_ = coming.size.height();
  prMemSize_ = prWidth_ * prHeight_ * 32 / 8;
  coming_ = std::move(coming.picture);
  stopComing_ = std::move(coming.stop);
}

CPicture::CPicture(int64_t width, int64_t height)
    : CPicture(MPicMng::NewMPicture(width, height, 32, 1, 1), fs::path()) {}

CPicture::~CPicture() {
  // A large decode nobody waits for any more ends at its next row.
  if (coming_.valid() && stopComing_) stopComing_();
  // The picture first, then the swap file object, which deletes its file.
  sourcePicture_ = QImage();
  tempFile_.reset();
}

fs::path CPicture::TempFilePath() const { return tempFile_ ? tempFile_->Path() : fs::path(); }

void CPicture::SourceMoved(const fs::path& now) {
  if (!sourceFile_.empty()) sourceFile_ = now;
}

QImage CPicture::Picture(bool readOnly) {
  if (!readOnly) isChanged_ = true;
  const int64_t start = Clock::Microseconds();
  if (!sourcePicture_.isNull()) return sourcePicture_;
  const bool away = SourceAwayFromHere();

  if (coming_.valid()) {
    // A decode stuck on a volume that stopped answering would hold the whole program: the
    // picture is not here until it lands (its landing redraws).
    if (away && !comingFromSwap_ && coming_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return {};
    const std::shared_future<QImage> coming = std::exchange(coming_, {});
    stopComing_ = nullptr;
    comingFromSwap_ = false;
    try {
      sourcePicture_ = coming.get();
    } catch (const std::future_error&) {
      // The decode never ran (its worker stopped first): the source file below.
    }
    if (!sourcePicture_.isNull()) {
      LogMng::AddToLog(kCPictureSender, QStringLiteral("Load: decoded ahead=") + CPictureFileName(sourceFile_) + ElapsedMsText(start));
      return sourcePicture_;
    }
  }
  if (HasWholeSwap()) {
    const fs::path& swap = tempFile_->Path();
    // Our own PNG, alpha included: a reader that drew it onto white would lose transparency
    // at every undo, redo or release.
    sourcePicture_ = OSLib::OpenAsPictureByFramework(swap);
    // A premultiplied picture went out unpremultiplied: premultiplied again, it is the same.
    if (!sourcePicture_.isNull() && swapFormat_ != QImage::Format_Invalid) sourcePicture_.convertTo(swapFormat_);
    LogMng::AddToLog(kCPictureSender, QStringLiteral("Load: from tempfile=") + CPictureFileName(swap) + ElapsedMsText(start));
    // The swap file holds the edits: the source file would bring the picture back without
    // them, silently. Unchanged, the source file holds the same picture.
    if (sourcePicture_.isNull() && isChanged_) {
      ErrMng::LogError(kCPictureSender, QStringLiteral("Load: cannot read tempfile=") + CPictureFileName(swap));
      return {};
    }
  }
  if (sourcePicture_.isNull() && !away && CPictureFileExists(sourceFile_)) {
    sourcePicture_ = OSLib::OpenAsPictureWithAlpha(sourceFile_);
    LogMng::AddToLog(kCPictureSender, QStringLiteral("Load: from sourcefile=") + CPictureFileName(sourceFile_) + ElapsedMsText(start));
  }
  return sourcePicture_;
}

std::unique_ptr<QPainter> CPicture::Graphics() {
  if (Picture(true).isNull()) return nullptr;
  isChanged_ = true;
  return std::make_unique<QPainter>(&sourcePicture_);
}

QImage CPicture::RGBSurface() { return Picture(true); }

bool CPicture::IsComing() const {
  return sourcePicture_.isNull() && coming_.valid() &&
         coming_.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

void CPicture::ReleaseNow() {
  // A picture still coming is not held here yet: the next use decodes the source file. Its
  // decode goes on: its landing tells what it found in the file (a damaged picture). A read of
  // the swap file tells nothing: stopped, it does not hold up the reads asked after it (undo
  // steps in a row).
  if (comingFromSwap_ && coming_.valid() && stopComing_) stopComing_();
  coming_ = {};
  stopComing_ = nullptr;
  comingFromSwap_ = false;
  if (sourcePicture_.isNull()) return;
  if (sourcePicture_.paintingActive()) {
    throw UnsupportedOperationException(QStringLiteral("CPicture released while a painter draws on it"));
  }
  // Without a source file the swap file is the only copy: write it again when it has gone.
  const bool mustWrite = isChanged_ || (sourceFile_.empty() && !HasWholeSwap());
  const int64_t start = Clock::Microseconds();
  if (mustWrite) {
    WriteTempFile(start);
  } else if (!sourceFile_.empty()) {
    LogMng::AddToLog(kCPictureSender, QStringLiteral("Release: sourcefile=") + CPictureFileName(sourceFile_) + ElapsedMsText(start));
  }
  sourcePicture_ = QImage();
}

bool CPicture::NeedsSwapToRelease() const {
  return !sourcePicture_.isNull() && (isChanged_ || (sourceFile_.empty() && !HasWholeSwap()));
}

std::function<QImage()> CPicture::SwapReader() const {
  if (!sourcePicture_.isNull() || coming_.valid() || !HasWholeSwap()) return {};
  // The read holds the path, not the item: a picture gone meanwhile leaves a read that finds
  // nothing, which nobody waits for.
  return [swap = tempFile_->Path(), format = swapFormat_] {
    QImage picture = OSLib::OpenAsPictureByFramework(swap);
    if (!picture.isNull() && format != QImage::Format_Invalid) picture.convertTo(format);
    return picture;
  };
}

std::function<QImage()> CPicture::SourceReader() const {
  if (!sourcePicture_.isNull() || coming_.valid() || HasWholeSwap() || !SourceAwayFromHere()) return {};
  return [source = sourceFile_] { return CPictureFileExists(source) ? OSLib::OpenAsPictureWithAlpha(source) : QImage(); };
}

void CPicture::ComesBack(std::shared_future<QImage> picture, std::function<void()> stop, bool fromSwap) {
  if (!sourcePicture_.isNull() || coming_.valid()) return;
  coming_ = std::move(picture);
  stopComing_ = std::move(stop);
  comingFromSwap_ = fromSwap;
}

bool CPicture::SourceAwayFromHere() const {
  return !sourceFile_.empty() && MainThread::IsMainThread() && VolumeFacts::MayNotAnswer(sourceFile_);
}

bool CPicture::HasWholeSwap() const { return tempFile_ && swapWhole_ && CPictureFileExists(tempFile_->Path()); }

bool CPicture::Holds(const WrittenSwap& written) const {
  return !sourcePicture_.isNull() && written.pixels == sourcePicture_.cacheKey();
}

bool CPicture::ReleaseInto(WrittenSwap& written) {
  if (!written.file || !Holds(written) || sourcePicture_.paintingActive() || !(isChanged_ || sourceFile_.empty()))
    return false;
  const int64_t start = Clock::Microseconds();
  // The earlier swap file, if any, goes with its item.
  tempFile_ = std::move(written.file);
  swapPreview_ = std::move(written.preview);
  swapWhole_ = true;
  swapFormat_ = sourcePicture_.format();
  LogMng::AddToLog(kCPictureSender,
                   QStringLiteral("Release: to tempfile=") + CPictureFileName(tempFile_->Path()) + ElapsedMsText(start));
  sourcePicture_ = QImage();
  return true;
}

CPicture::WrittenSwap CPicture::WriteSwap(const QImage& picture) {
  WrittenSwap written;
  written.pixels = picture.cacheKey();
  if (picture.isNull()) {
    written.failure = TaskOutcome::NoInput();
    return written;
  }
  fs::path folder;
  QString why;
  try {
    folder = TempDir::Swap();
    auto file = std::make_unique<TempFolderItem>(folder, kSwapSubfolder);
    why = WriteSwapFile(picture, file->Path());
    if (why.isEmpty()) {
      written.file = std::move(file);
      // Made here, off the caller's hands: shown while the file is read back.
      const QImage small = picture.width() > kSwapPreviewSide || picture.height() > kSwapPreviewSide
                               ? picture.scaled(kSwapPreviewSide, kSwapPreviewSide, Qt::KeepAspectRatio,
                                                Qt::SmoothTransformation)
                               : picture;
      written.preview = small.convertToFormat(QImage::Format_ARGB32_Premultiplied);
      return written;
    }
  } catch (const std::exception& e) {
    // No swap folder to write in, or no memory for the item.
    const auto* ours = dynamic_cast<const RuntimeException*>(&e);
    why = ours && ours->ErrorNumber() > 0 ? TextFileIO::ErrnoText(ours->ErrorNumber()) : Exceptions::Message(e);
  }
  const QString where = folder.empty() ? QString() : TextFileIO::PathText(folder);
  ErrMng::LogError(kCPictureSender, QStringLiteral("Cannot write a swap file in ") + where + QStringLiteral(": ") + why);
  written.failure = TaskOutcome::Failed(MC::FillMsg(MC::Msg_Edit_NoUndoCopy(), why), where);
  return written;
}

void CPicture::WriteTempFile(int64_t start) {
  if (!tempFile_) tempFile_ = std::make_unique<TempFolderItem>(TempDir::Swap(), kSwapSubfolder);
  const fs::path& swap = tempFile_->Path();
  swapWhole_ = false;
  swapPreview_ = QImage();
  if (const QString why = WriteSwapFile(sourcePicture_, swap); !why.isEmpty()) {
    throw IOException(QStringLiteral("Cannot write the swap file ") + TextFileIO::PathText(swap) + QStringLiteral(": ") + why);
  }
  swapWhole_ = true;
  swapFormat_ = sourcePicture_.format();
  LogMng::AddToLog(kCPictureSender, QStringLiteral("Release: to tempfile=") + CPictureFileName(swap) + ElapsedMsText(start));
}

QString CPicture::WriteSwapFile(const QImage& picture, const fs::path& swap) {
  // The file must say 72 dpi, but setting the resolution on a picture that another holder
  // shares would copy every pixel. A second header over the same pixels carries it instead;
  // the writer only reads through it.
  QImage header(const_cast<uchar*>(picture.constBits()), picture.width(), picture.height(), picture.bytesPerLine(),
                picture.format());
  header.setColorTable(picture.colorTable());
  // The pixels' colour space comes back with them: an edit after an undo or a release keeps it.
  header.setColorSpace(picture.colorSpace());
  header.setDotsPerMeterX(kSwapDotsPerMeter);
  header.setDotsPerMeterY(kSwapDotsPerMeter);

  QFile file(TextFileIO::PathText(swap));
  // Unbuffered: the write that fails is the one that says why.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) return TextFileIO::ErrorText(file.errorString());
  EncoderSink sink(file);
  QImageWriter writer(&sink, "png");
  writer.setQuality(PngQualityForLevel(kSwapCompression));
  const bool written = writer.write(header);
  // A write of the file that failed (a full disk) gives the system's reason, which the writer
  // would only call a device error; closing the file would clear it.
  if (sink.Failed()) return TextFileIO::ErrorText(sink.FailureText());
  if (!file.flush() || file.error() != QFileDevice::NoError) return TextFileIO::ErrorText(file.errorString());
  if (!written) return writer.errorString();
  return {};
}
