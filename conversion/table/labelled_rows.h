// The twelve labelled rows at the top of every table (label, value, unit),
// described once: the table prints them, and --info reports the settings
// among them under the same labels with the same digits.
#pragma once

#include <array>

#include "conversion/input/derived_quantities.h"
#include "conversion/job/local_clock.h"

namespace korvane {

enum class LabelledValue {
  kDateTime,     // the local time of the conversion, "2024-05-06 14:07"
  kText,         // text as it stands
  kFixed,        // "%f" of number
  kExponential,  // "%e" of number
};

struct LabelledRow {
  const char* label = "";
  LabelledValue kind = LabelledValue::kText;
  double number = 0;             // kFixed, kExponential
  const char* text = "";         // kText
  const char* printedUnit = "";  // printed after the number and a space, or ""
  const char* unit = "";         // what number is measured in, or ""
  bool setting = true;           // false for the rows about the run, not the file
};

inline constexpr int kLabelledRowCount = 12;
using LabelledRows = std::array<LabelledRow, kLabelledRowCount>;

LabelledRows DescribeLabelledRows(const DerivedQuantities& q);

// The number of a kFixed or kExponential row as the table prints it, without
// the unit; writes nothing for other rows. At most kMaxFixedLength bytes.
char* AppendLabelledNumber(const LabelledRow& row, char* out);

// The row's value field as the table prints it ("1000.000000 Points", "CH2",
// "2024-05-06 14:07"); now is only read for the kDateTime row.
char* AppendLabelledValue(const LabelledRow& row, const LocalDateTime& now, char* out);

}  // namespace korvane
