/*
 * Builds the labelled rows as data first and turns them into text later. DescribeLabelledRows
 * fills in label, kind, value and units from the derived quantities, and the Append functions
 * choose the formatting by kind. AppendLabelledValue leaves numbers to AppendLabelledNumber, so
 * both give the same digits. The Append functions return the new end of the text and write no
 * terminating zero.
 */
#include "conversion/table/labelled_rows.h"

#include <cstring>

#include "conversion/number_text/integer_digits.h"
#include "conversion/number_text/number_format.h"

namespace korvane {

namespace {

// The row keeps the pointers, not copies, so the text must outlive the row.
LabelledRow Text(const char* label, const char* text) {
  LabelledRow row;
  row.label = label;
  row.text = text;
  return row;
}

// unit says what the number is measured in, while printedUnit is what the table shows. Vertical
// Scale has the first but not the second, so it prints as a bare number.
LabelledRow Number(const char* label, LabelledValue kind, double number, const char* unit,
                   const char* printedUnit = "") {
  LabelledRow row;
  row.label = label;
  row.kind = kind;
  row.number = number;
  row.unit = unit;
  row.printedUnit = printedUnit;
  return row;
}

char* AppendText(const char* text, char* out) {
  const std::size_t length = std::strlen(text);
  std::memcpy(out, text, length);
  return out + length;
}

}  // namespace

LabelledRows DescribeLabelledRows(const DerivedQuantities& q) {
  constexpr LabelledValue kFixed = LabelledValue::kFixed;
  constexpr LabelledValue kExponential = LabelledValue::kExponential;
  // The text stays empty because the time is taken from now when the row is printed.
  LabelledRow genTime = Text("GenTime", "");
  genTime.kind = LabelledValue::kDateTime;
  genTime.setting = false;
  LabelledRow fileName = Text("FileName", "");  // the field has always been empty
  fileName.setting = false;
  // The order here is the order of the rows in the array, whose size is fixed by
  // kLabelledRowCount. An entry left out would leave a blank default row at the end.
  return LabelledRows{
      genTime,
      fileName,
      Number("Record Length", kFixed, static_cast<double>(q.recordLength), "Points", "Points"),
      Number("Sample Interval", kExponential, static_cast<double>(q.sampleInterval), "s", "s"),
      // The table has always written a capital S after the trigger time.
      Number("Trigger Time", kExponential, static_cast<double>(q.triggerSeconds), "s", "S"),
      Text("Source", q.sourceName),
      Text("Vertical Units", q.verticalUnits),
      Number("Vertical Scale", kExponential, q.verticalScale, q.verticalUnits),
      Number("Vertical Offset", kExponential, static_cast<double>(q.verticalOffset), ""),
      Text("Horizontal Units", "s/grid"),
      Number("Horizontal Scale", kExponential, q.horizontalScale, "s/grid"),
      Number("Probe Atten", kExponential, static_cast<double>(q.probeAttenuation), ""),
  };
}

char* AppendLabelledNumber(const LabelledRow& row, char* out) {
  switch (row.kind) {
    case LabelledValue::kFixed: return FormatFixed(row.number, out);
    case LabelledValue::kExponential: return FormatExponential(row.number, out);
    case LabelledValue::kDateTime:
    case LabelledValue::kText: break;
  }
  return out;
}

char* AppendLabelledValue(const LabelledRow& row, const LocalDateTime& now, char* out) {
  switch (row.kind) {
    case LabelledValue::kDateTime:
      out = AppendPaddedInt(now.year, 4, out);
      *out++ = '-';
      out = AppendPaddedInt(now.month, 2, out);
      *out++ = '-';
      out = AppendPaddedInt(now.day, 2, out);
      *out++ = ' ';
      out = AppendPaddedInt(now.hour, 2, out);
      *out++ = ':';
      return AppendPaddedInt(now.minute, 2, out);
    case LabelledValue::kText: return AppendText(row.text, out);
    // Numbers leave the switch for the shared path below, where 1000 with the printed unit Points
    // becomes "1000.000000 Points".
    case LabelledValue::kFixed:
    case LabelledValue::kExponential: break;
  }
  out = AppendLabelledNumber(row, out);
  // Without a printed unit the separating space is left out too, so the field ends with the last
  // digit.
  if (row.printedUnit[0] != '\0') {
    *out++ = ' ';
    out = AppendText(row.printedUnit, out);
  }
  return out;
}

}  // namespace korvane
