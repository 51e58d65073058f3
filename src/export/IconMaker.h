#pragma once
// Custom file icons drawn from pictures. IconMaker holds five drawing settings and draws a
// square icon: the file's picture inside a white frame with rounded corners, a thin grey edge
// line and an optional drop shadow, on a transparent background, with a grey checkerboard
// behind transparent parts of the picture. Every per-cent setting is taken of the icon's edge,
// so one set of settings looks the same at every size.
//
// ApplyIcon stands in for a desktop's custom icons: the icon is kept as
// $XDG_DATA_HOME/orvel/custom-icons/<SHA-1 of the file's path bytes>.png and the file's GIO
// metadata "metadata::custom-icon" points at it, which GIO-based file managers show. That
// needs the GVfs metadata daemon; without it the apply fails with GIO's reason, is logged, and
// leaves no icon file that no file points to.
//
// Threads: the icon window edits the settings on the main thread while an icon task may draw
// with the same maker on a worker; the settings sit behind a mutex and CreateIconImg takes a
// copy as it starts. DefaultMaker is made once, on first use, from any thread.
#include "core/Object.h"

#include <QImage>
#include <QRgb>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>

class OrvelFile;

class IconMaker : public Object {
 public:
  static constexpr int64_t kIconSize = 512;

  struct Settings {
    double CornerRoundPercent = 0;    // corner radius, per cent of the edge
    double FrameBorderPercent = 2.5;  // white frame around the picture
    int64_t EdgeBorderPx = 1;         // pen of the grey edge line
    double ShadowSizePercent = 0;     // shadow blur; 0 or less: no shadow
    bool ShouldCover = true;          // true: the picture cut to fill a square; false: whole
  };

  IconMaker() = default;
  ~IconMaker() override = default;
  QString FullTypeName() const override { return QStringLiteral("IconMaker"); }

  Settings GetSettings() const;
  void SetSettings(const Settings& settings);

  // The shared maker of the icon window, made with the initial settings on first use; setting
  // null makes the next read start afresh.
  static std::shared_ptr<IconMaker> DefaultMaker();
  static void SetDefaultMaker(std::shared_ptr<IconMaker> maker);

  // A new size x size icon with transparency, or null when the file gives no thumbnail (or
  // none at the size drawn). Any thread.
  virtual QImage CreateIconImg(const std::shared_ptr<OrvelFile>& file, int64_t size);
  // Sets picture as the file's custom icon; false, logged under "IconMaker.ApplyIcon" with
  // "failed to apply:", the name and the reason when known, when the file is gone, there is no
  // picture or the desktop refuses; the reason also goes to whyNot ("" when none is known). Null
  // file: false, nothing logged. Any thread.
  virtual bool ApplyIcon(const std::shared_ptr<OrvelFile>& file, const QImage& picture, QString* whyNot = nullptr);

  // Makes everything outside the picture's full rounded rectangle (corner arcs arc x arc)
  // transparent; no change for arc 0 or less.
  static void CropRoundedRect(QImage& picture, double arc);
  // Puts a checkerboard of cell x cell squares (colour2 at the top left) behind the picture.
  static void FillBg(QImage& picture, int64_t cell, QRgb colour1, QRgb colour2);
  // Where ApplyIcon keeps the icon of file.
  static std::filesystem::path IconFileFor(const std::filesystem::path& file);

 protected:
  // Stores picture as the custom icon of file (an existing file): writes the icon file, then
  // points the file at it (SetIconAttribute). True when the desktop accepted; otherwise false
  // with the reason in whyNot, and the icon file as it was before (none, or the earlier icon).
  virtual bool SetFileIcon(const std::filesystem::path& file, const QImage& picture, QString* whyNot);
  // Points file's "metadata::custom-icon" at iconFile; false with GIO's reason in whyNot when
  // refused. Tests replace it.
  virtual bool SetIconAttribute(const std::filesystem::path& file, const std::filesystem::path& iconFile,
                                QString* whyNot);

 private:
  mutable std::mutex mutex_;
  Settings settings_;
};
