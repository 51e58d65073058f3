/*
 * Builds a small tool window around one file and fills it in two stages. The constructor does the
 * immediate work on the main thread: labels, facts and an icon as placeholder. For an image file
 * it then queues a task that decodes the picture and posts back either the image or a reason for
 * its absence. Both outcomes end in a resize and a recentring, because either one changes the
 * window's contents. The task holds the window through a QPointer, so the window may be deleted
 * while decoding still runs.
 */
#include "fileinfo/QuickPreviewWindow.h"

#include "app/App.h"
#include "core/MainThread.h"
#include "core/TypeExchanger.h"
#include "files/OrvelFile.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/FileFacts.h"
#include "osbridge/OSLib.h"
#include "tasks/Task.h"
#include "tasks/TaskMng.h"
#include "widgets/MenuModel.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kIconSize = 128;

// Decodes the picture on the background queue and hands it to the window on the main thread,
// if the window is still there.
class TQuickPreviewPicture : public Task {
 public:
  TQuickPreviewPicture(std::filesystem::path item, int size, QuickPreviewWindow* window)
      : item_(std::move(item)), size_(size), window_(window) {
    SetTelling(Telling::Quiet);  // the window keeps its placeholder
  }

  QString FullTypeName() const override { return QStringLiteral("TQuickPreviewPicture"); }

 protected:
  // Touches the window only inside posted calls. With neither a picture nor a reason, nothing is
  // posted and the placeholder stays without a message.
  Variant RunTask(const Variant&) override {
    QImage picture;
    try {
      picture = MakeFile<OrvelFile>(item_)->Img(size_);
    } catch (...) {
      // A picture too large to hold keeps the placeholder.
    }
    if (!picture.isNull()) {
      // The pointer is tested when the posted call runs, not when it is queued, since the window
      // can close in between.
      MainThread::Post([window = window_, picture] {
        if (window) window->PictureArrived(picture);
      });
    } else if (const QString why = OSLib::WhyNoPicture(item_); !why.isEmpty()) {
      MainThread::Post([window = window_, why] {
        if (window) window->PictureFailed(why);
      });
    }
    return {};
  }

 private:
  std::filesystem::path item_;
  int size_;
  QPointer<QuickPreviewWindow> window_;
};

QLabel* PlainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // QLabel guesses the format by default; a file name such as "<b>a</b>.png" would otherwise be
  // rendered as markup.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignHCenter);
  return label;
}

}  // namespace

QuickPreviewWindow::QuickPreviewWindow(const std::filesystem::path& item, QWidget* parent)
    : QWidget(parent, Qt::Tool), item_(item) {
  setAttribute(Qt::WA_DeleteOnClose);
  // Closing the preview as the last open window must not end the application.
  setAttribute(Qt::WA_QuitOnClose, false);
  menuHandlers_.Add(QStringLiteral("FileClose"), [this] { return close(); });
  const QString name = FileFacts::DisplayName(item);
  setWindowTitle(name);
  auto* layout = new QVBoxLayout(this);
  picture_ = new QLabel(this);
  picture_->setAlignment(Qt::AlignCenter);
  layout->addWidget(picture_, 1);
  name_ = PlainLabel(name, this);
  QFont bold = name_->font();
  bold.setBold(true);
  name_->setFont(bold);
  layout->addWidget(name_);
  const QString kind = QStringLiteral("kMDItemKind"), size = QStringLiteral("kMDItemFSSize");
  const std::shared_ptr<Dictionary> facts = OSLib::GetFileMetaDataProps(item, {kind, size}, false);
  layout->addWidget(PlainLabel(facts->Lookup(kind, Variant()).ToString(), this));
  layout->addWidget(PlainLabel(TypeExchanger::TCast_MakeSizeStr(facts->Lookup(size, Variant(int64_t{0})).ToInt64()), this));
  failure_ = PlainLabel(QString(), this);
  failure_->setWordWrap(true);
  // A hidden label takes no room in the layout, so the window stays compact until PictureFailed
  // shows it.
  failure_->hide();
  layout->addWidget(failure_);

  const std::shared_ptr<OrvelFile> file = MakeFile<OrvelFile>(item);
  ShowPicture(file->Icon(kIconSize, true));
  if (!FileFacts::IsDirectory(item) && BasicFileInfo::FInfo_IsImageFile(item))
    App::BackGround()->AddTask(MakeTask<TQuickPreviewPicture>(item, PictureSize(), this));
}

int QuickPreviewWindow::PictureSize() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return 512;
  const QSize available = screen->availableGeometry().size();
  // With 1920 x 1040 available at a ratio of 2, this gives 1040 * 2 * 0.8 = 1664 device pixels.
  return int(std::min(available.width(), available.height()) * screen->devicePixelRatio() * 0.8);
}

void QuickPreviewWindow::PictureArrived(const QImage& picture) {
  // Must be set before ShowPicture, which reads it to decide on the pixel ratio.
  hasPicture_ = true;
  ShowPicture(picture);
}

void QuickPreviewWindow::PictureFailed(const QString& why) {
  failure_->setText(why);
  failure_->show();
  adjustSize();
  Centre();
}

QString QuickPreviewWindow::Failure() const { return failure_->text(); }

void QuickPreviewWindow::ShowPicture(const QImage& picture) {
  shown_ = picture;
  QPixmap pixmap = QPixmap::fromImage(picture);
  // Only the decoded picture is sized in device pixels: 1664 of them at ratio 2 cover 832 logical
  // pixels.
  if (const QScreen* screen = QGuiApplication::primaryScreen(); screen && hasPicture_)
    pixmap.setDevicePixelRatio(screen->devicePixelRatio());
  picture_->setPixmap(pixmap);
  // Resize first: Centre works from the current geometry.
  adjustSize();
  Centre();
}

void QuickPreviewWindow::Centre() {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = geometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
}

void QuickPreviewWindow::EnableMenuItems() {
  if (QAction* item = MenuModel::Shared().Item(QStringLiteral("FileClose"))) item->setEnabled(true);
}

void QuickPreviewWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}
