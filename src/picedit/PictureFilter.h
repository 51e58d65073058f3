#pragma once
// A user's convolution filter: a square kernel of integers (FilterTable, Size x Size, cell
// [y][x]), a divisor (Weight), a paint mode that combines each filtered colour with the source
// pixel, and an amount (Alpher) by which the source shows through the filtered picture: 0 the
// filtered picture replaces the source, 1 the source stays.
//
// Paint modes: 0 the filtered colour; 1 source x filtered / 255 per channel; 2 the filtered
// colour where its luminance (0.3 R + 0.59 G + 0.11 B) is strictly above the source's, else the
// source; 3 the filtered colour where the source's luminance is strictly above its own, else the
// source; 4 the absolute difference per channel; any other mode leaves the pixel white. The
// comparisons use the channel values before they are kept within 0..255.
//
// Text form (custom filter files, the custom filter dialog's "FilterString", the custom filter
// edit's archive): fields each followed by ",": Size, Weight, the Size x Size cells row by row
// from the top, PaintMode, Alpher ("0.000"). Reading: each field is read as a number (anything
// else reads 0), a field without its comma runs to the end of the text and the fields after it
// read 0, Size and the cells are truncated toward zero; a Size above kMaxSize counts as no
// filter, and so does a kernel with a cell outside kMinCell..kMaxCell (the numbers the dialog's
// cells take): within it, no sum of a run can leave a 64-bit integer. Weight is written without a point when integral, else in the shortest text that reads
// back equal.
//
// A filter is used by one run at a time; Progress and ShouldStop are atomics so that a task's
// cancel (another thread) and the progress window (main thread) may reach a running filter.
#include "core/Archivable.h"
#include "core/Object.h"

#include <QImage>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <vector>

class PictureFilter : public Object, public Archivable {
 public:
  // The largest side a kernel may have; larger ones count as no filter.
  static constexpr int64_t kMaxSize = 99;
  // The numbers a cell may hold (a 32-bit integer): 255 x kMaxSize^2 of them sum far inside 64 bits.
  static constexpr int64_t kMinCell = -2147483648LL;
  static constexpr int64_t kMaxCell = 2147483647LL;

  // An empty filter (Size 0).
  PictureFilter() = default;
  // The identity kernel of the largest odd side not above size (4 gives 3); size below 1 (or
  // above kMaxSize) gives an empty filter. Weight, PaintMode and Alpher stay 0.
  explicit PictureFilter(int64_t size);
  // Kernel, weight, mode and amount; a new run's progress and stop.
  PictureFilter(const PictureFilter& other);
  PictureFilter& operator=(const PictureFilter&) = delete;

  QString FullTypeName() const override { return QStringLiteral("PictureFilter"); }

  // Filters picture in place: every filtered value is computed from the unfiltered pixels, the
  // neighbours outside the picture taking the nearest edge pixel; the picture changes once, at
  // the end, so a stop leaves it as it was. Nothing for Size below 1 or a null picture.
  // Progress is set at the start of every row (a picture 4 rows high ends at 75); ShouldStop,
  // read at the same moment, ends the run and is cleared. A Weight of 0, NaN or infinity counts
  // as 1. The picture allocator's failure is thrown to the caller.
  void AcceptFilterToPicture(QImage& picture);

  QByteArray Archive() override;
  // Reads a text form; a kernel refused (see above) leaves an empty filter.
  void InitWithArchive(const QByteArray& archive) override { ReadText(archive); }
  // The same, answering false with the user's explanation in whyNot when a cell lies outside
  // kMinCell..kMaxCell.
  bool ReadText(const QByteArray& text, QString* whyNot = nullptr);
  // Reads the first line of a custom filter file; nothing for a missing or unreadable file, and
  // false with whyNot for a refused kernel.
  bool InitWithFolderItem(const std::filesystem::path& file, QString* whyNot = nullptr);

  int64_t FilterSize() const { return Size; }
  // A weight as the text form writes it: "9", "2.5", "0.1".
  static QByteArray WeightText(double weight);

  std::vector<std::vector<int64_t>> FilterTable;
  double Weight = 0;
  int64_t PaintMode = 0;
  double Alpher = 0;
  std::atomic<int64_t> Progress{0};
  std::atomic<bool> ShouldStop{false};

 private:
  int64_t Size = 0;
};
