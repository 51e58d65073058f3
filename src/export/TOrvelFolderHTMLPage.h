#pragma once
// Exports the pictures of one folder as a small web site: the shipped template folder "HTML"
// copied to a new site folder, the folder's name in the page's first "<def:title>", one
// List.Add line per picture in "gallery/imgdb.js" (at its first "<def:imgdb>"), and for picture
// n "gallery/img/<n>.jpg" (full size) and "gallery/thumb/<n>.jpg" (100 x 100), JPEG 80. The full
// size picture keeps its stored values and carries its colour profile; the thumbnail carries
// none and is converted to sRGB, so a browser shows both in the picture's colours. Once
// everything is written the site opens in a folder window, on the main thread.
//
// A picture that gives nothing (damaged, too large, not a picture) takes its place in the site as
// a white pixel, and one that shows only what its damaged file holds (a cut JPEG) goes in as it
// shows; each is listed with its reason among the run's failures (AddFailure), told once when the
// run has ended.
//
// Outcome: Done; Cancelled (a cancel is seen at the next picture); or Failed with the reason of
// the step that failed and the file it concerns: the template, or its page or list, not found;
// the destination existing already, or the site's folder, a template copy or a picture that
// cannot be written (the system's words: a full disk, a folder that refuses writing). The task
// manager tells a failure.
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
  // Ends the run with failure; false, for a step to return.
  bool Fail(TaskOutcome failure);
  // Replaces the first placeholder in file with value (UTF-8); false when file cannot be read.
  static bool FillPlaceholder(const std::filesystem::path& file, const QByteArray& placeholder, const QString& value);
  // Writes picture n (an unreadable one as a white pixel) and its thumbnail.
  void WritePicture(const std::filesystem::path& item, int64_t n);
  void RemoveWritten();

  // The destination as given, also when refused (it exists already), to name it.
  std::filesystem::path destination_;
  // The shipped template the site is copied from.
  std::filesystem::path templateFolder_;
  // What this run made, in the order made.
  std::vector<std::filesystem::path> written_;
  std::mutex writtenMutex_;
};
