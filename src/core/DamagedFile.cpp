/*
 * Copies unreadable files aside and collects notes about them until the user is told. SetAside
 * reuses a copy already noted or makes one through CopyAside, then records new outcomes through
 * Keep, which may queue a TellUser on the main thread. TellUser empties the list through TakeNotes
 * and shows a single notice. One mutex guards the notes and both flags, and it is not held during
 * file work, posting or the dialog.
 */
#include "core/DamagedFile.h"

#include "core/DialogService.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/MainThread.h"
#include "core/TextFileIO.h"
#include "messages/MC.h"

#include <QCoreApplication>
#include <QDateTime>

#include <mutex>

namespace fs = std::filesystem;

namespace DamagedFile {

namespace {

constexpr int64_t kWarningIcon = 2;

struct Notes {
  std::mutex mutex;
  std::vector<Note> kept;
  bool tellAsTheyCome = false;
  // True from the queuing of a TellUser until the next TakeNotes; notes added in between join that
  // notice.
  bool tellQueued = false;
};

Notes& Kept() {
  static Notes notes;
  return notes;
}

void Keep(Note note) {
  Notes& notes = Kept();
  {
    const std::lock_guard lock(notes.mutex);
    notes.kept.push_back(std::move(note));
    // A note that queues nothing still stays in kept for a later TakeNotes.
    if (!notes.tellAsTheyCome || notes.tellQueued || !QCoreApplication::instance()) return;
    notes.tellQueued = true;
  }
  // Notes that come together (several files of one reader) are told together.
  MainThread::Post([] { ErrMng::Guarded([] { TellUser(); }); });
}

// The copy of file kept since the last TakeNotes, if any: one damage is set aside once, however
// many readers come across it before the user is told.
fs::path KeptCopy(const fs::path& file) {
  Notes& notes = Kept();
  const std::lock_guard lock(notes.mutex);
  for (const Note& note : notes.kept)
    if (note.file == file && !note.copy.empty()) return note.copy;
  return {};
}

}  // namespace

fs::path CopyAside(const fs::path& file, const fs::path& folder) {
  const std::optional<QByteArray> bytes = TextFileIO::ReadAll(file);
  if (!bytes) throw IOException(QStringLiteral("cannot read ") + TextFileIO::PathText(file));

  const std::string stamp =
      QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd'T'HHmmss")).toStdString();
  const std::string base = file.filename().native() + ".damaged-" + stamp;
  const fs::path into = folder.empty() ? file.parent_path() : folder;
  for (int n = 1; n <= 1000; ++n) {
    // The first try uses the plain name, the second appends "-2", and so on up to "-1000".
    const fs::path copy = into / (n == 1 ? base : base + "-" + std::to_string(n));
    if (TextFileIO::WriteNew(copy, *bytes)) return copy;
  }
  throw IOException(QStringLiteral("no free name to set aside ") + TextFileIO::PathText(file));
}

QString SetAside(const fs::path& file, const fs::path& folder, fs::path* copyMade) {
  try {
    fs::path copy = KeptCopy(file);
    std::error_code error;
    // The noted copy may have been deleted since, in which case a new one is made. With the
    // error_code overload a failed check counts as missing instead of throwing.
    if (copy.empty() || !fs::exists(copy, error)) {
      copy = CopyAside(file, folder);
      Keep({file, copy});
    }
    if (copyMade) *copyMade = copy;
    return TextFileIO::PathText(file) + QStringLiteral(" could not be read; kept as ") + TextFileIO::PathText(copy);
  } catch (const std::exception& e) {
    // A failure is noted with an empty copy, from which TellUser picks the text saying that the
    // file was not kept.
    Keep({file, {}});
    return TextFileIO::PathText(file) + QStringLiteral(" could not be read and was not set aside: ") +
           Exceptions::Message(e);
  }
}

std::vector<Note> TakeNotes() {
  Notes& notes = Kept();
  const std::lock_guard lock(notes.mutex);
  // Cleared together with the list, so the next note can queue a notice again. A TellUser still
  // waiting then finds no notes and shows nothing.
  notes.tellQueued = false;
  return std::exchange(notes.kept, {});
}

void TellAsTheyCome(bool on) {
  Notes& notes = Kept();
  const std::lock_guard lock(notes.mutex);
  // Switching on queues nothing by itself; notes already kept wait for the next note or a direct
  // TellUser.
  notes.tellAsTheyCome = on;
}

bool TellUser() {
  // Taken before the dialog opens, so notes that arrive while it is showing go into a later
  // notice.
  const std::vector<Note> notes = TakeNotes();
  if (notes.empty()) return false;
  QStringList lines;
  for (const Note& note : notes) {
    const QString file = TextFileIO::PathText(note.file);
    lines << (note.copy.empty() ? MC::FillMsg(MC::Msg_App_DamagedSettingsNotKeptDet(), file)
                                : MC::FillMsg(MC::Msg_App_DamagedSettingsDet(), file, TextFileIO::PathText(note.copy)));
  }
  AlertRequest request;
  request.title = MC::Orvel();
  request.message = MC::Msg_App_DamagedSettings();
  request.explanation = lines.join(QLatin1Char('\n'));
  request.actionCaption = MC::mContinue();
  request.iconIndex = kWarningIcon;
  DialogService::Current()->ShowNotice(request);
  return true;
}

}  // namespace DamagedFile
