#pragma once
// The home-folder well of the preferences window: shows the home folder as the folder browser
// draws its cell (selected look), and takes a dropped folder as the new home folder. A drag is
// accepted only when it carries a local directory (links followed); the drop makes the first
// such directory the home and repaints. A refused folder leaves the home as it was.
//
// Builds the folder object and its cell picture on every paint: nothing is cached. Main thread.
#include <QWidget>

#include <filesystem>
#include <optional>

class QDropEvent;
class QMimeData;

class HomeFolderWell : public QWidget {
  Q_OBJECT

 public:
  explicit HomeFolderWell(QWidget* parent = nullptr);

  // The first local directory among the dropped addresses; none when there is none.
  static std::optional<std::filesystem::path> FirstFolder(const QMimeData* data);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // Accepts a drag of a folder with the action a name taken allows (a link or a copy, never a
  // move); the folder, or none when the drag was refused.
  static std::optional<std::filesystem::path> AnswerDrag(QDropEvent& event);
};
