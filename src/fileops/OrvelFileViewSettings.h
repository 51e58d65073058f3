#pragma once
// The size of one file cell and of the picture inside it, and the screen scale it is drawn at.
// Everything that lays out or draws a cell makes one and hands it to OrvelFileView. A value;
// made on any thread (the side folder preview makes them on a worker), then used by one.
#include <cstdint>

class OrvelFileViewSettings {
 public:
  // The kinds of cell; the program only uses Thumbnail (a square picture with the name below
  // it or to its right).
  enum class ViewTypeDef { Thumbnail = 0 };

  // A cell of width x height points at the main screen's scale, read from a cache that the
  // main thread keeps (QScreen is not safe on other threads). An image size below 1 means the
  // automatic size, MaxImgSize().
  OrvelFileViewSettings(int64_t width, int64_t height, int64_t imgSize);

  // The side of the square picture in points: the size set when it is 1 or more, else
  // MaxImgSize(). Setting 0 turns the automatic size back on.
  int64_t ImgSize() const { return prImgSize >= 1 ? prImgSize : MaxImgSize(); }
  void SetImgSize(int64_t v) { prImgSize = v; }
  // The automatic picture size: room for the name line below the picture and the margins,
  // min(Height - 11 - textSize, Width - 14).
  int64_t MaxImgSize() const;
  // The "textSize" of the cell style (pickup or not) from FileCellService; 0 without the file
  // panels. On the main thread it asks the service and keeps the answer; on any other thread
  // it gives the size the main thread last kept.
  int64_t TextSize() const;

  bool isPickup = false;
  ViewTypeDef ViewType = ViewTypeDef::Thumbnail;
  int64_t Width = 0;
  int64_t Height = 0;
  // Device pixels per point. Callers that draw for one window may overwrite it with the scale
  // of that window's screen.
  double Scale = 1.0;

  // Keeps both text sizes of the service in use for the workers (main thread): after the
  // service or the cell styles changed.
  static void RefreshTextSize();

  // Reads the main screen's scale into the cache (main thread): at start-up and whenever the
  // main screen or its resolution changes. Settings made before any refresh on the main
  // thread refresh it themselves.
  static void RefreshScreenScale();
  // Keeps the cache up to date from now on (main thread; once is enough).
  static void WatchScreenScale();
  static double CachedScreenScale();
  static void SetScreenScaleForTesting(double scale);

 private:
  int64_t prImgSize = 0;
};
