#pragma once
// The working text of one term of a rename script, with a selection kept in two views: a mask
// of one entry per character (non-zero = selected) and the list of runs, the maximal stretches
// of selected characters (text and offset). Selectors change the mask and then rebuild the runs
// (UpdateSelection); actions replace runs through SetSelection, which keeps text, runs and mask
// consistent without a rebuild. Changing the mask alone leaves the runs as they were.
//
// Characters are Unicode code points: every position, length and count below counts them.
// Indexes out of range read as "" or 0 and writes to them are ignored; ranges are clipped to
// the text. The text never grows beyond MaxLength characters (far beyond any file name): a
// longer text is cut there, so a hostile script cannot make a run take unbounded memory.
// A value type used by one thread at a time.
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class RenamerFileFacts;

class RenamerOperand {
 public:
  static constexpr int64_t MaxLength = 32768;

  // The whole source selected as one run (none when it is empty). `file` is the file the
  // operand is made for; it may be null.
  explicit RenamerOperand(const QString& source = {}, const RenamerFileFacts* file = nullptr);

  QString Source() const;
  // Sets the text and selects all of it as one run; "" leaves no mask and no runs.
  void SetSource(const QString& source);
  const RenamerFileFacts* File() const { return file_; }

  // The runs.
  int64_t SelectionCount() const { return int64_t(runs_.size()); }
  QString Selection(int64_t k) const;
  int64_t SelectionOffset(int64_t k) const;
  int64_t SelectionLength(int64_t k) const;
  // Run k's characters as code points; "" out of range. Valid until the operand changes.
  std::u32string_view SelectionUcs4(int64_t k) const;
  // Replaces run k's text in the operand's text; the number of runs stays. Later runs move
  // with the difference in length, and a run replaced by "" stays, empty, until the next
  // UpdateSelection.
  void SetSelection(int64_t k, const QString& text);
  // The same as SetSelection(k, edit(Selection(k))) for k = 0 .. SelectionCount() - 1, in one
  // pass over the text.
  void EditEachSelection(const std::function<QString(const QString&)>& edit);
  // The runs' texts joined with nothing between them.
  QString ToString() const;

  // The mask. Nothing happens without one; the runs are not rebuilt.
  void SelectRange(int64_t start, int64_t length);
  void DisselectRange(int64_t start, int64_t length);
  // Relative to run k's offset (0 when k is out of range); the length is not limited to the run.
  void SelectRange(int64_t k, int64_t start, int64_t length);
  void DisselectRange(int64_t k, int64_t start, int64_t length);
  void SelectAll();
  void SelectNone();
  // Rebuilds the runs from the mask.
  void UpdateSelection();

  // The mask as it stands: absent after the text was set to "".
  const std::optional<std::vector<uint8_t>>& SelectionMask() const { return PrSelection; }

 private:
  struct Run {
    int64_t offset = 0;
    int64_t length = 0;
  };

  void SetSourceUcs4(std::u32string source);
  void MarkRange(int64_t start, int64_t length, uint8_t value);
  void EditRuns(const std::function<std::u32string(int64_t k, std::u32string_view)>& edit);

  std::u32string PrSource;
  std::optional<std::vector<uint8_t>> PrSelection;
  // Each run's text is the part of PrSource at its offset with its length.
  std::vector<Run> runs_;
  const RenamerFileFacts* file_ = nullptr;
};
