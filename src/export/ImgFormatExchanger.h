#pragma once
// One batch format conversion as the folder viewer's export command runs it: the pictures to
// convert (in the order added, each listed once by its exact path), the target format with the
// exporter that writes it, the extension of the new names and the destination folder. The
// dialog (WinExchangeFormat) edits these; DoExchange posts one TExchangeImgFormat that shares
// the list and the exporter, so the exchanger may go as soon as it has returned.
// SetFormat always makes a new exporter with the settings its options sheet shows by default
// (no size limit, a JPEG at CGImageDestination::kJpegQuality, never each source's quality) and
// resets the extension to the format's own; a format the exporter refuses leaves no exporter
// (the user is told), and a job made then converts nothing. The destination only ever takes a writable folder; the dialog
// refuses to run into one that cannot be written (CheckDestination), telling the user why.
// Main thread only. The destructor closes the dialog.
#include "tasks/TaskOutcome.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <memory>

class FList;
class OrvelGraphicsExporter;
class QWidget;
class Task;
class TaskMng;
class WinExchangeFormat;

class ImgFormatExchanger {
 public:
  ImgFormatExchanger();
  ~ImgFormatExchanger();
  ImgFormatExchanger(const ImgFormatExchanger&) = delete;
  ImgFormatExchanger& operator=(const ImgFormatExchanger&) = delete;

  // Lists a picture file that exists and is not listed yet; the first file with a writable
  // folder makes that folder the destination while there is none.
  void AddFile(const std::filesystem::path& item);
  int64_t Count() const;
  // Nil outside 0 .. Count - 1.
  std::filesystem::path GetFileAtIndex(int64_t index) const;

  void SetFormat(const QString& format);
  // Taken as it stands; the job refuses one that would leave the destination folder.
  void SetExtension(const QString& extension);
  // Nil or a missing item clears the destination; an item it can write into
  // (WhyNotDestination) becomes it; any other leaves it as it was.
  void SetLocation(const std::filesystem::path& folder);
  QString GetFormat() const { return type_; }
  QString GetExtension() const { return extension_; }
  std::filesystem::path GetLocation() const { return folder_; }
  // Null after a refused format.
  std::shared_ptr<OrvelGraphicsExporter> Exporter() const { return exporter_; }
  // Whether the conversion can write into its destination, just before it is posted: Done when
  // it can; else Failed naming the folder, with the system's reason. Without a destination the
  // first picture's folder is the one looked at, and becomes the destination once it can be
  // written. NoInput with no picture listed.
  TaskOutcome CheckDestination();
  // Why the conversion cannot write its copies into folder, in the user's words; empty when it
  // can. A folder in a trash takes no copy (nothing but a move to the Trash puts an item there).
  static QString WhyNotDestination(const std::filesystem::path& folder);

  // Shows the dialog modally (for parent's window when given, else for the application); the
  // first call makes and fills it, a later one shows it as the user left it. True on Execute.
  bool OpenSettingWindow(QWidget* parent);
  // The exporter's settings dialog; true when the user confirmed. False without an exporter.
  bool OpenOptions();
  // Posts the conversion to manager (null: a new manager of one worker that shows the progress
  // window) and gives the job posted; a run that skipped pictures ends with one alert listing
  // them and why. Pictures of several pages going to a format of one are asked about first
  // (OrvelImgSaveMng::AgreesToFewerPages): declined, nothing is posted and the answer is null.
  std::shared_ptr<Task> DoExchange(std::shared_ptr<TaskMng> manager);

  // The dialog once OpenSettingWindow made it.
  WinExchangeFormat* SettingWindow() const;

 private:
  std::shared_ptr<FList> list_;
  QString type_;
  std::shared_ptr<OrvelGraphicsExporter> exporter_;
  QString extension_;
  std::filesystem::path folder_;
  QPointer<WinExchangeFormat> settingW_;
};
