/*
 * Holds a text as code points together with a mask of selected characters and the runs derived
 * from it. Setting a text builds all three; after that there are two ways to change them. The
 * range functions alter only the mask, so callers can keep using the old run offsets until they
 * call UpdateSelection. Replacing run texts goes through EditRuns, which rebuilds text and mask in
 * one pass and shifts the runs to match.
 */
#include "renamer/RenamerOperand.h"

#include "renamer/RenamerText.h"

#include <algorithm>

RenamerOperand::RenamerOperand(const QString& source, const RenamerFileFacts* file) : file_(file) {
  SetSource(source);
}

QString RenamerOperand::Source() const { return RenamerText::FromUcs4(PrSource); }

void RenamerOperand::SetSource(const QString& source) { SetSourceUcs4(RenamerText::ToUcs4(source)); }

void RenamerOperand::SetSourceUcs4(std::u32string source) {
  // Cut before the mask is made, so that mask and text have the same length, which the rest of the
  // class relies on.
  if (int64_t(source.size()) > MaxLength) source.resize(size_t(MaxLength));
  PrSource = std::move(source);
  PrSelection.reset();
  // Both views are dropped before the empty check, so "" leaves no trace of the former text.
  runs_.clear();
  if (PrSource.empty()) return;
  PrSelection.emplace(PrSource.size(), uint8_t(0));
  SelectAll();
  UpdateSelection();
}

std::u32string_view RenamerOperand::SelectionUcs4(int64_t k) const {
  // This range check also serves Selection and SelectionLength, which get their "" and 0 from the
  // empty view.
  if (k < 0 || k >= SelectionCount()) return {};
  return std::u32string_view(PrSource).substr(size_t(runs_[size_t(k)].offset),
                                              size_t(runs_[size_t(k)].length));
}

QString RenamerOperand::Selection(int64_t k) const { return RenamerText::FromUcs4(SelectionUcs4(k)); }

int64_t RenamerOperand::SelectionOffset(int64_t k) const {
  return k < 0 || k >= SelectionCount() ? 0 : runs_[size_t(k)].offset;
}

int64_t RenamerOperand::SelectionLength(int64_t k) const { return int64_t(SelectionUcs4(k).size()); }

QString RenamerOperand::ToString() const {
  std::u32string joined;
  for (int64_t k = 0; k < SelectionCount(); ++k) joined.append(SelectionUcs4(k));
  return RenamerText::FromUcs4(joined);
}

void RenamerOperand::SetSelection(int64_t k, const QString& text) {
  if (k < 0 || k >= SelectionCount()) return;
  const std::u32string replacement = RenamerText::ToUcs4(text);
  EditRuns([&](int64_t index, std::u32string_view old) {
    // The other runs are handed back unchanged; having the same length, they keep their mask
    // entries.
    return index == k ? replacement : std::u32string(old);
  });
}

void RenamerOperand::EditEachSelection(const std::function<QString(const QString&)>& edit) {
  EditRuns([&](int64_t, std::u32string_view old) {
    return RenamerText::ToUcs4(edit(RenamerText::FromUcs4(old)));
  });
}

// Replaces every run in order, as assigning each run on its own would: a run of a new length is
// wholly selected in the mask and moves every later character; a run of the same length keeps
// its mask entries. A replacement that would take the text beyond MaxLength is cut there.
void RenamerOperand::EditRuns(const std::function<std::u32string(int64_t k, std::u32string_view)>& edit) {
  if (runs_.empty()) return;
  // A copy of the mask as it stands, which may differ from the runs if ranges were marked since
  // the last rebuild.
  const std::vector<uint8_t> oldMask = PrSelection.value_or(std::vector<uint8_t>(PrSource.size(), 0));
  std::u32string text;
  std::vector<uint8_t> mask;
  int64_t lengthNow = int64_t(PrSource.size());  // the text's length after the runs done so far
  size_t from = 0;                                // the next old character to copy
  for (int64_t k = 0; k < SelectionCount(); ++k) {
    Run& run = runs_[size_t(k)];
    const size_t at = size_t(run.offset);
    // Copies the unselected stretch before this run, with its mask entries. For "a1b2" with runs
    // at 1 and 3 replaced by "01" and "02", the result is "a01b02" with runs at 1 and 4, each of
    // length 2.
    text.append(PrSource, from, at - from);
    mask.insert(mask.end(), oldMask.begin() + ptrdiff_t(from), oldMask.begin() + ptrdiff_t(at));
    std::u32string replacement = edit(k, SelectionUcs4(k));
    // What the text may hold beyond everything outside this run. With 32760 characters and a run
    // of 4, the room is 32768 - 32756 = 12, so a replacement of 20 is cut to 12.
    const int64_t room = MaxLength - (lengthNow - run.length);
    if (int64_t(replacement.size()) > room) replacement.resize(size_t(std::max<int64_t>(room, 0)));
    if (int64_t(replacement.size()) == run.length)
      mask.insert(mask.end(), oldMask.begin() + ptrdiff_t(at), oldMask.begin() + ptrdiff_t(at + replacement.size()));
    else
      mask.insert(mask.end(), replacement.size(), uint8_t(1));
    // This and the next line need the run's old length and must stay ahead of its update below.
    lengthNow += int64_t(replacement.size()) - run.length;
    from = at + size_t(run.length);
    run.offset = int64_t(text.size());
    run.length = int64_t(replacement.size());
    text.append(replacement);
  }
  text.append(PrSource, from);
  mask.insert(mask.end(), oldMask.begin() + ptrdiff_t(from), oldMask.end());
  // Swapped in only after the loop, because the views passed to edit point into the old text.
  PrSource = std::move(text);
  PrSelection = std::move(mask);
}

// Clips the range to the text and writes the value there. With 10 characters, start -2 and length
// 5 mark 0 to 2, and start 8 with a huge length marks 8 and 9.
void RenamerOperand::MarkRange(int64_t start, int64_t length, uint8_t value) {
  if (!PrSelection) return;
  const int64_t size = int64_t(PrSelection->size());
  if (length <= 0 || start >= size) return;
  // start + length cannot overflow: it is only formed when start is negative or below size.
  const int64_t from = std::max<int64_t>(start, 0);
  const int64_t to = start < 0 ? std::min(start + length, size)
                               : (length >= size - start ? size : start + length);
  if (to <= from) return;
  std::fill(PrSelection->begin() + from, PrSelection->begin() + to, value);
}

void RenamerOperand::SelectRange(int64_t start, int64_t length) { MarkRange(start, length, 1); }

void RenamerOperand::DisselectRange(int64_t start, int64_t length) { MarkRange(start, length, 0); }

void RenamerOperand::SelectRange(int64_t k, int64_t start, int64_t length) {
  // The sum saturates, so an extreme start stays extreme and is clipped by MarkRange instead of
  // wrapping round into the text.
  SelectRange(RenamerText::SaturatingAdd(SelectionOffset(k), start), length);
}

void RenamerOperand::DisselectRange(int64_t k, int64_t start, int64_t length) {
  DisselectRange(RenamerText::SaturatingAdd(SelectionOffset(k), start), length);
}

void RenamerOperand::SelectAll() { SelectRange(0, int64_t(PrSource.size())); }

void RenamerOperand::SelectNone() { DisselectRange(0, int64_t(PrSource.size())); }

// Scans the mask once and records a run at each change from selected to unselected. The mask 0 1 1
// 0 1 gives runs at 1 with length 2 and at 4 with length 1. Runs that touch merge into one, and
// empty runs disappear.
void RenamerOperand::UpdateSelection() {
  runs_.clear();
  if (!PrSelection) return;
  const std::vector<uint8_t>& mask = *PrSelection;
  const int64_t size = int64_t(mask.size());
  bool previous = false;
  int64_t start = 0;
  for (int64_t i = 0; i < size; ++i) {
    const bool selected = mask[size_t(i)] != 0;
    if (!previous && selected) start = i;
    if (previous && !selected) runs_.push_back({start, i - start});
    previous = selected;
  }
  // A run that reaches the end of the text meets no unselected character after it and is closed
  // here.
  if (previous) runs_.push_back({start, size - start});
}
