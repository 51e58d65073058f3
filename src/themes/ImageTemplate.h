#pragma once
// A frame template of a theme: puts a picture into a square frame. Three pictures, each scaled
// to the wanted square, make the frame: its colours (ImgFrameRGB), its transparency
// (ImgFrameMask, a grey mask) and the window in which the picture shows (ImgPictureMask). The
// picture is fitted into the square, made to fill it or stretched over it, as ClopMethod says.
// Loaded from a template folder's "template.ppref".
//
// Complete when constructed and never changed afterwards: shared as const and used from any
// thread. The template pictures scaled to a size are kept for the next call of that size.
#include <QImage>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

class QPainter;

class ImageTemplate {
 public:
  // How the picture fills the square; a value below 0 leaves the picture out.
  static constexpr int64_t kFit = 0;
  static constexpr int64_t kFill = 1;
  static constexpr int64_t kStretch = 2;

  // Loads file. A missing file, a document that is not a template document of a compatibility
  // version up to 101, or one of the three pictures missing leave the template unloaded.
  // Failures to read the document or the pictures throw.
  explicit ImageTemplate(const std::filesystem::path& file);
  ~ImageTemplate();
  ImageTemplate(const ImageTemplate&) = delete;
  ImageTemplate& operator=(const ImageTemplate&) = delete;

  bool IsInited() const { return inited_; }
  // Has no effect.
  void About() const {}

  // A new size x size picture: the frame's colours with the placed picture over them where the
  // picture mask lets it show, and the frame mask as its transparency. Null for a null picture.
  QImage CreateImg(const QImage& picture, int64_t size) const;
  // The square CreateImg makes replaces the target's colours and transparency in the square at
  // (x, y); the rest of the target stays. Nothing for a null picture or target.
  void DrawImgInto(const QImage& picture, QImage& target, int64_t x, int64_t y, int64_t size) const;
  // Lays the frame (through its mask) and then the placed picture (through the picture mask)
  // over what g shows, in the square at (x, y). Nothing for a null picture.
  void PlotImgInto(const QImage& picture, QPainter& g, int64_t x, int64_t y, int64_t size) const;

  int64_t ClopMethod() const { return clopMethod_; }
  QImage ImgFrameRGB() const { return frameRgb_; }
  QImage ImgFrameMask() const { return frameMask_; }
  QImage ImgPictureMask() const { return pictureMask_; }
  QString Info_Creator() const { return infoCreator_; }
  QString Info_Message() const { return infoMessage_; }
  QString Info_URL() const { return infoUrl_; }

 private:
  struct Scaled;
  // The template pictures for one square size, made on first use.
  std::shared_ptr<const Scaled> ScaledFor(int size) const;
  // The picture placed by ClopMethod on the blank square, with the picture mask as alpha.
  QImage ContentSquare(const QImage& picture, int size, const Scaled& scaled) const;

  bool inited_ = false;
  QImage frameRgb_;
  QImage frameMask_;
  QImage pictureMask_;
  int64_t clopMethod_ = 0;
  QString infoCreator_;
  QString infoMessage_;
  QString infoUrl_;

  mutable std::mutex cacheMutex_;
  mutable std::map<int, std::shared_ptr<const Scaled>> cache_;
};
