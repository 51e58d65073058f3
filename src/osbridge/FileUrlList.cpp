#include "osbridge/FileUrlList.h"

#include "osbridge/FileUrl.h"

#include <QByteArray>
#include <QMimeData>

namespace FileUrlList {

QUrl UrlOf(const std::filesystem::path& item) {
  if (item.empty()) return {};
  // FileUrl::Of writes only ASCII, every other byte as %XX, which QUrl keeps as it is.
  return QUrl::fromEncoded(FileUrl::Of(item).toLatin1(), QUrl::StrictMode);
}

std::optional<std::filesystem::path> PathOf(const QUrl& url) {
  if (!url.isValid() || url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0) return std::nullopt;
  const QString host = url.host();
  if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0) return std::nullopt;
  // The encoded form still holds each byte that is not UTF-8 as its %XX.
  const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
  if (bytes.isEmpty() || bytes.front() != '/' || bytes.contains('\0')) return std::nullopt;
  return std::filesystem::path(bytes.toStdString());
}

std::vector<std::filesystem::path> Files(const QMimeData* data) {
  std::vector<std::filesystem::path> files;
  if (!data || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls())
    if (std::optional<std::filesystem::path> file = PathOf(url)) files.push_back(std::move(*file));
  return files;
}

void Put(QMimeData& data, const std::vector<std::filesystem::path>& items) {
  QList<QUrl> urls;
  urls.reserve(static_cast<qsizetype>(items.size()));
  for (const std::filesystem::path& item : items)
    if (!item.empty()) urls << UrlOf(item);
  data.setUrls(urls);
}

}  // namespace FileUrlList
