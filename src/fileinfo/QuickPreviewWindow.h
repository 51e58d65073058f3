#pragma once
// The quick preview of one item: a floating window centred on the primary screen with the
// item's picture, name, kind and size. A picture is decoded on the background queue at 0.8 of
// the available screen's shorter side (in device pixels) and replaces the icon placeholder
// when it arrives; a picture that cannot be decoded keeps the icon and says why below its facts
// (the decoder's words). A result that arrives after the window closed is dropped. Space and
// Escape close it, and so does Close (Ctrl+W) once the user activated it; it deletes itself when
// closed.
//
// Made, shown and closed on the main thread only (OrvelQuickLookMng). Names are plain text.
#include "widgets/MenuHandlerTable.h"
#include "widgets/MenuWindowIF.h"

#include <QImage>
#include <QWidget>

#include <filesystem>

class QLabel;

class QuickPreviewWindow : public QWidget, public MenuWindowIF {
  Q_OBJECT

 public:
  // Fills the window for the item and, for a picture, posts its decoding. The item exists.
  explicit QuickPreviewWindow(const std::filesystem::path& item, QWidget* parent = nullptr);

  const std::filesystem::path& Item() const { return item_; }
  // The picture shown now: the placeholder icon until the decoded picture arrived.
  QImage ShownPicture() const { return shown_; }
  // Whether the decoded picture has replaced the placeholder.
  bool HasPicture() const { return hasPicture_; }
  QLabel* NameLabel() const { return name_; }

  // The decoded picture replaces the placeholder (the background queue's delivery).
  void PictureArrived(const QImage& picture);
  // The picture could not be decoded: why, shown under the file's facts.
  void PictureFailed(const QString& why);
  // What PictureFailed showed; empty before.
  QString Failure() const;

  // The pixel size a picture is decoded at: 0.8 of the available screen's shorter side.
  static int PictureSize();

  // Its own menu command while activated: FileClose.
  const MenuHandlerTable& MenuHandlers() const override { return menuHandlers_; }
  void EnableMenuItems() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ShowPicture(const QImage& picture);
  void Centre();

  std::filesystem::path item_;
  QImage shown_;
  bool hasPicture_ = false;
  QLabel* picture_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* failure_ = nullptr;
  MenuHandlerTable menuHandlers_;
};
