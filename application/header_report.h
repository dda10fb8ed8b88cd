// The --info report of one waveform file: its acquisition settings under the
// labels of the table's rows ("Record Length", "Sample Interval", ...) with
// the values printed exactly as the table prints them (and their exact
// values beside), then what the header and the file's size imply (sample
// width and count, span, steps, size, whether the cap cut the samples).
#pragma once

#include <string>
#include <vector>

#include "application/sample_window.h"
#include "conversion/job/conversion_result.h"
#include "conversion/input/wave_record.h"

namespace korvane::application {

struct ReportField {
  std::string label;
  std::string text;          // the value as the table prints it, or our own text
  std::string number;        // the exact value as JSON writes it (a count, the shortest
                             // digits of a double, true or false); "" for names and units
  bool finite = true;        // false for infinities and NaNs, which JSON writes as null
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

// A report, or the failure of a file.
struct InfoEntry {
  HeaderReport report;  // its file set in both cases
  std::string error;    // why it could not be read, as korvane-convert words it; empty for a report
};

// The report of the file at input, its samples counted within the cap
// unless whole, and then those of the window when one is set (a window
// with no sample is a failure); a folder is refused before it is opened.
// "-" is standard input when dashIsStandardStream.
InfoEntry ReadHeaderReport(const std::string& input, bool whole,
                           const SampleWindow& window = SampleWindow{},
                           bool dashIsStandardStream = false);

}  // namespace korvane::application
