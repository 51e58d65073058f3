#pragma once
// One picture that can leave memory and come back at its next use: unchanged, from the file it
// was opened from; changed (or made in memory), from a PNG swap file of its own written at
// release. The picture viewer keeps one per undo state, so only the states in use hold pixels
// (and, for a swap file written ahead on a worker, a small copy to show while it is read back).
// The swap file comes back exactly as it went out, and the source file is decoded again, both
// with their transparency, like any picture the viewer opens.
//
// Not locked: use one CPicture from one thread at a time. Only the identity counter is shared,
// and the future of a picture decoded on a worker.
#include "core/LiveObjects.h"
#include "core/TempFolderItem.h"
#include "tasks/TaskOutcome.h"

#include <QImage>
#include <QPainter>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>

class CPicture : public LiveObjects::Counted<CPicture> {
 public:
  // zlib level of the swap files. PNG is lossless at every level; see the swap benchmark for
  // the figures behind the choice.
  static constexpr int kSwapCompression = 1;
  // The writer quality that gives a zlib level: Qt's PNG writer takes the level only through
  // its quality, level = (100 - quality) x 9 / 91 (quality 100 stores uncompressed).
  static constexpr int PngQualityForLevel(int level) { return 100 - (level * 91 + 8) / 9; }
  // The long side of the small copy a swap file written ahead keeps in memory (WrittenSwap).
  static constexpr int kSwapPreviewSide = 800;

  // A picture, a file it came from, or both; neither is logged as an error and gives an
  // instance without a picture. Made with a file only, it starts out of memory and its
  // Width, Height and MemSize stay 0.
  CPicture(QImage picture, std::filesystem::path sourceFile);
  // A picture decoded elsewhere (on a worker) from sourceFile, of that upright size. The first
  // use of the pixels waits for it; a decode that ended without a picture (or never ran) makes
  // that use decode the source file itself. stop, when given, is called when this object goes
  // before the picture came (its tab closed): nobody waits for the decode any more.
  struct Coming {
    std::shared_future<QImage> picture;
    QSize size;
    std::function<void()> stop;
  };
  CPicture(Coming coming, std::filesystem::path sourceFile);
  // A new opaque white picture; the allocator's ErrMng::OrvelException passes through.
  CPicture(int64_t width, int64_t height);
  ~CPicture();
  CPicture(const CPicture&) = delete;
  CPicture& operator=(const CPicture&) = delete;

  // The picture (a shared copy), loaded when it is out; null when nothing gives one. False
  // marks the picture changed first. Edits to the returned copy do not reach this object:
  // pixels change only through Graphics().
  // The main thread never reads a source file on a volume that may not answer, nor waits for
  // its decode elsewhere: there the picture not yet in memory is null (see SourceReader).
  QImage Picture(bool readOnly);
  // A painter on the held picture, which marks it changed; null without a picture. It must be
  // destroyed before ReleaseNow and before this object.
  std::unique_ptr<QPainter> Graphics();
  // A copy of the pixels for reading; leaves IsChanged as it is.
  QImage RGBSurface();

  // The size given at construction, 4 bytes a pixel; they never load the picture.
  int64_t Width() const { return prWidth_; }
  int64_t Height() const { return prHeight_; }
  int64_t MemSize() const { return prMemSize_; }

  // Takes the picture out of memory, writing the swap file first when it is changed or has no
  // file to come back from. A failed write throws IOException naming the swap file; the
  // picture then stays in memory and the next release writes the same file.
  void ReleaseNow();
  void Release() { ReleaseNow(); }

  // A swap file written ahead, on any thread, for the picture whose pixels it holds.
  struct WrittenSwap {
    std::unique_ptr<TempFolderItem> file;  // null when the write failed
    qint64 pixels = 0;                     // the cache key of the picture written
    // The picture made small (long side kSwapPreviewSide at most), shown while the file is read
    // back; null when the write failed.
    QImage preview;
    // Why there is no file: Failed, naming the swap folder, with the system's reason (a full
    // disk, a folder that cannot be written); NoInput for a null picture. Done when written.
    TaskOutcome failure;
  };
  // Writes picture to a new swap file; it touches no CPicture, so a worker may write the swap
  // of a state while the main thread goes on. A failed write is logged; nothing is left of it.
  static WrittenSwap WriteSwap(const QImage& picture);
  // Whether the picture is in memory with the very pixels written.
  bool Holds(const WrittenSwap& written) const;
  // Takes the picture out of memory into written instead of writing a swap file, when it
  // Holds it, the file was written and a release would write one (changed, or no source
  // file); true then. Otherwise nothing changes and written stays with the caller.
  bool ReleaseInto(WrittenSwap& written);

  // Whether a release would write a swap file: the picture is in memory and changed, or has no
  // file to come back from and no swap file yet.
  bool NeedsSwapToRelease() const;
  // Out of memory with a whole swap file and nothing coming: a function that reads the swap file
  // back as the next use would, touching no CPicture, so that a worker may run it; empty
  // otherwise.
  std::function<QImage()> SwapReader() const;
  // Out of memory with nothing coming and no swap file, its source file on a volume that may not
  // answer, asked on the main thread (where Picture does not read it): a function that decodes
  // the source file as the next use elsewhere would, for a worker to run; empty otherwise.
  std::function<QImage()> SourceReader() const;
  // The picture SwapReader's (fromSwap) or SourceReader's function gives, on its way from a
  // worker: the next use of the pixels takes it (waiting for it, but see Picture), or reads the
  // file itself when it came null; stop is called when this object goes before it came.
  // IsComing and IsComingFromSwap tell meanwhile.
  void ComesBack(std::shared_future<QImage> picture, std::function<void()> stop, bool fromSwap);
  void ComesFromSwap(std::shared_future<QImage> picture, std::function<void()> stop) {
    ComesBack(std::move(picture), std::move(stop), true);
  }
  bool IsComingFromSwap() const { return comingFromSwap_ && IsComing(); }
  // Whether a painter shows a stand-in until the picture coming lands rather than wait for it:
  // read back from its swap file, or decoded from a source file the main thread never waits on.
  bool IsShownWhenLanded() const { return IsComing() && (comingFromSwap_ || SourceAwayFromHere()); }
  // The small copy kept from the swap file written ahead that holds the picture (WrittenSwap);
  // null when the swap file was written here, or while the picture is in memory.
  QImage SwapPreview() const { return sourcePicture_.isNull() ? swapPreview_ : QImage(); }

  bool IsOnMemory() const { return !sourcePicture_.isNull(); }
  // Whether a use of the pixels would now wait for the decode on the worker.
  bool IsComing() const;
  bool Initted() const { return prID_ > 0; }
  bool IsCorrectID(int64_t id) const { return id == prID_; }
  // True once the picture may differ from its source file; never goes back to False.
  bool IsChanged() const { return isChanged_; }
  void SetIsChanged(bool changed) { isChanged_ = changed; }
  // The quarter turns, clockwise, of this picture since the first of the history it belongs to,
  // as that history counts its edits; 0 for a picture of its own.
  int QuarterTurns() const { return quarterTurns_; }
  void SetQuarterTurns(int turns) { quarterTurns_ = turns; }

  // The swap file, empty until the first write.
  std::filesystem::path TempFilePath() const;
  // The file the picture came from now has another name: out of memory and unchanged, it comes
  // back from there. Nothing for a picture that came from no file.
  void SourceMoved(const std::filesystem::path& now);

 private:
  void WriteTempFile(int64_t start);
  // Whether this thread must not read the source file: the main thread, the file on a volume
  // that may not answer.
  bool SourceAwayFromHere() const;
  // Whether the swap file is there, holding the picture as last written whole.
  bool HasWholeSwap() const;
  // Writes picture as a swap PNG at swap; empty when written, else why not (the system's text
  // when the file itself failed).
  static QString WriteSwapFile(const QImage& picture, const std::filesystem::path& swap);

  std::filesystem::path sourceFile_;
  int64_t prMemSize_ = 0;
  int64_t prWidth_ = 0;
  int64_t prHeight_ = 0;
  bool isChanged_ = false;
  int quarterTurns_ = 0;
  int64_t prID_ = 0;
  std::unique_ptr<TempFolderItem> tempFile_;
  // Whether tempFile_ holds the picture, written whole: a write that failed half-way leaves a
  // file that must never stand for the picture.
  bool swapWhole_ = false;
  // The format of the picture the swap file holds: it comes back in it, every value as it went.
  QImage::Format swapFormat_ = QImage::Format_Invalid;
  // What SwapPreview gives; goes with the swap file it was made with.
  QImage swapPreview_;
  QImage sourcePicture_;
  // Valid until the picture decoded elsewhere has been taken (or the picture released).
  std::shared_future<QImage> coming_;
  // Stops that decode; called by the destructor while coming_ is valid.
  std::function<void()> stopComing_;
  // coming_ is the swap file's read, not the source file's decode.
  bool comingFromSwap_ = false;
};
