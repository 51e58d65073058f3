#include "fileops/WinFileNameEdit.h"

#include "core/ErrMng.h"
#include "core/FileNameText.h"
#include "core/ModMessage.h"
#include "core/StringUtil.h"
#include "fileops/FileAction.h"
#include "fileops/OrvelFileView.h"
#include "files/FileTypeMng.h"
#include "files/OrvelFile.h"
#include "messages/MC.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/FileFacts.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

namespace {

// The sheet's size in points; it stretches in width only.
constexpr int kSheetWidth = 360;
constexpr int kSheetMaxWidth = 1000;
constexpr int kSheetHeight = 117;
// What the stretching controls leave free at the right, and the buttons' distance from it.
constexpr int kRightMargin = 26;
constexpr int kOKFromRight = 95;
constexpr int kCancelFromRight = 187;

}  // namespace

WinFileNameEdit::WinFileNameEdit(QWidget* parent) : QDialog(parent) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(MC::Name());
  setMinimumSize(kSheetWidth, kSheetHeight);
  setMaximumSize(kSheetMaxWidth, kSheetHeight);
  resize(kSheetWidth, kSheetHeight);
  QFont font = QApplication::font();
  font.setPixelSize(12);
  setFont(font);

  Canvas1 = new QLabel(this);
  Canvas1->setObjectName(QStringLiteral("Canvas1"));
  Canvas1->setGeometry(8, 14, 92, 86);
  Canvas1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Canvas1->setFocusPolicy(Qt::NoFocus);
  STHead = new QLabel(this);
  STHead->setObjectName(QStringLiteral("STHead"));
  STHead->setTextFormat(Qt::PlainText);  // holds the item's name
  EFName = new QLineEdit(this);
  EFName->setObjectName(QStringLiteral("EFName"));
  PBOK = new QPushButton(MC::OK(), this);
  PBOK->setObjectName(QStringLiteral("PBOK"));
  PushButton2 = new QPushButton(MC::Cancel(), this);
  PushButton2->setObjectName(QStringLiteral("PushButton2"));
  // Return always means OK, whichever button has the focus; Escape reaches reject().
  PBOK->setAutoDefault(false);
  PushButton2->setAutoDefault(false);
  PBOK->setDefault(true);
  setTabOrder(EFName, PBOK);
  setTabOrder(PBOK, PushButton2);
  EFName->setFocus();

  connect(EFName, &QLineEdit::textEdited, this, [this](const QString& shown) { NameEdited(shown); });
  connect(PBOK, &QPushButton::clicked, this, [this] { ErrMng::Guarded([this] { PBOK_Action(); }); });
  connect(PushButton2, &QPushButton::clicked, this, [this] { ErrMng::Guarded([this] { PushButton2_Action(); }); });
}

void WinFileNameEdit::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  const int w = width();
  STHead->setGeometry(112, 14, w - 112 - kRightMargin, 20);
  EFName->setGeometry(112, 43, w - 112 - kRightMargin, 22);
  PBOK->setGeometry(w - kOKFromRight, 80, 69, 20);
  PushButton2->setGeometry(w - kCancelFromRight, 80, 80, 20);
}

void WinFileNameEdit::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  activateWindow();
  EFName->setFocus(Qt::ActiveWindowFocusReason);
}

void WinFileNameEdit::done(int result) {
  of_.reset();
  QDialog::done(result);
}

void WinFileNameEdit::SetFile(QWidget* parent, const std::shared_ptr<OrvelFile>& item, const QString& head) {
  if (parent == nullptr || !item || !item->Exists()) {
    close();  // never shown: this only lets it go
    return;
  }
  if (parentWidget() != parent) setParent(parent, windowFlags());
  open();  // window-modal on parent; returns at once
  of_ = item;
  const OrvelFile::Path f = item->FolderItem();
  STHead->setText(MC::FillMsg(MC::NewNameOf(), item->DisplayName()));
  // The full name, extension included, with only its body selected.
  // Each byte that is not text shows as U+FFFD, one for one, and stays with its mark.
  nameText_ = FileNameText::Text(f.filename().native());
  const QString name = FileNameText::Shown(nameText_);
  seen_ = {{name, nameText_}};
  EFName->setText(name);
  EFName->setToolTip(FileNameText::HasKeptBytes(nameText_) ? MC::Msg_FileName_HasBytes() : QString());
  EFName->setSelection(0, static_cast<int>(BasicFileInfo::FInfo_GetNameBody(name).size()));
  if (!head.isEmpty()) STHead->setText(head);
  item->SetSelect(true);
  previewImg_ = OrvelFileView::GetImgView(OrvelFileViewSettings(Canvas1->width(), Canvas1->height(), 0), item, true);
  Canvas1->setPixmap(previewImg_.isNull() ? QPixmap() : QPixmap::fromImage(previewImg_));
}

bool WinFileNameEdit::CheckExtension(bool ask) {
  if (!of_ || !of_->Exists()) return false;
  const OrvelFile::Path f = of_->FolderItem();
  const QString currentType = FileTypeMng::GetImgFileMacType(f);
  const QString newExtension = BasicFileInfo::FInfo_GetNameExtension(EFName->text());
  // jpg and jpeg name the same picture type.
  if (!currentType.isEmpty() && currentType == FileTypeMng::GetImgMacTypeForExtension(newExtension)) return false;
  const QString oldExtension = FileTypeMng::GetFileExtension(f);
  if (StringUtil::Equals(oldExtension, newExtension)) return false;
  const QString newType = FileTypeMng::GetImgMacTypeForExtension(newExtension);

  const QString typeDetail = newType.isEmpty()
                                 ? MC::Msg_FileName_NoTypeInfo()
                                 : MC::FillMsg(MC::Msg_FileName_TypeMissMatchUnknownImg(), newType, currentType);
  QString head;
  QString detail = typeDetail;
  if (newExtension.isEmpty()) {
    head = MC::FillMsg(MC::Msg_FileName_DelExtension(), oldExtension);
    detail = MC::Msg_FileName_NoTypeInfo();
  } else if (oldExtension.isEmpty()) {
    head = MC::FillMsg(MC::Msg_FileName_AddExtension(), newExtension);
  } else {
    head = MC::FillMsg(MC::Msg_FileName_ChangeExtension(), oldExtension, newExtension);
  }
  if (!ask) return true;
  return !ModMessage::Msg_ConfirmDestructive(head, detail, MC::Change(), MC::Cancel(), 2);
}

void WinFileNameEdit::NameEdited(const QString& shown) {
  if (const auto before = seen_.constFind(shown); before != seen_.constEnd())
    nameText_ = *before;
  else
    nameText_ = FileNameText::Edited(nameText_, shown, EFName->cursorPosition());
  seen_.insert(shown, nameText_);
}

QString WinFileNameEdit::NameText() const {
  const QString shown = EFName->text();
  // Set otherwise than by an edit of the user's: what was left at its start and end keeps its bytes.
  return FileNameText::Shown(nameText_) == shown ? nameText_ : FileNameText::Edited(nameText_, shown);
}

void WinFileNameEdit::PBOK_Action() {
  const OrvelFile::Path f = of_ ? of_->FolderItem() : OrvelFile::Path();
  const QString text = NameText();
  if (f.empty() || text == FileNameText::Text(f.filename().native())) {
    accept();
    return;
  }
  if (!BasicFileInfo::IsFolderItemExist(f)) {
    accept();  // gone meanwhile: nothing to rename
    return;
  }
  // A name no item may have is refused before any question about its extension.
  if (FileAction::ShowNameRefusal(EFName->text())) return;
  if (CheckExtension(true)) return;
  if (FileAction::SetFileNameWithUI(f, text) == 0) accept();
}

void WinFileNameEdit::PushButton2_Action() { reject(); }
