#include "files/ThumbnailMaker.h"

#include "core/DecodeStop.h"
#include "core/EncoderSink.h"
#include "core/OrvelVersion.h"
#include "osbridge/DisplayColours.h"
#include "osbridge/EmbeddedPreviews.h"
#include "osbridge/FileUrl.h"
#include "osbridge/JpegDecoder.h"
#include "osbridge/PictureRead.h"
#include "osbridge/PictureTurn.h"
#include "osbridge/PngEncoder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryFile>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace ThumbnailMaker {
namespace {

constexpr int kBuckets[] = {128, 256, 512, 1024};
// Pictures whose pixels would need more than this are refused before decoding.
constexpr qint64 kMaxPictureBytes = qint64{1} << 30;

std::atomic<int64_t> thumbnailerTimeoutMs{10000};
std::atomic<bool> plainJpegs{false};
std::atomic<uint64_t> pictureDecodes{0};
std::atomic<bool> thumbnailersStopped{false};
// How often a waiting thumbnail call looks at thumbnailersStopped.
constexpr int kStopCheckMs = 50;

QString FromNative(const fs::path& p) { return QFile::decodeName(QByteArray::fromStdString(p.native())); }

fs::path EnvFolder(const char* name) {
  const QByteArray value = qgetenv(name);
  if (value.isEmpty() || value.front() != '/') return {};
  return fs::path(value.toStdString());
}

fs::path HomeChild(const char* child) {
  const QByteArray home = qgetenv("HOME");
  if (home.isEmpty()) return {};
  return fs::path(home.toStdString()) / child;
}

fs::path CacheHome() {
  fs::path folder = EnvFolder("XDG_CACHE_HOME");
  return folder.empty() ? HomeChild(".cache") : folder;
}

fs::path ThumbnailRoot() {
  const fs::path cache = CacheHome();
  return cache.empty() ? fs::path() : cache / "thumbnails";
}

const char* BucketFolder(int bucket) {
  switch (bucket) {
    case 128: return "normal";
    case 256: return "large";
    case 512: return "x-large";
    default: return "xx-large";
  }
}

// Creates each missing folder of path with mode 0700.
bool MakeFolders(const fs::path& path) {
  fs::path prefix;
  for (const fs::path& part : path) {
    prefix /= part;
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A folder of our own: a real folder (no link), owned by us, closed to everyone else.
bool IsPrivateFolder(const fs::path& folder) {
  struct stat st {};
  return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
         (st.st_mode & 077) == 0;
}

// The program's private folder for temporary files; empty when none can be used.
fs::path PrivateFolder() {
  std::vector<fs::path> candidates;
  if (fs::path runtime = EnvFolder("XDG_RUNTIME_DIR"); !runtime.empty()) candidates.push_back(runtime / "orvel");
  if (fs::path cache = CacheHome(); !cache.empty()) candidates.push_back(cache / "orvel" / "tmp");
  for (const fs::path& folder : candidates)
    if (MakeFolders(folder) && IsPrivateFolder(folder)) return folder;
  return {};
}

bool IsInside(const fs::path& item, const fs::path& folder) {
  if (folder.empty()) return false;
  const fs::path a = fs::absolute(item).lexically_normal();
  const fs::path b = fs::absolute(folder).lexically_normal();
  auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  return ib == b.end() || (ib->empty() && std::next(ib) == b.end());
}

// Whether pictures of that format hold palette indexes.
bool IsPalette(QImage::Format format) {
  return format == QImage::Format_Indexed8 || format == QImage::Format_Mono || format == QImage::Format_MonoLSB;
}

// Scales down (never up) to fit inside (width, height). A picture of palette indexes is made
// 32-bit first: Qt scales it as indexes, which blends nothing and loses the palette's alpha.
QImage FitInside(const QImage& image, int width, int height) {
  if (image.isNull() || (image.width() <= width && image.height() <= height)) return image;
  const QImage colours = IsPalette(image.format())
                             ? image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                             : QImage::Format_RGB32)
                             : image;
  return PictureRead::SmoothScaled(colours, QSize(width, height), Qt::KeepAspectRatio);
}

bool DeclaredSizeAllowed(const QSize& size) {
  return !size.isValid() || qint64{size.width()} * size.height() * 4 <= kMaxPictureBytes;
}

// A picture made from a file, and whether every pixel of it came from the file: the picture of
// a cut or damaged file is shown, but never cached as the file's thumbnail.
struct Made {
  QImage picture;
  bool whole = true;
  // The decoder's words for why it is not whole.
  QString fault{};
};

// What an entry stands for: the file's URL and the version of the file it was made from, its
// whole-second modification time and its size in bytes.
struct EntryKey {
  QString url;
  QString mtime;
  QString size;
};

EntryKey KeyOf(const fs::path& file, const struct stat& st) {
  return {FileUrl(file), QString::number(static_cast<qint64>(st.st_mtim.tv_sec)),
          QString::number(static_cast<qint64>(st.st_size))};
}

QImage ReadCacheEntry(const fs::path& entry, const EntryKey& key) {
  // The reader's own text lookup splits keys at the first ":", so the keys are read from the
  // decoded picture (entries are small).
  // Opened first: most lookups meet no entry, which the reader would warn of on every try.
  QFile file(FromNative(entry));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QImageReader reader(&file, "png");
  // A reader free to guess asks every image plug-in (loading them all) before its own PNG
  // reader, and for an entry not there yet tries the name with every format's extension.
  reader.setAutoDetectImageFormat(false);
  const QImage image = reader.read();
  if (image.text(QStringLiteral("Thumb::URI")) != key.url || image.text(QStringLiteral("Thumb::MTime")) != key.mtime)
    return {};
  // Optional in the standard: an entry without it is taken on its time alone, one with it is of
  // another file when it differs (a file replaced within the second its entry was made in).
  const QString size = image.text(QStringLiteral("Thumb::Size"));
  if (!size.isEmpty() && size != key.size) return {};
  return image;
}

void WriteCacheEntry(const fs::path& entry, QImage image, const EntryKey& key) {
  if (!MakeFolders(entry.parent_path())) return;
  image.setText(QStringLiteral("Thumb::URI"), key.url);
  image.setText(QStringLiteral("Thumb::MTime"), key.mtime);
  image.setText(QStringLiteral("Thumb::Size"), key.size);
  // Written under a temporary name (created 0600) and renamed into place, so that readers never
  // see half an entry. No sync to disk: the cache can always be made again.
  QTemporaryFile file(FromNative(entry) + QStringLiteral(".XXXXXX"));
  if (!file.open()) return;
  EncoderSink sink(file);
  // Not Qt's writer: it would load every image plug-in while the first picture waits for this.
  if (!PngEncoder::Encode(image, sink, nullptr, nullptr, {}, PngEncoder::Use::CacheEntry) || sink.Failed() ||
      !file.flush())
    return;
  if (::rename(QFile::encodeName(file.fileName()).constData(), entry.c_str()) == 0) file.setAutoRemove(false);
}

// Opens a file whose name may not be UTF-8: through the name when it converts both ways,
// else through a descriptor.
std::unique_ptr<QFile> OpenFile(const fs::path& file) {
  const QString name = FromNative(file);
  if (QFile::encodeName(name).toStdString() == file.native()) {
    auto device = std::make_unique<QFile>(name);
    if (device->open(QIODevice::ReadOnly)) return device;
    return nullptr;
  }
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  auto device = std::make_unique<QFile>();
  if (device->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return device;
  ::close(fd);
  return nullptr;
}

// The upright picture scaled down to fit (boxWidth, boxHeight); nothing when the content is
// no picture. A picture too large to decode gives a null image.
std::optional<Made> DecodePicture(QIODevice* device, int boxWidth, int boxHeight) {
  QImageReader reader(device);
  reader.setAutoTransform(true);
  if (!reader.canRead()) return std::nullopt;
  const QSize raw = PictureRead::DeclaredSize(reader);
  if (!DeclaredSizeAllowed(raw)) return Made{};
  // Qt's readers, decoding a palette at a scaled size, leave out the palette's transparency (a
  // PNG's tRNS): a picture of palette indexes, a byte a pixel at most, is decoded whole and
  // scaled down after, upright by then.
  const bool palette = IsPalette(reader.imageFormat());
  if (!palette) {
    // The scaled size applies before the picture is turned upright.
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize box = turned ? QSize(boxHeight, boxWidth) : QSize(boxWidth, boxHeight);
    if (raw.isValid() && (raw.width() > box.width() || raw.height() > box.height()))
      reader.setScaledSize(raw.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
  }
  ++pictureDecodes;
  PictureRead::Decoded decoded = PictureRead::Read(reader);
  if (palette) decoded.picture = FitInside(decoded.picture, boxWidth, boxHeight);
  const bool damaged = decoded.state == PictureRead::Decoded::State::Damaged;
  return Made{DisplayColours::ToShown(decoded.picture), decoded.state == PictureRead::Decoded::State::Whole,
              damaged ? decoded.fault : QString()};
}

// Reads a JPEG (the file or an embedded thumbnail) at the smallest reduced scale that covers
// storedTarget, upright, scaled down once to the upright target. A null picture when the data
// fails, or, with requireIntact, is damaged anywhere.
// How a reduced read ends: scaled to the target in the allocator's memory (thumbnails and views,
// made again and again, reuse memory already mapped in), or left as decoded in memory mapped in
// whole at once (the one stand-in made at start-up, see JpegDecoder::NewPicture).
enum class Finish { Fitted, AsDecoded };

QImage ReadReduced(JpegDecoder& decoder, const QSize& storedTarget, int orientation, bool requireIntact,
                   JpegDecoder::Steps steps, Finish finish) {
  if (decoder.ScaleToCover(storedTarget, steps) != JpegDecoder::Status::Ok) return {};
  const QSize decoded = decoder.Size();
  if (requireIntact && (decoded.width() < storedTarget.width() || decoded.height() < storedTarget.height()))
    return {};
  const QSize upright = PictureTurn::UprightSize(decoded, orientation);
  QImage picture = finish == Finish::AsDecoded ? JpegDecoder::NewPicture(upright)
                                               : QImage(upright, QImage::Format_ARGB32_Premultiplied);
  if (picture.isNull()) return {};
  // Every pixel is written (rows a truncated file lacks come out white): no fill first.
  if (decoder.ReadUprightInto(picture, orientation) != JpegDecoder::Status::Ok) return {};
  if (requireIntact && decoder.Damaged()) return {};
  // Every pixel is opaque, so the pixels are already RGB32: the cache then stores no alpha.
  picture.reinterpretAsFormat(QImage::Format_RGB32);
  const QSize target = PictureTurn::UprightSize(storedTarget, orientation);
  if (finish == Finish::AsDecoded || picture.size() == target) return picture;
  return picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// A JPEG's upright thumbnail fitting (boxWidth, boxHeight): from an embedded thumbnail that
// covers it and has the picture's shape, else decoded at a reduced scale; a damaged embedded
// thumbnail is passed over silently. Nothing when the general decoder is to decide (not a
// JPEG, a colour model this decoder leaves alone, a decode that failed); a null picture when
// the picture is too large to decode. A file the decoder found damaged gives a picture that is
// not whole.
std::optional<Made> ReducedJpeg(const fs::path& file, int boxWidth, int boxHeight, JpegDecoder::Steps steps,
                                  Finish finish = Finish::Fitted) {
  JpegDecoder decoder(file);
  if (decoder.ReadHeader() != JpegDecoder::Status::Ok) return std::nullopt;
  const QSize stored = decoder.Size();
  if (!DeclaredSizeAllowed(stored)) return Made{};
  // The picture's profile serves its embedded thumbnail too.
  const QColorSpace space = DisplayColours::FromIcc(decoder.IccProfile());
  const EmbeddedPreviews previews(file);
  const int orientation = previews.Orientation();
  // The target in the stored orientation, as the general decoder computes it.
  const QSize storedBox = PictureTurn::UprightSize(QSize(boxWidth, boxHeight), orientation);
  const QSize storedTarget = stored.width() > storedBox.width() || stored.height() > storedBox.height()
                                 ? stored.scaled(storedBox, Qt::KeepAspectRatio).expandedTo(QSize(1, 1))
                                 : stored;
  if (QByteArray embedded = previews.JpegCovering(storedTarget, stored); !embedded.isEmpty()) {
    JpegDecoder thumbnail(std::move(embedded));
    if (thumbnail.ReadHeader() == JpegDecoder::Status::Ok) {
      QImage made = ReadReduced(thumbnail, storedTarget, orientation, true, steps, finish);
      if (!made.isNull()) return Made{DisplayColours::ToShown(made, space)};
    }
  }
  ++pictureDecodes;
  QImage made = ReadReduced(decoder, storedTarget, orientation, false, steps, finish);
  if (made.isNull()) return std::nullopt;
  return Made{DisplayColours::ToShown(made, space), !decoder.Damaged(), decoder.Fault()};
}

// The picture step: the file's upright picture decoded to fit the box. Nothing when the
// readers do not take the file (device then holds it open, when it opened); a null picture when
// it failed.
std::optional<Made> DecodeFitting(const fs::path& file, int boxWidth, int boxHeight, JpegDecoder::Steps steps,
                                  std::unique_ptr<QFile>& device) {
  std::optional<Made> picture;
  if (!plainJpegs.load()) picture = ReducedJpeg(file, boxWidth, boxHeight, steps);
  if (picture || DecodeStop::Requested()) return picture;
  device = OpenFile(file);
  if (!device) return std::nullopt;
  return DecodePicture(device.get(), boxWidth, boxHeight);
}

bool IsRegularFile(const fs::path& file, struct stat& st) {
  // Only regular files: opening a pipe or a device could block or never end.
  return !file.empty() && ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

struct Thumbnailer {
  QString exec;
};

// Splits an Exec line into arguments by the desktop entry quoting rules.
QStringList SplitExec(const QString& exec) {
  QStringList args;
  QString current;
  bool inQuotes = false;
  bool hasArg = false;
  for (qsizetype i = 0; i < exec.size(); ++i) {
    const QChar c = exec[i];
    if (inQuotes) {
      if (c == u'"') inQuotes = false;
      else if (c == u'\\' && i + 1 < exec.size()) current += exec[++i];
      else current += c;
    } else if (c == u'"') {
      inQuotes = hasArg = true;
    } else if (c == u' ' || c == u'\t') {
      if (hasArg) args << current;
      current.clear();
      hasArg = false;
    } else {
      current += c;
      hasArg = true;
    }
  }
  if (hasArg) args << current;
  return args;
}

QString ExpandCodes(const QString& arg, const QString& input, const QString& url, const QString& output,
                    const QString& size) {
  QString result;
  for (qsizetype i = 0; i < arg.size(); ++i) {
    if (arg[i] != u'%' || i + 1 == arg.size()) {
      result += arg[i];
      continue;
    }
    const QChar code = arg[++i];
    if (code == u'i') result += input;
    else if (code == u'u') result += url;
    else if (code == u'o') result += output;
    else if (code == u's') result += size;
    else if (code == u'%') result += u'%';
  }
  return result;
}

std::optional<Thumbnailer> ReadThumbnailer(const QString& fileName, const QStringList& mimeNames) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return std::nullopt;
  QTextStream in(&file);
  bool inEntry = false;
  QString exec, tryExec;
  QStringList types;
  while (!in.atEnd()) {
    const QString line = in.readLine().trimmed();
    if (line.startsWith(u'[')) {
      inEntry = line == QStringLiteral("[Thumbnailer Entry]");
      continue;
    }
    const qsizetype eq = line.indexOf(u'=');
    if (!inEntry || line.startsWith(u'#') || eq < 0) continue;
    const QString key = line.left(eq).trimmed();
    const QString value = line.mid(eq + 1).trimmed();
    if (key == QStringLiteral("Exec")) exec = value;
    else if (key == QStringLiteral("TryExec")) tryExec = value;
    else if (key == QStringLiteral("MimeType")) types = value.split(u';', Qt::SkipEmptyParts);
  }
  if (exec.isEmpty()) return std::nullopt;
  if (!std::any_of(mimeNames.begin(), mimeNames.end(), [&](const QString& m) { return types.contains(m); }))
    return std::nullopt;
  if (!tryExec.isEmpty() && QStandardPaths::findExecutable(tryExec).isEmpty() &&
      !(QFileInfo(tryExec).isAbsolute() && QFileInfo(tryExec).isExecutable()))
    return std::nullopt;
  return Thumbnailer{exec};
}

std::optional<Thumbnailer> FindThumbnailer(const QStringList& mimeNames) {
  std::vector<fs::path> roots;
  fs::path dataHome = EnvFolder("XDG_DATA_HOME");
  roots.push_back(dataHome.empty() ? HomeChild(".local/share") : dataHome);
  QByteArray dirs = qgetenv("XDG_DATA_DIRS");
  if (dirs.isEmpty()) dirs = "/usr/local/share/:/usr/share/";
  for (const QByteArray& dir : dirs.split(':'))
    if (dir.startsWith('/')) roots.push_back(fs::path(dir.toStdString()));
  for (const fs::path& root : roots) {
    if (root.empty()) continue;
    QDir folder(FromNative(root / "thumbnailers"));
    const QStringList names = folder.entryList({QStringLiteral("*.thumbnailer")}, QDir::Files, QDir::Name);
    for (const QString& name : names)
      if (auto found = ReadThumbnailer(folder.filePath(name), mimeNames)) return found;
  }
  return std::nullopt;
}

// Runs the type's ".thumbnailer" program. Nothing when none was run (no entry for the type, no
// private folder, stopping); a null picture when it ran and failed.
std::optional<QImage> RunThumbnailer(const fs::path& file, const QString& url, const QMimeType& mime, int width,
                                     int height) {
  if (!mime.isValid()) return std::nullopt;
  QStringList mimeNames{mime.name()};
  mimeNames << mime.aliases();
  const std::optional<Thumbnailer> thumbnailer = FindThumbnailer(mimeNames);
  if (!thumbnailer) return std::nullopt;
  const fs::path privateFolder = PrivateFolder();
  if (privateFolder.empty()) return std::nullopt;
  QTemporaryFile output(FromNative(privateFolder / "thumbnail-XXXXXX.png"));
  if (!output.open()) return std::nullopt;
  output.close();

  QStringList args;
  for (const QString& arg : SplitExec(thumbnailer->exec))
    args << ExpandCodes(arg, FromNative(file), url, output.fileName(), QString::number(std::max(width, height)));
  if (args.isEmpty()) return QImage();
  QProcess process;
  process.setProgram(args.takeFirst());
  process.setArguments(args);
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  if (thumbnailersStopped.load()) return std::nullopt;
  process.start();
  const int64_t timeoutMs = thumbnailerTimeoutMs.load();
  if (!process.waitForStarted(static_cast<int>(timeoutMs))) return QImage();
  // Waits in short slices so that a quit can stop the program early.
  bool finished = false;
  for (int64_t waited = 0; waited < timeoutMs && !thumbnailersStopped.load(); waited += kStopCheckMs) {
    if (process.waitForFinished(static_cast<int>(std::min<int64_t>(kStopCheckMs, timeoutMs - waited)))) {
      finished = true;
      break;
    }
  }
  if (!finished && process.state() == QProcess::NotRunning && !thumbnailersStopped.load()) finished = true;
  if (!finished) {
    process.kill();
    process.waitForFinished(1000);
    // Stopped for the quit: not the program's failure.
    if (thumbnailersStopped.load()) return std::nullopt;
    return QImage();
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return QImage();

  QImageReader reader(output.fileName());
  if (!DeclaredSizeAllowed(reader.size())) return QImage();
  return FitInside(reader.read(), width, height);
}

// Whether a picture reader installed here reads the type: a file of such a type that the reader
// could not decode is damaged, and no other program is asked.
bool IsReaderType(const QMimeType& mime) {
  static const QSet<QString> kTypes = [] {
    QSet<QString> types;
    for (const QByteArray& type : QImageReader::supportedMimeTypes()) types.insert(QString::fromLatin1(type));
    return types;
  }();
  if (kTypes.contains(mime.name())) return true;
  const QStringList aliases = mime.aliases();
  return std::any_of(aliases.begin(), aliases.end(), [](const QString& alias) { return kTypes.contains(alias); });
}

// The freedesktop record of a failed thumbnail: a tiny PNG carrying the file's URL and time in
// the program's own folder under "fail", so a damaged file is not tried again until it changes.
fs::path FailEntry(const QString& url) {
  const fs::path root = ThumbnailRoot();
  if (root.empty()) return {};
  const QByteArray md5 = QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Md5).toHex();
  return root / "fail" / (std::string("orvel-") + OrvelVersion::Text) / (md5.toStdString() + ".png");
}

void RecordFailure(const fs::path& file, const EntryKey& key) {
  const fs::path entry = FailEntry(key.url);
  if (entry.empty() || IsInside(file, ThumbnailRoot())) return;
  QImage mark(1, 1, QImage::Format_ARGB32);
  mark.fill(Qt::transparent);
  WriteCacheEntry(entry, mark, key);
}

bool FailureRecorded(const EntryKey& key) {
  const fs::path entry = FailEntry(key.url);
  return !entry.empty() && ::access(entry.c_str(), F_OK) == 0 && !ReadCacheEntry(entry, key).isNull();
}

}  // namespace

void Forget(const fs::path& file) {
  const QString url = FileUrl(file);
  std::vector<fs::path> entries = {FailEntry(url)};
  for (const int bucket : kBuckets) entries.push_back(CacheEntry(url, bucket));
  for (const fs::path& entry : entries)
    if (!entry.empty()) ::unlink(entry.c_str());
}

void SetThumbnailerTimeout(std::chrono::milliseconds timeout) { thumbnailerTimeoutMs.store(timeout.count()); }

void SetThumbnailersStopped(bool stopped) { thumbnailersStopped.store(stopped); }

void SetJpegPath(JpegPath path) { plainJpegs.store(path == JpegPath::Plain); }

uint64_t PictureDecodes() { return pictureDecodes.load(); }

QString FileUrl(const fs::path& file) { return ::FileUrl::Of(file); }

fs::path CacheEntry(const QString& url, int bucket) {
  const fs::path root = ThumbnailRoot();
  if (root.empty()) return {};
  const QByteArray md5 = QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Md5).toHex();
  return root / BucketFolder(bucket) / (md5.toStdString() + ".png");
}

namespace {

// The cache bucket whose entries serve a request of (width, height); 0 above the largest.
int BucketFor(int width, int height) {
  const int longer = std::max(width, height);
  const auto bucketIt = std::find_if(std::begin(kBuckets), std::end(kBuckets), [&](int b) { return b >= longer; });
  return bucketIt == std::end(kBuckets) ? 0 : *bucketIt;
}

}  // namespace

QImage Cached(const fs::path& file, int width, int height) {
  struct stat st {};
  if (width <= 0 || height <= 0 || !IsRegularFile(file, st)) return {};
  const int bucket = BucketFor(width, height);
  const EntryKey key = KeyOf(file, st);
  const fs::path entry = bucket ? CacheEntry(key.url, bucket) : fs::path();
  return entry.empty() ? QImage() : FitInside(ReadCacheEntry(entry, key), width, height);
}

QImage Make(const fs::path& file, int width, int height, QString* damage) {
  if (damage) damage->clear();
  struct stat st {};
  if (width <= 0 || height <= 0 || !IsRegularFile(file, st)) return {};
  const EntryKey key = KeyOf(file, st);
  const QString& url = key.url;
  const int bucket = BucketFor(width, height);
  const fs::path entry = bucket ? CacheEntry(url, bucket) : fs::path();

  if (!entry.empty()) {
    const QImage cached = ReadCacheEntry(entry, key);
    if (!cached.isNull()) return FitInside(cached, width, height);
  }
  if (FailureRecorded(key)) return {};

  const int boxWidth = bucket ? bucket : width;
  const int boxHeight = bucket ? bucket : height;
  // A cache bucket's entry keeps the halvings it was always made with; a larger picture, which
  // is never stored, takes the nearest eighth.
  std::unique_ptr<QFile> device;
  const std::optional<Made> picture = DecodeFitting(
      file, boxWidth, boxHeight, bucket ? JpegDecoder::Steps::Halvings : JpegDecoder::Steps::Eighths, device);
  // A decode stopped (DecodeStop) says nothing against the file: no failure is recorded.
  if ((!picture && !device) || DecodeStop::Requested()) return {};
  if (picture) {
    if (damage && !picture->whole) *damage = picture->fault;
    if (picture->picture.isNull()) RecordFailure(file, key);
    else if (picture->whole && !entry.empty() && !IsInside(file, ThumbnailRoot()))
      WriteCacheEntry(entry, picture->picture, key);
    return FitInside(picture->picture, width, height);
  }

  device->seek(0);
  const QMimeType mime =
      QMimeDatabase().mimeTypeForFileNameAndData(FromNative(file.filename()), device.get());
  device.reset();
  if (IsReaderType(mime)) {
    RecordFailure(file, key);
    return {};
  }
  const std::optional<QImage> made = RunThumbnailer(file, url, mime, width, height);
  if (!made) return {};
  if (made->isNull()) RecordFailure(file, key);
  return *made;
}

QImage Decode(const fs::path& file, int width, int height) {
  struct stat st {};
  if (width <= 0 || height <= 0 || !IsRegularFile(file, st)) return {};
  std::unique_ptr<QFile> device;
  const std::optional<Made> picture = DecodeFitting(file, width, height, JpegDecoder::Steps::Eighths, device);
  return picture ? FitInside(picture->picture, width, height) : QImage();
}

QImage DecodeCovering(const fs::path& file, int width, int height) {
  struct stat st {};
  if (width <= 0 || height <= 0 || !IsRegularFile(file, st)) return {};
  return ReducedJpeg(file, width, height, JpegDecoder::Steps::Eighths, Finish::AsDecoded).value_or(Made{}).picture;
}

}  // namespace ThumbnailMaker
