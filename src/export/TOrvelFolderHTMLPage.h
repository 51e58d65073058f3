#pragma once
// Exports the pictures of one folder as a small web site: the shipped template folder "HTML"
// copied to a new site folder, the folder's name in the page's first "<def:title>", one
// List.Add line per picture in "gallery/imgdb.js" (at its first "<def:imgdb>"), and for picture
// n "gallery/img/<n>.jpg" (full size) and "gallery/thumb/<n>.jpg" (100 x 100), JPEG 80. Once
// everything is written the site opens in a folder window, on the main thread.
//
// Outcome in ErrorCode: 0 done; 100 a step failed (no template, no page or list in it, a
// cancel seen at the next picture); 10000 an error raised (an existing or missing destination,
// a picture that cannot be written: a full disk). Outcome() says the same with the reason.
// A run that does not end well removes what it wrote (the site folder it made and the files
// it put there; anything else found there stays, with the folders holding it), so no half site
// lists pictures it lacks.
// Names are written as script string literals and the title HTML-escaped, so a file name can
// never run script in the published site.
//
// Made on the main thread, run once on a worker, which writes the pictures on every core (one
// picture per core at a time); the folder's contents must be listed before it runs (the
// viewer's folder is). The steps are public for tests and called only by the run.
#include "tasks/Task.h"
#include "tasks/TaskOutcome.h"

#include <QByteArray>
#include <QString>

#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

class OFList;
class OrvelFolder;

class TOrvelFolderHTMLPage : public Task {
 public:
  static constexpr int kStepFailed = 100;
  static constexpr int kRaised = 10000;
  static constexpr int kThumbSize = 100;
  static constexpr int kJpegQuality = 80;

  // Keeps destination and folder only when destination is given and does not exist yet and
  // the folder is given; otherwise the task stays empty and its run fails.
  TOrvelFolderHTMLPage(std::filesystem::path destination, std::shared_ptr<OrvelFolder> folder);
  ~TOrvelFolderHTMLPage() override;

  QString FullTypeName() const override { return QStringLiteral("TOrvelFolderHTMLPage"); }

  // A display name as a script string literal's contents (without the quotes): backslash,
  // quotes, CR, LF, U+2028 and U+2029 backslash-escaped, "<" as \u003C, other control
  // characters as \u00XX; everything else as it is.
  static QString ScriptStringText(const QString& text);
  // The picture list's line for picture n.
  static QString ListLine(const QString& displayName, int64_t n);

  // Done, cancelled, or failed with the reason (the system's words for a failed write) and the
  // site's path. Read once the task has finished.
  const TaskOutcome& Outcome() const { return outcome_; }
  // Tells the user of a failed outcome: the site's name and why. Main thread.
  static void TellUser(const TaskOutcome& outcome);
  // Set by the command that posts the export: a failed run then tells the user, later, on the
  // main thread.
  bool TellsFailure = false;

  bool CopyFile();
  bool CreateList();
  bool CreateIndex();
  bool CreateDB();
  bool CreateImg();

  int64_t LastErrorCode = 0;
  std::filesystem::path FIndex;
  std::filesystem::path FDB;
  std::filesystem::path DirImg;
  std::filesystem::path DirThumb;
  std::filesystem::path Site;
  std::shared_ptr<OrvelFolder> TargetOF;
  std::shared_ptr<OFList> TargetOFL;

 protected:
  void Open() override;
  Variant RunTask(const Variant& param) override;

 private:
  // Replaces the first placeholder in file with value (UTF-8); false when file cannot be read.
  static bool FillPlaceholder(const std::filesystem::path& file, const QByteArray& placeholder, const QString& value);
  // Writes picture n (an unreadable one as a white pixel) and its thumbnail.
  void WritePicture(const std::filesystem::path& item, int64_t n);
  void RemoveWritten();

  // What this run made, in the order made.
  std::vector<std::filesystem::path> written_;
  std::mutex writtenMutex_;
  TaskOutcome outcome_;
};
