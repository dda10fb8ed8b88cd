// The --info report of one waveform file: its acquisition settings under the
// labels of the table's rows ("Record Length", "Sample Interval", ...) with
// the values printed exactly as the table prints them, then what the header
// and the file's size imply (sample width and count, span, steps).
#pragma once

#include <string>
#include <vector>

#include "conversion/job/conversion_result.h"
#include "conversion/input/wave_record.h"

namespace korvane::cli {

struct ReportField {
  std::string label;
  std::string text;          // the value as the table prints it, or our own text
  std::string number;        // the numeric part of text; "" for names and units
  bool finite = true;        // false for the legacy infinity and NaN markers, and unknowns
  std::string unit;          // "" when the value has none
  bool textHasUnit = false;  // text already ends in the unit, as in the table
  std::string note;          // an explanation shown after the value, or ""
};

struct HeaderReport {
  std::string file;
  std::vector<ReportField> fields;
};

// record and loaded as LoadWaveHeader gave them, without a failure.
HeaderReport BuildHeaderReport(const std::string& file, const WaveRecord& record,
                               const ConversionResult& loaded);

}  // namespace korvane::cli
