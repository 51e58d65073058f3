#pragma once
// The golden harness's table: one row per filter with its reference implementation, the slider
// ends of its setting dialog (in parameter units) and any further settings worth a picture.
// The cases of a row are its defaults, then each number parameter at the ends of its table
// range, then at the ends of its dialog range, then the further settings, without repeats.
// Adding a filter: its reference in reference/, and a row in GoldenTable.cpp.
#include "Fixtures.h"
#include "reference/Reference.h"

#include <vector>

namespace FxGolden {

struct DialogRange {
  const char* key;
  double minimum;
  double maximum;
};

struct Row {
  const char* filter;
  fxref::ReferenceFn reference;
  std::vector<DialogRange> dialog;
  std::vector<FxFixtures::Settings> extra;
};

const std::vector<Row>& Rows();
// The row of a filter, or null.
const Row* RowOf(const QString& filter);
std::vector<FxFixtures::Settings> CasesOf(const Row& row);
// Where the golden picture of a filter lives: its cases stacked from the top, each one
// FxFixtures::GoldenRect() high.
QString GoldenPath(const QString& filter);

}  // namespace FxGolden
