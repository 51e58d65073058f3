#pragma once
// The applications that open a file, from the desktop's MIME associations (mimeapps.list and
// the .desktop files of the XDG data folders). An application is named by the URL of its
// .desktop file. The associations are read once per process, on first use.
// The roles mask is accepted for its callers and does not narrow the answer.
#include <QUrl>
#include <cstdint>
#include <vector>

namespace OSLib::LaunchServices {

// Every application for the file's type, the default first; empty (nil) when none.
// NilObjectException for an empty url.
std::vector<QUrl> LSCopyApplicationURLsForURL(const QUrl& url, int64_t roles);

// The default application for the file's type; an empty url (nil) when none.
// NilObjectException for an empty url.
QUrl LSGetApplicationForURL(const QUrl& url, int64_t roles);

}  // namespace OSLib::LaunchServices
