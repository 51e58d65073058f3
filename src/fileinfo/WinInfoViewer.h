#pragma once
// The floating window that describes one file or folder: its picture (thumbnail or icon), its
// name (Return renames; a name the program or the desktop relies on cannot be edited), a box that
// hides the name's extension, a mark for alias files, its comment (written back as the user types
// it, and only then: a comment that another program changes shows in the box unless the user is
// typing there, whose text is kept and written; a comment the file system refuses is told once,
// in an alert no key answers, and the box then takes no typing for that item) and two pages of
// properties: the basic facts (kind, size, dates) and the picture's properties, whose groups
// (TIFF, Exif, GPS, IPTC) open into their entries.
//
// The window follows its item: a change on disk to what it shows (the item's content, size or
// dates, or its name after a rename, here or elsewhere) refills it, and a rename is handed on to
// the picture viewer windows, whose tabs then show the file under its new name.
//
// FileInfoViewerMng makes it (hidden), frames it (Init), hands it existing files (SetInfo),
// shows, hides and closes it; a close by the user or by the window itself (its item vanished)
// goes through the manager, so that "FInfoViewer:Visible" follows. While the application quits
// it closes on its own. It deletes itself when closed; it is never reused.
//
// Once the user activates it (a click on it), the menu commands it answers are its own: Close
// (Ctrl+W) closes it, not the window under it; every other command goes on to the front window
// (MenuDispatch).
//
// Main thread only. Text from files is shown as plain text.
#include "osbridge/FileFacts.h"
#include "osbridge/InodeSearch.h"
#include "osbridge/VolumeFacts.h"
#include "widgets/MenuHandlerTable.h"
#include "widgets/MenuWindowIF.h"

#include <QString>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

class Dictionary;
class FileWatcher;
class OrvelFile;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

class WinInfoViewer : public QWidget, public MenuWindowIF {
  Q_OBJECT

 public:
  // Where Init puts the window: left, top and width (the height is always the design height).
  struct Frame {
    int left = 0;
    int top = 0;
    int width = 0;
  };
  // The frame that a stored text "left/top/height/width" gives on a primary screen of that
  // size: each field read as its leading number (0 when none), left kept within 20 and
  // screen width - 200, top within 0 and screen height - 200, width within 220 and 400.
  static Frame RestoredFrame(const QString& prefs, const QSize& screen);

  static constexpr int kDesignWidth = 313;
  static constexpr int kDesignHeight = 379;

  explicit WinInfoViewer(QWidget* parent = nullptr);
  ~WinInfoViewer() override;

  // Frames the window from the stored text ("": the default placement), then accepts files.
  void Init(const QString& prefs);
  // Writes the comment being edited to the item it belongs to, then shows the file's item
  // unless it is the one already shown. Nothing before Init or for none or a missing file.
  void SetInfo(const std::shared_ptr<OrvelFile>& file);
  // Refills every control from the item; closes the window when the item is gone. Failures
  // are logged ("WinInfoV") and end the refill.
  void UpdateInfo();
  // Closes the window through the manager.
  void DelInfo();
  // Its own menu command while activated: FileClose.
  const MenuHandlerTable& MenuHandlers() const override { return menuHandlers_; }
  void EnableMenuItems() override;
  // The manager's close: the window closes without handing the close back to it.
  void CloseByManager();
  // Writes what the user typed in the comment box and is not written yet (a change of letter
  // case, or typing that a change from another program replaced on disk) to the item; nothing
  // when the box holds only what the item had or what the user did not touch. Called when the
  // user leaves the box or the item, and at close.
  void ChangeComment();
  // Hands the frame text "left/top/height/width" to the manager.
  void SavePrefs();

  // Fills list from dictionary under parent (nullptr: the top level). A null dictionary
  // refills the whole list from GetPropsForListBox. Plain values first, then one bold,
  // collapsed group row per nested dictionary.
  void ListProp(const std::shared_ptr<Dictionary>& dictionary, QTreeWidget* list, QTreeWidgetItem* parent = nullptr);
  // The picture properties as a photographer reads them (PictureFacts) for the picture page's
  // list, the basic facts for the first page's,
  // null for any other list.
  std::shared_ptr<Dictionary> GetPropsForListBox(const QTreeWidget* list) const;

  // What the canvas draws: the thumbnail at the canvas's pixel size, else the item's icon at
  // three quarters of the shorter side, centred on transparent. Null without an item.
  QImage CanvasPicture() const;

  bool IsInited() const { return inited_; }
  // True once a close went through (the manager's test for a closed window).
  bool IsClosed() const { return closed_; }
  const std::filesystem::path& TargetF() const { return targetF_; }

  // The controls, for the tests and the screenshot.
  QTextEdit* EFName() const { return efName_; }
  QCheckBox* CBHideEx() const { return cbHideEx_; }
  QLabel* STAlias() const { return stAlias_; }
  QPlainTextEdit* EFComment() const { return efComment_; }
  QTabWidget* TabMain() const { return tabMain_; }
  QTreeWidget* LBPropB() const { return lbPropB_; }
  QTreeWidget* LBProp() const { return lbProp_; }
  QWidget* CanIcon() const { return canIcon_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Build();
  void LayOut();
  // Lists again what a volume that may not answer told after the window went on without it.
  void ListLateFacts();
  void FillNameField(const QString& text, bool enabled, int greyStart, int greyLength);
  // Gives the item the name; a name refused or failed is told once (leaving the field after
  // Return, or for the alert, does not try it again), and the field then shows the name the
  // item kept.
  void Rename(const QString& newName);
  // The item changed on disk: refills when what the window shows of it changed; an item
  // renamed in its folder is followed by its identity.
  void FileChanged();
  // Watches the item shown, from now on.
  void Watch();
  void NameLostFocus();
  void CommentChanged();
  // Writes the box to the item; a failure is told (JobFailures) and the box shows what the
  // item keeps.
  void WriteComment();
  // Shows the item's comment as nothing typed.
  void ShowComment(const QString& comment);
  void HideExtensionAction();
  void Expand(QTreeWidgetItem* item);

  std::filesystem::path targetF_;
  // The item as the last refill saw it.
  std::optional<FileFacts::Snapshot> shown_;
  // Its identity, for finding it again after a rename.
  InodeSearch::FileId shownId_;
  // The facts of a file on a volume that may not answer come late: the lists show them then.
  VolumeFacts::Listener lateFacts_{[this] { ListLateFacts(); }};
  bool inited_ = false;
  bool isClosing_ = false;
  bool closed_ = false;
  // The comment box is being filled, not typed in.
  bool filling_ = false;
  // The box holds what the user typed that the item does not have yet.
  bool commentTyped_ = false;
  // The user typed in the box and has not left it or the item: a comment another program sets
  // meanwhile does not replace the typing, which is written when the user leaves.
  bool commentTouched_ = false;
  // The last name tried for the item: leaving the field tries only another one.
  std::pair<std::filesystem::path, QString> tried_;

  QWidget* canIcon_ = nullptr;
  QTextEdit* efName_ = nullptr;
  QCheckBox* cbHideEx_ = nullptr;
  QLabel* stAlias_ = nullptr;
  QTabWidget* tabMain_ = nullptr;
  QTreeWidget* lbPropB_ = nullptr;
  QTreeWidget* lbProp_ = nullptr;
  QLabel* stCommentLabel_ = nullptr;
  QPlainTextEdit* efComment_ = nullptr;
  QLineEdit* efName1_ = nullptr;
  FileWatcher* watcher_ = nullptr;
  // The item the watch is on.
  std::filesystem::path watched_;
  MenuHandlerTable menuHandlers_;
};
