// GLib's headers use "signals" as a name, which Qt defines as a keyword macro: lifted for them,
// then put back for the code compiled after them in the same unit.
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#define signals Q_SIGNALS

#include "osbridge/LaunchServices.h"

#include "core/Exceptions.h"
#include "osbridge/FileMime.h"
#include "osbridge/FileUrlList.h"

#include <QFile>
#include <QMimeDatabase>

namespace OSLib::LaunchServices {
namespace {

// Throws for an empty URL. A local file's type comes from FileMime; for other URLs, and local ones
// that yield no path, Qt's database judges by the URL.
QByteArray MimeTypeOf(const QUrl& url) {
  if (url.isEmpty()) throw NilObjectException(QStringLiteral("LaunchServices: nil url"));
  const std::optional<std::filesystem::path> file = url.isLocalFile() ? FileUrlList::PathOf(url) : std::nullopt;
  const QMimeType type = file ? FileMime::Of(*file) : QMimeDatabase().mimeTypeForUrl(url);
  return type.name().toUtf8();
}

// Empty for no application, one not backed by a desktop file, or one without a file name. The name
// belongs to info, so the URL is made while info is still held.
QUrl DesktopFileUrl(GAppInfo* info) {
  if (!info || !G_IS_DESKTOP_APP_INFO(info)) return {};
  const char* file = g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(info));
  return file ? FileUrlList::UrlOf(file) : QUrl();
}

// FALSE also admits applications that take only file paths, not URIs.
QUrl DefaultFor(const QByteArray& type) {
  GAppInfo* info = g_app_info_get_default_for_type(type.constData(), FALSE);
  const QUrl result = DesktopFileUrl(info);
  if (info) g_object_unref(info);
  return result;
}

}  // namespace

// The default application comes first, the others follow in GIO's order without repeating it: with
// B as default, A, B, C gives B, A, C.
std::vector<QUrl> LSCopyApplicationURLsForURL(const QUrl& url, int64_t /*roles*/) {
  const QByteArray type = MimeTypeOf(url);
  std::vector<QUrl> result;
  const QUrl preferred = DefaultFor(type);
  if (!preferred.isEmpty()) result.push_back(preferred);
  GList* all = g_app_info_get_all_for_type(type.constData());
  for (GList* node = all; node; node = node->next) {
    const QUrl app = DesktopFileUrl(static_cast<GAppInfo*>(node->data));
    if (!app.isEmpty() && app != preferred) result.push_back(app);
  }
  // Releases the list together with the reference it holds on each application.
  g_list_free_full(all, g_object_unref);
  return result;
}

// Empty when the type has no default application; throws for an empty URL, as MimeTypeOf does.
QUrl LSGetApplicationForURL(const QUrl& url, int64_t /*roles*/) { return DefaultFor(MimeTypeOf(url)); }

}  // namespace OSLib::LaunchServices
