#include "fileinfo/WinInfoViewer.h"

#include "fileinfo/FileInfoViewerMng.h"
#include "fileinfo/PictureFacts.h"

#include "core/DateText.h"
#include "core/Dictionary.h"
#include "core/ErrMng.h"
#include "core/FileNameText.h"
#include "core/LogMng.h"
#include "core/Numbers.h"
#include "core/RbExWinMng.h"
#include "core/TextFileIO.h"
#include "core/TypeExchanger.h"
#include "fileops/FileAction.h"
#include "fileops/VolumeWrite.h"
#include "files/OrvelFile.h"
#include "files/OrvelFolderMng.h"
#include "files/SpFolders.h"
#include "messages/MC.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/FileFacts.h"
#include "osbridge/FileWatcher.h"
#include "osbridge/InodeSearch.h"
#include "osbridge/MDItem.h"
#include "osbridge/OSLib.h"
#include "osbridge/VolumeFacts.h"
#include "tasks/JobFailures.h"
#include "viewer/ViewerServices.h"
#include "widgets/MenuModel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMoveEvent>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScreen>
#include <QStringList>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <functional>
#include <utility>

namespace fs = std::filesystem;

namespace {

const QString kSender = QStringLiteral("WinInfoV");
constexpr int kMaxNameLength = 255;
const QColor kGreyExtension(128, 128, 128);
const QString kNumberMask = QStringLiteral("-#######.0#");
// The character format property of a name field's mark: the kept byte it stands for.
constexpr int kKeptByte = QTextFormat::UserProperty + 1;

// The window edges a control keeps its distance to when the window is resized.
enum Lock { kLeft = 1, kTop = 2, kRight = 4, kBottom = 8 };

QFont PixelFont(int pixels, bool bold = false, bool italic = false) {
  QFont font = QApplication::font();
  font.setPixelSize(pixels);
  font.setBold(bold);
  font.setItalic(italic);
  return font;
}

// The picture of the item: a canvas that draws what its window gives it, scaled to its size.
class IconCanvas : public QWidget {
 public:
  IconCanvas(WinInfoViewer* window, QWidget* parent) : QWidget(parent), window_(window) {
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const QImage picture = window_->CanvasPicture();
    if (picture.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), picture, picture.rect());
  }

 private:
  WinInfoViewer* window_;
};

// The name's text: the item's last path component (a trailing "/" ignored), its bytes that are
// not text kept (FileNameText::Text).
QString NameText(const fs::path& item) {
  const fs::path name = item.has_filename() ? item.filename() : item.parent_path().filename();
  return FileNameText::Text(name.native());
}

// Shows the name's text in the field, each kept byte as a mark that carries it.
void ShowName(QTextEdit& field, const QString& text) {
  const QString shown = FileNameText::Shown(text);
  field.setPlainText(shown);
  QTextCursor cursor(field.document());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text.at(i) == shown.at(i)) continue;
    cursor.setPosition(int(i));
    cursor.setPosition(int(i) + 1, QTextCursor::KeepAnchor);
    QTextCharFormat mark;
    mark.setProperty(kKeptByte, int(text.at(i).unicode()));
    cursor.mergeCharFormat(mark);
  }
}

// The name as it stands in the field, as text: each mark as the kept byte it carries, the rest
// as it is (no character turned into another, as the plain text would turn a no-break space).
QString NameIn(const QTextEdit& field) {
  QString text;
  for (QTextBlock block = field.document()->begin(); block.isValid(); block = block.next()) {
    for (auto part = block.begin(); !part.atEnd(); ++part) {
      const QTextFragment fragment = part.fragment();
      QString piece = fragment.text();
      if (const QVariant kept = fragment.charFormat().property(kKeptByte); kept.isValid())
        piece.replace(QChar::ReplacementCharacter, QChar(char16_t(kept.toInt())));
      text += piece;
    }
  }
  return text;
}

// The one-line name field: Return renames and inserts nothing; leaving the field may rename.
// Pasted text loses its line breaks, and the name never grows beyond 255 characters.
//
// A name's bytes that are not text show as U+FFFD, all alike; each such mark carries its byte in
// its character format, so the byte goes wherever its mark goes: the mark the user deletes takes
// its own byte with it, and an undo brings it back. Typed and pasted text never takes a mark's
// byte (a U+FFFD the user types is that character).
class InfoNameField : public QTextEdit {
 public:
  InfoNameField(std::function<void()> onReturn, std::function<void()> onLostFocus, QWidget* parent)
      : QTextEdit(parent), onReturn_(std::move(onReturn)), onLostFocus_(std::move(onLostFocus)) {
    setAcceptRichText(false);
    setLineWrapMode(QTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    document()->setDocumentMargin(1);
    connect(this, &QTextEdit::textChanged, this, [this] {
      if (toPlainText().size() <= kMaxNameLength) return;
      QTextCursor cursor(document());
      cursor.setPosition(kMaxNameLength);
      cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
      cursor.removeSelectedText();
    });
    // Text typed after a mark would take on its format, and with it its byte.
    connect(this, &QTextEdit::currentCharFormatChanged, this, [this](const QTextCharFormat& format) {
      if (!format.hasProperty(kKeptByte)) return;
      QTextCharFormat plain = format;
      plain.clearProperty(kKeptByte);
      setCurrentCharFormat(plain);
    });
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      onReturn_();
      return;
    }
    QTextEdit::keyPressEvent(event);
  }
  void focusOutEvent(QFocusEvent* event) override {
    QTextEdit::focusOutEvent(event);
    onLostFocus_();
  }
  void insertFromMimeData(const QMimeData* source) override {
    QString text = source->text();
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    insertPlainText(text);
  }

 private:
  std::function<void()> onReturn_;
  std::function<void()> onLostFocus_;
};

// The text a property value shows in its list.
QString ValueText(const Variant& value) {
  QString text;
  switch (value.Kind()) {
    case VarKind::Date: {
      text = DateText::ShortDateTime(value.ToDate());
      break;
    }
    case VarKind::Double:
      text = Numbers::Format(value.ToDouble(), kNumberMask);
      break;
    case VarKind::Single:
      text = Numbers::Format(double(value.ToSingle()), kNumberMask);
      break;
    case VarKind::Array: {
      QStringList items;
      for (const Variant& item : *value.ToArray()) items << ValueText(item);
      text = items.join(QStringLiteral(", "));
      break;
    }
    case VarKind::Object:
      text = QStringLiteral("(Object)");
      break;
    default:
      text = value.ToString();
  }
  return text.replace(QLatin1Char('\n'), QLatin1Char(' '));
}

void SetUpList(QTreeWidget* list) {
  list->setColumnCount(2);
  list->setHeaderHidden(true);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  list->setSortingEnabled(false);
  list->setFocusPolicy(Qt::ClickFocus);
  list->setAttribute(Qt::WA_MacShowFocusRect, false);
  list->header()->setStretchLastSection(false);
  list->header()->setSectionResizeMode(QHeaderView::Interactive);
}

}  // namespace

WinInfoViewer::Frame WinInfoViewer::RestoredFrame(const QString& prefs, const QSize& screen) {
  const QStringList fields = prefs.split(QLatin1Char('/'));
  const auto field = [&](int n) { return n <= fields.size() ? Numbers::Val(fields[n - 1]) : 0.0; };
  Frame frame;
  frame.left = Numbers::ToInt32(std::max(std::min(double(screen.width()) - 200, field(1)), 20.0));
  frame.top = Numbers::ToInt32(std::max(std::min(double(screen.height()) - 200, field(2)), 0.0));
  frame.width = Numbers::ToInt32(std::max(std::min(400.0, field(4)), 220.0));
  return frame;
}

WinInfoViewer::WinInfoViewer(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setAttribute(Qt::WA_DeleteOnClose);
  // A panel beside the browser: it never keeps the program running on its own.
  setAttribute(Qt::WA_QuitOnClose, false);
  resize(kDesignWidth, kDesignHeight);
  setMinimumSize(200, 250);
  setMaximumSize(400, 800);
  Build();
  menuHandlers_.Add(QStringLiteral("FileClose"), [this] {
    DelInfo();
    return true;
  });
}

void WinInfoViewer::EnableMenuItems() {
  if (QAction* close = MenuModel::Shared().Item(QStringLiteral("FileClose"))) close->setEnabled(true);
}

WinInfoViewer::~WinInfoViewer() = default;

void WinInfoViewer::Build() {
  // Watched by its bytes: a name that is not valid UTF-8 is followed too.
  watcher_ = new FileWatcher([this](const fs::path&) { FileChanged(); }, this);

  canIcon_ = new IconCanvas(this, this);
  canIcon_->setObjectName(QStringLiteral("CanIcon"));

  efName1_ = new QLineEdit(this);
  efName1_->setObjectName(QStringLiteral("EFName1"));
  efName1_->setMaxLength(kMaxNameLength);
  efName1_->setFont(PixelFont(12));
  connect(efName1_, &QLineEdit::returnPressed, this, [this] { Rename(efName1_->text()); });

  cbHideEx_ = new QCheckBox(MC::HideExtension(), this);
  cbHideEx_->setObjectName(QStringLiteral("CBHideEx"));
  cbHideEx_->setFont(PixelFont(12));
  connect(cbHideEx_, &QCheckBox::toggled, this, [this] { HideExtensionAction(); });

  stAlias_ = new QLabel(MC::AliasInfo(), this);
  stAlias_->setObjectName(QStringLiteral("STAlias"));
  stAlias_->setTextFormat(Qt::PlainText);
  stAlias_->setFont(PixelFont(11, true, true));
  stAlias_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QPalette grey = stAlias_->palette();
  grey.setColor(QPalette::WindowText, QColor(102, 102, 102));
  stAlias_->setPalette(grey);
  stAlias_->hide();

  efComment_ = new QPlainTextEdit(this);
  efComment_->setObjectName(QStringLiteral("EFComment"));
  efComment_->setFont(PixelFont(12));
  efComment_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  connect(efComment_, &QPlainTextEdit::textChanged, this, [this] { CommentChanged(); });
  efComment_->installEventFilter(this);

  tabMain_ = new QTabWidget(this);
  tabMain_->setObjectName(QStringLiteral("TabMain"));
  lbPropB_ = new QTreeWidget();
  lbPropB_->setObjectName(QStringLiteral("LBPropB"));
  lbProp_ = new QTreeWidget();
  lbProp_->setObjectName(QStringLiteral("LBProp"));
  for (auto [list, title] : {std::pair{lbPropB_, MC::BasicInfo()}, std::pair{lbProp_, MC::ImgInfo()}}) {
    SetUpList(list);
    list->viewport()->installEventFilter(this);
    auto* page = new QWidget();
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(8, 6, 8, 8);
    layout->addWidget(list);
    tabMain_->addTab(page, title);
    connect(list, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { Expand(item); });
    // Collapsing drops the group's rows: each opening lists them anew.
    connect(list, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem* item) { qDeleteAll(item->takeChildren()); });
  }
  lbProp_->setRootIsDecorated(true);
  lbPropB_->setRootIsDecorated(false);
  tabMain_->setCurrentIndex(0);

  efName_ = new InfoNameField([this] { Rename(NameIn(*efName_)); }, [this] { NameLostFocus(); }, this);
  efName_->setObjectName(QStringLiteral("EFName"));

  stCommentLabel_ = new QLabel(MC::Comment_c(), this);
  stCommentLabel_->setObjectName(QStringLiteral("STCommentLabel"));
  stCommentLabel_->setFont(PixelFont(12));
  stCommentLabel_->setEnabled(false);

  setTabOrder(efName1_, cbHideEx_);
  setTabOrder(cbHideEx_, efComment_);
  setTabOrder(efComment_, tabMain_);
  setTabOrder(tabMain_, efName_);
  LayOut();
}

void WinInfoViewer::LayOut() {
  struct Place {
    QWidget* widget;
    QRect design;
    int locks;
  };
  const Place places[] = {
      {canIcon_, {7, 7, 64, 64}, 0},
      {efName_, {83, 27, 224, 21}, kLeft | kTop | kRight},
      {cbHideEx_, {81, 52, 127, 20}, kLeft | kTop},
      {stAlias_, {155, 7, 152, 15}, kRight},
      {tabMain_, {0, 83, 313, 210}, kLeft | kTop | kRight | kBottom},
      {stCommentLabel_, {7, 296, 152, 15}, kLeft | kBottom},
      {efComment_, {7, 315, 300, 57}, kLeft | kRight | kBottom},
      {efName1_, {110, -44, 197, 21}, kLeft | kRight},
  };
  const int dw = width() - kDesignWidth, dh = height() - kDesignHeight;
  for (const Place& place : places) {
    QRect r = place.design;
    if (place.locks & kRight) {
      if (place.locks & kLeft)
        r.setWidth(r.width() + dw);
      else
        r.translate(dw, 0);
    }
    if (place.locks & kBottom) {
      if (place.locks & kTop)
        r.setHeight(r.height() + dh);
      else
        r.translate(0, dh);
    }
    place.widget->setGeometry(r);
  }
}

void WinInfoViewer::Init(const QString& prefs) {
  if (!prefs.isEmpty()) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const Frame frame = RestoredFrame(prefs, screen ? screen->size() : QSize());
    setGeometry(frame.left, frame.top, frame.width, kDesignHeight);
  }
  inited_ = true;
  LogMng::AddToLog(kSender, QStringLiteral("初期化が完了しました"));
}

void WinInfoViewer::SetInfo(const std::shared_ptr<OrvelFile>& file) {
  ChangeComment();
  if (!inited_ || !file || !file->Exists()) return;
  const fs::path item = file->FolderItem();
  if (item == targetF_) return;
  targetF_ = item;
  efComment_->setReadOnly(false);
  UpdateInfo();
}

void WinInfoViewer::ListLateFacts() {
  if (!inited_ || targetF_.empty() || !VolumeFacts::MayNotAnswer(targetF_)) return;
  ListProp(nullptr, lbPropB_);
  ListProp(nullptr, lbProp_);
  canIcon_->update();
}

void WinInfoViewer::UpdateInfo() {
  if (!inited_) return;
  if (!BasicFileInfo::IsFolderItemExist(targetF_)) {
    DelInfo();
    return;
  }
  shown_ = FileFacts::Look(targetF_);
  // The identity of the look just made: a file on a volume that may not answer is not asked again.
  shownId_ = shown_ ? InodeSearch::FileId{uint64_t(makedev(uint32_t(shown_->device >> 32), uint32_t(shown_->device))),
                                          uint64_t(shown_->inode)}
                    : InodeSearch::FileId{};
  Watch();
  try {
    // The Trash by its name, not by the name of the folder that holds its items ("files").
    const QString shown = OrvelFolderMng::IsTrash(targetF_) ? MC::Trash() : FileFacts::DisplayName(targetF_);
    setWindowTitle(MC::FillMsg(MC::InfoOf(), shown));
    // The name to edit shows each byte that is not text as a mark of its own, which keeps
    // that byte (InfoNameField).
    const QString name = NameText(targetF_);
    const QString ext = BasicFileInfo::FInfo_GetNameExtension(name);
    const QString body = BasicFileInfo::FInfo_GetNameBody(name);
    const QString decoded = FileFacts::Name(targetF_);
    const bool plainName = decoded.compare(shown, Qt::CaseInsensitive) == 0 ||
                           BasicFileInfo::FInfo_GetNameBody(decoded).compare(shown, Qt::CaseInsensitive) == 0;
    const bool hidden = BasicFileInfo::FInfo_IsExtensionHidden(targetF_);
    const bool grey = !ext.isEmpty() && hidden;
    // A name the program or the desktop relies on is shown but cannot be edited.
    const bool editable = plainName && !SpFolders::IsReserved(targetF_);
    FillNameField(plainName ? name : shown, editable, grey ? int(body.size()) : -1, int(ext.size()) + 1);
    efName_->setToolTip(plainName && FileNameText::HasKeptBytes(FileNameText::Text(targetF_.filename().native()))
                            ? MC::Msg_FileName_HasBytes()
                            : QString());
    cbHideEx_->setChecked(hidden);
    cbHideEx_->setEnabled(true);
    stAlias_->setVisible(FileFacts::IsAlias(targetF_) || ext.compare(QStringLiteral("alias"), Qt::CaseInsensitive) == 0);
    if (!commentTyped_ && !commentTouched_) ShowComment(BasicFileInfo::FInfo_GetFileComment(targetF_));
    ListProp(nullptr, lbPropB_);
    ListProp(nullptr, lbProp_);
    canIcon_->update();
  } catch (...) {
    ErrMng::LogError(kSender, QStringLiteral("WinInfoViewer:Update: ") + ErrMng::ExceptionText(std::current_exception()));
  }
}

void WinInfoViewer::FillNameField(const QString& text, bool enabled, int greyStart, int greyLength) {
  // The grey of an earlier name must not carry over into this one.
  efName_->clear();
  efName_->setCurrentCharFormat(QTextCharFormat());
  ShowName(*efName_, text);
  efName_->setEnabled(enabled);
  if (greyStart < 0) return;
  QTextCursor cursor(efName_->document());
  cursor.setPosition(greyStart);
  cursor.setPosition(std::min<int>(greyStart + greyLength, int(text.size())), QTextCursor::KeepAnchor);
  QTextCharFormat format;
  format.setForeground(kGreyExtension);
  cursor.mergeCharFormat(format);
  efName_->setTextCursor(cursor);
}

void WinInfoViewer::DelInfo() { close(); }

void WinInfoViewer::CloseByManager() {
  isClosing_ = true;
  close();
}

void WinInfoViewer::ChangeComment() {
  // What the user typed wins over a change another program made meanwhile.
  if (commentTyped_ || (commentTouched_ && BasicFileInfo::IsFolderItemExist(targetF_) &&
                        BasicFileInfo::FInfo_GetFileComment(targetF_) != efComment_->toPlainText()))
    WriteComment();
  commentTouched_ = false;
}

void WinInfoViewer::WriteComment() {
  commentTyped_ = false;
  // An item its volume has not answered for yet is written too: the write finds out.
  if (FileFacts::IsMissing(targetF_)) return;
  const fs::path target = targetF_;
  const QString comment = efComment_->toPlainText();
  const QPointer<WinInfoViewer> window(this);
  VolumeWrite::Run<int>(
      MC::Comment(), target, [target, comment] { return BasicFileInfo::FInfo_SetFileComment(target, comment); },
      [window, target](int err) {
        if (err == 0) return;
        // Told once: the box shows what the file keeps and takes no more typing for this item.
        if (window && window->targetF_ == target) {
          window->efComment_->setReadOnly(true);
          window->ShowComment(BasicFileInfo::FInfo_GetFileComment(target));
        }
        // Told while the user types: a key typed on must not close the alert unseen.
        JobFailures::Tell(MC::Comment(), {TaskOutcome::SystemError(err, TextFileIO::PathText(target))}, true);
      });
}

void WinInfoViewer::ShowComment(const QString& comment) {
  commentTyped_ = false;
  commentTouched_ = false;
  if (efComment_->toPlainText() == comment) return;
  filling_ = true;
  efComment_->setPlainText(comment);
  filling_ = false;
}

void WinInfoViewer::SavePrefs() {
  if (!inited_) return;
  const QRect frame = geometry();
  FileInfoViewerMng::FInfoViewer_SavePrefs(QStringLiteral("%1/%2/%3/%4")
                                               .arg(frame.left())
                                               .arg(frame.top())
                                               .arg(frame.height())
                                               .arg(frame.width()));
}

void WinInfoViewer::Rename(const QString& newName) {
  if (targetF_.empty()) return;
  // The item is followed by its identity: after the rename the window stays on it.
  // Asked as the main thread asks a volume that may not answer: unknown, it is not followed.
  const std::optional<struct statx> before = VolumeFacts::Statx(targetF_, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_INO);
  // Set before the call: an alert it shows takes the focus from the field.
  tried_ = {targetF_, newName};
  FileAction::SetFileNameWithUI(targetF_, newName);
  if (!before) return;
  if (FileFacts::Exists(targetF_)) {
    // Refused (told by the rename) or no change: the field shows the name the item still has,
    // as the title does, not the one typed.
    UpdateInfo();
    return;
  }
  const fs::path renamed = InodeSearch::FindInFolder(
      targetF_.parent_path(), {uint64_t(makedev(before->stx_dev_major, before->stx_dev_minor)), uint64_t(before->stx_ino)});
  if (renamed.empty()) return;
  const fs::path from = std::exchange(targetF_, renamed);
  UpdateInfo();
  PictureWindowsService::Get()->FileRenamed(from, targetF_);
}

void WinInfoViewer::FileChanged() {
  if (!inited_ || closed_ || targetF_.empty()) return;
  const std::optional<FileFacts::Snapshot> now = FileFacts::Look(targetF_);
  if (now && shown_ && now->inode == shown_->inode && now->size == shown_->size &&
      now->modification == shown_->modification) {
    // A comment or other attribute written, here or by another program: the box shows the
    // comment unless the user is typing in it. A watch that ended with the event is taken up
    // again.
    if (!commentTyped_ && !commentTouched_) ShowComment(BasicFileInfo::FInfo_GetFileComment(targetF_));
    Watch();
    return;
  }
  if (!now && shown_) {
    const fs::path renamed = InodeSearch::FindInFolder(targetF_.parent_path(), shownId_);
    if (!renamed.empty()) {
      const fs::path from = std::exchange(targetF_, renamed);
      PictureWindowsService::Get()->FileRenamed(from, targetF_);
    }
  }
  UpdateInfo();
}

void WinInfoViewer::Watch() {
  if (watched_ == targetF_ && watcher_->Watches(targetF_)) return;
  watcher_->Remove(watched_);
  watched_ = targetF_;
  if (!targetF_.empty()) watcher_->Add(targetF_);
}

void WinInfoViewer::NameLostFocus() {
  if (!efName_->isEnabled() || targetF_.empty()) return;
  const QString text = NameIn(*efName_);
  if (tried_ == std::pair(targetF_, text)) return;
  if (text.compare(NameText(targetF_), Qt::CaseInsensitive) != 0) Rename(text);
}

void WinInfoViewer::CommentChanged() {
  if (filling_ || targetF_.empty()) return;
  commentTyped_ = true;
  commentTouched_ = true;
  // A change of letter case only waits for ChangeComment.
  if (BasicFileInfo::FInfo_GetFileComment(targetF_).compare(efComment_->toPlainText(), Qt::CaseInsensitive) != 0)
    WriteComment();
}

void WinInfoViewer::HideExtensionAction() {
  if (targetF_.empty()) return;
  const bool box = cbHideEx_->isChecked();
  if (box == BasicFileInfo::FInfo_IsExtensionHidden(targetF_)) return;
  BasicFileInfo::FInfo_SetExtensionHidden(targetF_, box);
  UpdateInfo();
}

void WinInfoViewer::ListProp(const std::shared_ptr<Dictionary>& dictionary, QTreeWidget* list, QTreeWidgetItem* parent) {
  std::shared_ptr<Dictionary> entries = dictionary;
  if (!entries) {
    entries = GetPropsForListBox(list);
    list->clear();
    if (!entries) return;
  }
  const auto addRow = [&](const QStringList& texts) {
    auto* row = new QTreeWidgetItem(texts);
    if (parent)
      parent->addChild(row);
    else
      list->addTopLevelItem(row);
    return row;
  };
  for (int64_t i = 0; i < entries->Count(); ++i) {
    const Variant& value = entries->ValueRef(i);
    if (value.ToDictionary()) continue;
    addRow({entries->KeyRef(i).ToString(), ValueText(value)});
  }
  for (int64_t i = 0; i < entries->Count(); ++i) {
    const std::shared_ptr<Dictionary> group = entries->ValueRef(i).ToDictionary();
    if (!group) continue;
    const QString key = entries->KeyRef(i).ToString();
    QTreeWidgetItem* row = addRow({MC::FillMsg(MC::InfoOf(), key.mid(1, key.size() - 2)), QString()});
    QFont bold = row->font(0);
    bold.setBold(true);
    row->setFont(0, bold);
    row->setData(0, Qt::UserRole, QVariant::fromValue(group));
    row->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  }
}

std::shared_ptr<Dictionary> WinInfoViewer::GetPropsForListBox(const QTreeWidget* list) const {
  if (list == lbProp_) return PictureFacts::Readable(OSLib::GetImageSourceCopyProperties(targetF_, true));
  if (list != lbPropB_) return nullptr;
  const QStringList names{QStringLiteral("kMDItemKind"), QStringLiteral("kMDItemFSSize"),
                          QStringLiteral("kMDItemFSCreationDate"), QStringLiteral("kMDItemFSContentChangeDate"),
                          QStringLiteral("kMDItemLastUsedDate")};
  const std::shared_ptr<Dictionary> facts = OSLib::GetFileMetaDataProps(targetF_, names, false);
  const QString size = QStringLiteral("kMDItemFSSize");
  if (facts->HasKey(size))
    facts->SetValue(size, TypeExchanger::TCast_MakeSizeStr(Numbers::ToInt64(facts->Value(size).ToDouble())));
  auto titled = Dictionary::Create();
  for (const QString& name : names) {
    if (!facts->HasKey(name)) continue;
    const QString title = OSLib::MDSchema::CopyDisplayNameForAttribute(name);
    titled->SetValue(title.isEmpty() ? name : title, facts->Value(name));
  }
  return titled;
}

void WinInfoViewer::Expand(QTreeWidgetItem* item) {
  const auto group = item->data(0, Qt::UserRole).value<std::shared_ptr<Dictionary>>();
  if (group) ListProp(group, item->treeWidget(), item);
}

QImage WinInfoViewer::CanvasPicture() const {
  if (targetF_.empty()) return {};
  // A fresh file object: the thumbnail is made for this paint and not kept.
  const std::shared_ptr<OrvelFile> file = MakeFile<OrvelFile>(targetF_);
  const qreal scale = canIcon_->devicePixelRatioF();
  const int w = int(canIcon_->width() * scale), h = int(canIcon_->height() * scale);
  if (w <= 0 || h <= 0) return {};
  QImage picture = file->Preview(w, h, true);
  if (!picture.isNull()) return picture;
  picture = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  const int size = int(std::min(w, h) * 0.75);
  const QImage icon = file->Icon(size, true);
  QPainter(&picture).drawImage(QRect(int((w - size) * 0.5), int((h - size) * 0.5), size, size), icon);
  return picture;
}

void WinInfoViewer::closeEvent(QCloseEvent* event) {
  if (!RbExWinMng::IsAppQuitting() && !isClosing_) {
    // The user's close box or the window's own close: the manager closes it, so that the
    // stored visibility follows. Its nested close of this window is the one under way.
    isClosing_ = true;
    FileInfoViewerMng::FInfoViewer_SetVisible(false);
  }
  ChangeComment();
  SavePrefs();
  closed_ = true;
  event->accept();
}

void WinInfoViewer::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  SavePrefs();
}

void WinInfoViewer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOut();
  SavePrefs();
}

bool WinInfoViewer::eventFilter(QObject* watched, QEvent* event) {
  // The user leaves the box: what was typed is written, and later changes from elsewhere show.
  if (watched == efComment_ && event->type() == QEvent::FocusOut &&
      static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
    ChangeComment();
  if (event->type() == QEvent::Resize) {
    // The two columns share the list's width 40 : 60.
    for (QTreeWidget* list : {lbPropB_, lbProp_}) {
      if (watched != list->viewport()) continue;
      const int width = list->viewport()->width();
      list->setColumnWidth(0, width * 2 / 5);
      list->setColumnWidth(1, width - width * 2 / 5);
    }
  }
  return QWidget::eventFilter(watched, event);
}
