/*
 * Shows the home folder's cell picture and lets a dropped folder replace it. The enter, move and
 * drop events all go through AnswerDrag, which finds the first folder and sets the event's answer,
 * so a drop is judged by the same rule as the drag before it. Only dropEvent stores the folder;
 * the repaint it asks for reads the home back from FolderViewerMng.
 */
#include "prefs/HomeFolderWell.h"
#include "core/DropChoice.h"

#include "fileops/OrvelFileView.h"
#include "files/OrvelFolder.h"
#include "files/OrvelFolderMng.h"
#include "osbridge/FileFacts.h"
#include "osbridge/FileUrlList.h"
#include "viewer/FolderViewerMng.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

HomeFolderWell::HomeFolderWell(QWidget* parent) : QWidget(parent) { setAcceptDrops(true); }

std::optional<std::filesystem::path> HomeFolderWell::FirstFolder(const QMimeData* data) {
  for (const std::filesystem::path& item : FileUrlList::Files(data)) {
    if (FileFacts::IsFolder(item)) return item;
  }
  return std::nullopt;
}

// The well takes the folder's name: the folder stays where it is (a link or a copy).
std::optional<std::filesystem::path> HomeFolderWell::AnswerDrag(QDropEvent& event) {
  std::optional<std::filesystem::path> folder = FirstFolder(event.mimeData());
  if (!folder) {
    event.ignore();
    return std::nullopt;
  }
  // No folder is returned when the drag is refused here, so dropEvent leaves the home alone
  // although a folder was carried.
  if (!DropChoice::Answer(event, DropChoice::ForReading(event.possibleActions()))) return std::nullopt;
  return folder;
}

void HomeFolderWell::dragEnterEvent(QDragEnterEvent* event) { AnswerDrag(*event); }

void HomeFolderWell::dragMoveEvent(QDragMoveEvent* event) { AnswerDrag(*event); }

void HomeFolderWell::dropEvent(QDropEvent* event) {
  const std::optional<std::filesystem::path> folder = AnswerDrag(*event);
  if (!folder) return;
  FolderViewerMng::SetHomeFolder(*folder);
  update();
}

void HomeFolderWell::paintEvent(QPaintEvent*) {
  const std::filesystem::path home = FolderViewerMng::ViewerMng_HomeFolder();
  if (home.empty()) return;
  const std::shared_ptr<OrvelFolder> folder = OrvelFolderMng::NewOrvelFolder(home);
  if (!folder) return;
  folder->SetSelect(true);
  // Asked for at the well's size, then stretched to the full rectangle should the picture come
  // back in another size.
  const QImage cell = OrvelFileView::GetDefaultImgView(width(), height(), folder);
  if (cell.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRectF(rect()), cell, QRectF(cell.rect()));
}
