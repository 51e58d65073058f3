#pragma once
// One entry of a picture viewer tab's history: the picture file the tab shows with the view's
// zoom, scroll position and selection, the tab's thumbnail, and the editable picture (the undo
// history) made when the picture is first asked for. Nothing carries over from the entry
// before it: a new history step starts fitted, centred, without selection.
//
// Archived as a signed dictionary of the file, "ImgSize", "InfoText" and the raw bytes of the
// scroll position and selection; the zoom, the picture and the thumbnail are never archived.
//
// Used from one thread at a time (the window's); no locks.
#include "picwindows/EditablePicture.h"
#include "viewer/ItemStatus.h"

#include "core/Coordinates.h"

#include <QColorSpace>
#include <QImage>
#include <QString>

#include <filesystem>
#include <memory>
#include <optional>

class OrvelFile;
class PictureViewerPictureEditor;

class PictureViewerStatus : public ItemStatus, public std::enable_shared_from_this<PictureViewerStatus> {
 public:
  PictureViewerStatus() = default;
  // Logs "Closed" under "PictureViewerStatus".
  ~PictureViewerStatus() override;

  QString FullTypeName() const override { return QStringLiteral("PictureViewerStatus"); }

  QByteArray Archive() override;
  // Never throws: a failure (another class's archive, a missing key, a value of the wrong kind
  // or length) is logged as "アーカイブの展開に失敗しました" under "PictureViewerStatus" and
  // ends the restore there; what was read before it stays. A nil "File" leaves no file.
  void InitWithArchive(const QByteArray& archive) override;

  QString GetDebugString() override { return {}; }
  // Thumb, made on first request: the file's preview (long side 250, a larger cached one
  // accepted, the icon when there is none), else a blank opaque white 250 x 250 picture. The
  // file is never decoded for it once the picture has been asked for (GetImg), nor when that
  // decode would be a whole one on the main thread (IsDecodedCheaply false): the preview then
  // comes from the thumbnail cache only, else it is the blank picture, which the viewer paints
  // from the picture it shows.
  QImage GetThumbnail() override;
  void InitAppearance(const std::shared_ptr<ItemStatus>&) override {}
  // A null picture drops Thumb, so the next GetThumbnail makes it again.
  void SetThumbnail(const QImage& picture) override;
  void ToDefault() override {}
  // The file's display name, or "ファイルが見つかりません" without a file; a file that is no
  // longer there gives its name followed by that text in brackets.
  QString GetDisplayName() override;
  QString GetInfoText() override { return InfoText; }

  // The editable picture, made on first request with the undo depth the settings hold then and
  // the file's picture (none when the file is missing or unreadable); later calls return the
  // same object. NilObjectException without a file. A large picture, of any format, is decoded
  // on a worker (PictureViewerMng::OpenPictureLater): its picture is in once it has landed, and
  // the viewer showing this entry is then redrawn; a use of the pixels before that waits for it.
  std::shared_ptr<EditablePicture> GetImg();
  // Makes the editable picture from a picture of File decoded elsewhere (null for none), as
  // GetImg would from its own decode; damage: why it shows only what the damaged file holds
  // (empty for a whole picture), to tell and to refuse a save over the file with; form: the
  // file's, read with the picture (PictureForm::OfUpright), which counts the turns the edits add
  // from there (none: read at the first save, and a square picture's turn is not told).
  // NilObjectException without a file.
  void SetImg(QImage picture, QString damage = {}, std::optional<PictureForm> form = std::nullopt);
  // Whether GetImg decodes the file's picture on a worker (a large picture, from its header; any
  // picture on a volume that may not answer, asked on the main thread).
  static bool IsDecodedOnWorker(const std::filesystem::path& item);
  // Whether a picture of the file fitted to a box costs a fraction of the whole decode on the
  // worker: a small picture, or one with a reduced decode (a JPEG). From its header. Never, on
  // the main thread, for a picture on a volume that may not answer.
  static bool IsDecodedCheaply(const std::filesystem::path& item);
  // While the picture is still being decoded on a worker: the picture decoded to fit box, never
  // enlarged, kept for that box; for a file not IsDecodedCheaply a transparent picture of that
  // size instead, as decoding it would take the main thread as long as the worker's decode.
  // Null once the picture is in, or when it cannot be made.
  QImage GetPreview(const QSize& box);
  // Starts decoding, on the loader's worker, the stand-in of a picture about to open (the one
  // named on the command line) to fit the primary screen, while the windows are being built;
  // the first GetPreview then fits it to the view instead of decoding the file once more. Only
  // a JPEG that GetImg decodes on the worker gets one; a later entry of another file ignores
  // it. Main thread, once the application object exists.
  static void DecodePreviewAhead(const std::filesystem::path& item);
  // The upright size of a picture file from its header and orientation tag alone; 0 x 0 when
  // it cannot be read.
  static QSize HeaderSize(const std::filesystem::path& item);
  // Lets the current picture leave memory; the undo history stays.
  void ReleaseImg();
  // The current picture, out of memory in a swap file, is read back on the loader's worker
  // (EditablePicture::ReadBackLater), GetPreview standing in for it meanwhile, and the viewer
  // showing this entry redraws once it has come. False when there was nothing to read. Main thread.
  bool ReadImgBackLater();
  // The gate of every edit of this entry's picture, made on first request and kept as long as
  // the entry; it refers back to the entry weakly. The entry must be held by a shared_ptr.
  std::shared_ptr<PictureViewerPictureEditor> GetEditor();

  // The picture file; null until the controller sets it.
  std::shared_ptr<OrvelFile> File;
  QString InfoText;
  // Archived; the zoom the view uses is Scale.
  double ImgSize = 1.0;
  // In picture pixels.
  Coordinates::sRect Selection;
  // The picture's offset from its centred position, in view points.
  Coordinates::sPoint ScrollPosition;
  std::shared_ptr<EditablePicture> Img;
  // The colour space of the file's pixels, which every state of Img keeps (an edit's result does
  // not carry it): what the view shows is converted from it. Set once the picture is in.
  QColorSpace ColourSpace;
  // Why the picture GetImg decoded shows only what a damaged file has (the decoder's reason),
  // until the viewer it opened in has told the user (PictureViewerMng::CloseUnreadable); empty
  // for a whole picture.
  QString DamageToTell;
  // Shared with the tab bar's item, which paints the tab's picture into it.
  std::shared_ptr<QImage> Thumb;
  // 1.0 = 100 %; 0 or less asks the window to fit the picture.
  double Scale = 0.0;

 private:
  std::shared_ptr<PictureViewerPictureEditor> _Editor;
  QImage preview_;
  QSize previewBox_;
  // The picture a preview_ of a picture read back from its swap file was made from.
  qint64 previewSourceKey_ = 0;
  // The stand-in decoded ahead, which preview_ is fitted from for each box it covers.
  QImage previewSource_;
};

// Makes the entries of picture viewer tab tables.
class PictureViewerStatusProvider : public ItemStatusProvider {
 public:
  std::shared_ptr<ItemStatus> NewStatus() override { return std::make_shared<PictureViewerStatus>(); }
};
