/*
 * Tries out two kinds of file reference side by side. In each column the user selects an item,
 * makes a record of it and resolves that record, and the icon of the item found appears in the
 * lower canvas. The left column uses AliasMng for both steps; the right one builds its record with
 * BookmarkRecord and resolves it through ResolveAliasWithCFURLBookmark. Each column keeps its own
 * target and record between presses, and a press whose input is still empty does nothing.
 */
#include "sandbox/WinDebugSandBox_Alias.h"

#include "core/DialogService.h"
#include "core/Numbers.h"
#include "files/OrvelFile.h"
#include "messages/MC.h"
#include "osbridge/AliasMng.h"
#include "osbridge/AliasRecord.h"
#include "osbridge/FileFacts.h"
#include "sandbox/SandboxCanvas.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The record the right column makes by hand: the item's URL and its identity, formatted as
// AliasMng would store them. Empty when any step fails.
QByteArray BookmarkRecord(const fs::path& item) {
  const QString url = FileFacts::URLPath(item);
  if (url.isEmpty()) return {};
  struct stat st {};
  // lstat does not follow a symbolic link, so for a link the device and inode are those of the
  // link itself and not of what it points to.
  if (lstat(item.c_str(), &st) != 0) return {};
  const QByteArray record = AliasRecord::Format(url, st.st_dev, st.st_ino);
  // A record over the size limit counts as a failure too, and the caller gets the same empty
  // result.
  if (record.size() > AliasRecord::kMaxBytes) return {};
  return record;
}

}  // namespace

WinDebugSandBox_Alias::WinDebugSandBox_Alias()
    : SandboxWindow({QStringLiteral("Alias"), QSize(600, 432), QSize(64, 64), QSize(32000, 32000), true}) {
  // The window can be resized, but the controls have left and top locks only, so they keep their
  // place and size as it grows.
  AddControls({
      {SandboxControlKind::Canvas, "CaIcon1", QRect(20, 46, 100, 100)},
      {SandboxControlKind::PushButton, "PushButton1", QRect(132, 46, 80, 20), "Select"},
      {SandboxControlKind::TextArea, "TAAliasRecord", QRect(20, 193, 261, 100)},
      {SandboxControlKind::PushButton, "PushButton2", QRect(20, 161, 100, 20), "Create Alias"},
      {SandboxControlKind::PushButton, "PushButton3", QRect(132, 312, 107, 20), "Resolve Alias"},
      {SandboxControlKind::Canvas, "CaIcon2", QRect(20, 312, 100, 100)},
      {SandboxControlKind::Canvas, "CaIconBm1", QRect(303, 46, 100, 100)},
      {SandboxControlKind::PushButton, "PushButton4", QRect(415, 46, 80, 20), "Select"},
      {SandboxControlKind::TextArea, "TABookmark", QRect(303, 193, 261, 100)},
      {SandboxControlKind::PushButton, "PushButton5", QRect(303, 161, 100, 20), "Create Alias"},
      {SandboxControlKind::PushButton, "PushButton6", QRect(415, 312, 107, 20), "Resolve Alias"},
      {SandboxControlKind::Canvas, "CaIconBm2", QRect(303, 312, 100, 100)},
      {SandboxControlKind::Label, "Label1", QRect(20, 14, 100, 20), "Alias", ControlAnchors::Left | ControlAnchors::Top,
       true},
      {SandboxControlKind::Label, "Label2", QRect(303, 14, 139, 20), "Bookmark(CFURL)",
       ControlAnchors::Left | ControlAnchors::Top, true},
  });
  On(Control<QPushButton>("PushButton1"), &QPushButton::clicked, [this] { PushButton1_Action(); });
  On(Control<QPushButton>("PushButton2"), &QPushButton::clicked, [this] { PushButton2_Action(); });
  On(Control<QPushButton>("PushButton3"), &QPushButton::clicked, [this] { PushButton3_Action(); });
  On(Control<QPushButton>("PushButton4"), &QPushButton::clicked, [this] { PushButton4_Action(); });
  On(Control<QPushButton>("PushButton5"), &QPushButton::clicked, [this] { PushButton5_Action(); });
  On(Control<QPushButton>("PushButton6"), &QPushButton::clicked, [this] { PushButton6_Action(); });
}

void WinDebugSandBox_Alias::PushButton1_Action() { SelectInto(QStringLiteral("CaIcon1"), targetFolderItem_); }

void WinDebugSandBox_Alias::PushButton2_Action() {
  if (targetFolderItem_.empty()) return;
  ar_ = AliasMng::CreateAlias(targetFolderItem_);
  // The text area only displays the record. Text edited there is not read back; resolving works on
  // ar_.
  Control<QPlainTextEdit>("TAAliasRecord")->setPlainText(QString::fromLatin1(ar_));
}

void WinDebugSandBox_Alias::PushButton3_Action() {
  // ar_ is the record made last. Selecting another item does not change it, so until Create Alias
  // is pressed again the earlier item is resolved.
  if (ar_.isEmpty()) return;
  ShowResolved(QStringLiteral("CaIcon2"), AliasMng::ResolveAlias(ar_, false));
}

void WinDebugSandBox_Alias::PushButton4_Action() {
  SelectInto(QStringLiteral("CaIconBm1"), targetFolderItemBm_);
}

void WinDebugSandBox_Alias::PushButton5_Action() {
  if (targetFolderItemBm_.empty()) return;
  bm_ = BookmarkRecord(targetFolderItemBm_);
  // When BookmarkRecord fails, bm_ is empty: the text area is cleared and Resolve Alias then does
  // nothing.
  Control<QPlainTextEdit>("TABookmark")->setPlainText(QString::fromLatin1(bm_));
}

void WinDebugSandBox_Alias::PushButton6_Action() {
  if (bm_.isEmpty()) return;
  ShowResolved(QStringLiteral("CaIconBm2"), AliasMng::ResolveAliasWithCFURLBookmark(bm_));
}

// Serves both columns; target is the column's own member, passed by reference. A cancelled dialog
// leaves icon and target as they were. The target is set last, so if ShowIcon throws, the earlier
// one is kept.
void WinDebugSandBox_Alias::SelectInto(const QString& canvas, fs::path& target) {
  const fs::path chosen = DialogService::Current()->AskOpenFile({}, this);
  if (chosen.empty()) return;
  ShowIcon(canvas, chosen);
  target = chosen;
}

void WinDebugSandBox_Alias::ShowIcon(const QString& canvas, const fs::path& item) {
  auto* target = Control<SandboxCanvas>(canvas);
  const qreal ratio = devicePixelRatioF();
  // The icon is asked for in device pixels and then marked with the ratio, so it stays sharp and
  // still fits: a canvas 100 wide at ratio 2 asks for 200 pixels, which are drawn 100 wide.
  QImage icon = MakeFile<OrvelFile>(item)->Icon(Numbers::ToInt32(target->width() * ratio), true);
  icon.setDevicePixelRatio(ratio);
  target->SetBackdrop(icon);
}

// An empty path means that the record could not be resolved. The canvas then keeps the icon of the
// previous attempt.
void WinDebugSandBox_Alias::ShowResolved(const QString& canvas, const fs::path& item) {
  if (item.empty()) {
    ShowSandboxMessage(QStringLiteral("fail to resolve alias."));
    return;
  }
  ShowIcon(canvas, item);
}
