#pragma once
// The developer window "Alias": two columns that each pick a file, make a stored reference to
// it, show the reference's bytes and resolve it again, with the picked item's icon above and the
// resolved item's icon below. The left column goes through AliasMng's entry points; the right
// one makes the same alias record step by step (the item's URL and its device and inode) and
// resolves it with AliasMng's record resolver. Resolve always uses the bytes Create made, never
// the text areas; a failed resolution says "fail to resolve alias." and keeps the lower icon.
// State lives in the four properties below and goes with the window.
//
// Main thread only.
#include "sandbox/SandboxWindow.h"

#include <QByteArray>

#include <filesystem>

class SandboxCanvas;

class WinDebugSandBox_Alias : public SandboxWindow {
  Q_OBJECT
 public:
  WinDebugSandBox_Alias();

  static WinDebugSandBox_Alias* Instance() { return SandboxInstance<WinDebugSandBox_Alias>(); }

  // Left column: Select, Create Alias, Resolve Alias.
  void PushButton1_Action();
  void PushButton2_Action();
  void PushButton3_Action();
  // Right column, the same steps.
  void PushButton4_Action();
  void PushButton5_Action();
  void PushButton6_Action();

  const std::filesystem::path& TargetFolderItem() const { return targetFolderItem_; }
  const QByteArray& AR() const { return ar_; }
  const std::filesystem::path& TargetFolderItemBm() const { return targetFolderItemBm_; }
  const QByteArray& BM() const { return bm_; }

 private:
  // Asks for a file; on a choice shows its icon in canvas and stores it in target.
  void SelectInto(const QString& canvas, std::filesystem::path& target);
  // The item's icon at the canvas's size in device pixels, as the canvas's backdrop.
  void ShowIcon(const QString& canvas, const std::filesystem::path& item);
  // Shows the resolved item's icon in canvas, or the failure message for none.
  void ShowResolved(const QString& canvas, const std::filesystem::path& item);

  std::filesystem::path targetFolderItem_;
  QByteArray ar_;
  std::filesystem::path targetFolderItemBm_;
  QByteArray bm_;
};
