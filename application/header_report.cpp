/*
 * Turns a waveform file's header into a list of labelled fields, each with a printed text and an
 * exact number for JSON. ReadHeaderReport loads the header, narrows the record to the window and
 * passes both to BuildHeaderReport; a failure on the way ends in the entry's error instead.
 * BuildHeaderReport takes the settings from the table's own row descriptions, then adds fields
 * derived from the record and the load result. The small helpers above it keep text, number, unit
 * and finite consistent.
 */
#include "application/header_report.h"

#include <charconv>
#include <cmath>

#include "application/convert_request.h"
#include "application/failure_message.h"
#include "application/file_checks.h"
#include "application/standard_streams.h"
#include "conversion/input/wave_reader.h"

#include "conversion/table/labelled_rows.h"
#include "conversion/job/local_clock.h"
#include "conversion/number_text/number_format.h"
#include "conversion/input/wave_header.h"

namespace korvane::application {

namespace {

std::string Exponential(double value) {
  char text[kMaxExponentialLength];
  return std::string(text, FormatExponential(value, text));
}

// The exact value as JSON holds it: the shortest digits that read back as
// the same double, with a point or an exponent so that a reader takes it
// for a real number rather than a count.
std::string ExactNumber(double value) {
  char text[32];
  const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
  std::string digits(text, written.ptr);
  // 1000 comes out of to_chars as "1000" and becomes "1000.0"; 0.5 and 1e+22 already read as real
  // numbers. An infinity or NaN gets a meaningless ".0" too, which is why callers set finite
  // beside the number.
  if (digits.find_first_of(".e") == std::string::npos) digits += ".0";
  return digits;
}

// text: the table's words for the value.
ReportField Number(const char* label, const std::string& text, double value, std::string unit) {
  ReportField field;
  field.label = label;
  field.text = text;
  field.number = ExactNumber(value);
  field.finite = std::isfinite(value);
  field.unit = std::move(unit);
  return field;
}

ReportField Count(const char* label, std::int64_t count, const char* unit = "") {
  ReportField field;
  field.label = label;
  field.text = std::to_string(count);
  field.number = field.text;
  field.unit = unit;
  return field;
}

// The number is a bare JSON true or false, while the text is for people.
ReportField Flag(const char* label, bool flag) {
  ReportField field;
  field.label = label;
  field.text = flag ? "yes" : "no";
  field.number = flag ? "true" : "false";
  return field;
}

// A labelled row of the table, with the same text.
ReportField SettingField(const LabelledRow& row) {
  char text[kMaxFixedLength + 16];
  ReportField field;
  field.label = row.label;
  field.text.assign(text, AppendLabelledValue(row, LocalDateTime{}, text));
  // Rows of the other kinds keep an empty number, which marks them as names rather than values.
  if (row.kind == LabelledValue::kFixed || row.kind == LabelledValue::kExponential) {
    field.number = ExactNumber(row.number);
  }
  field.finite = std::isfinite(row.number);
  field.unit = row.unit;
  // A printed unit is already part of the text, so a reader of the field must not add it again.
  field.textHasUnit = row.printedUnit[0] != '\0';
  return field;
}

}  // namespace

// The record must come from a successful load: the sample width divides the byte count below, so
// it can't be zero.
HeaderReport BuildHeaderReport(const std::string& file, const WaveRecord& record,
                               const ConversionResult& loaded) {
  const WaveHeader& header = record.header;
  const DerivedQuantities& q = record.quantities;
  HeaderReport report;
  report.file = file;
  std::vector<ReportField>& f = report.fields;

  // The settings, worded and printed as in the table's labelled rows.
  for (const LabelledRow& row : DescribeLabelledRows(q)) {
    if (!row.setting) continue;
    ReportField field = SettingField(row);
    // Comparing with a std::string compares the characters, even where the label is a plain char
    // pointer.
    if (row.label == std::string("Source") && field.text.empty()) {
      field.note = "source code " + std::to_string(header.sourceCode()) + " has no name";
    }
    f.push_back(field);
  }

  // What the header and the file's size imply.
  ReportField width = Count("Sample Width", q.sampleWidth * 8, "bits");
  // Only the text gets the unit; for 2-byte samples it reads "16 bits" while the number stays 16.
  width.text += " bits";
  width.textHasUnit = true;
  f.push_back(width);
  ReportField samples = Count("Sample Count", record.samples.count);
  const std::int64_t usedBytes = loaded.sampleBytesRead;
  const std::int64_t partial = usedBytes % q.sampleWidth;
  // One note at most, the window's first, then the cap's, then the odd bytes'. The window's last
  // index is inclusive: first 100 with 50 samples gives "100 to 149".
  if (record.window.set) {
    samples.note = "the window's: samples " + std::to_string(record.window.first) + " to " +
                   std::to_string(record.window.first + record.samples.count - 1) + " of " +
                   std::to_string(record.window.wholeCount);
  } else if (loaded.samplesTruncated) {
    // A stream that went on past them: how far is not known.
    const std::string leftOut =
        loaded.inputBytes < 0 ? "the bytes after them"
                              : std::to_string(loaded.inputBytes -
                                               static_cast<std::int64_t>(kHeaderSize) - usedBytes) +
                                    " bytes after them";
    samples.note =
        "the first " + std::to_string(usedBytes) + " sample bytes; " + leftOut + " are left out";
  } else if (partial != 0) {
    // With 2-byte samples, 1001 bytes read leave 1 byte that makes no whole sample.
    samples.note = "and " + std::to_string(partial) + " trailing byte(s) that are left out";
  }
  f.push_back(samples);
  if (record.window.set) f.push_back(Count("First Sample", record.window.first));
  ReportField span = Count("Span", q.span);
  span.note =
      "from " + std::to_string(header.spanFirst()) + " to " + std::to_string(header.spanLast());
  f.push_back(span);
  ReportField timeStep = Number("Time Step", Exponential(q.timeStep), q.timeStep, "s");
  timeStep.note = "between two rows of the table";
  f.push_back(timeStep);
  ReportField amplitudeStep =
      Number("Amplitude Step", Exponential(q.amplitudeStep), q.amplitudeStep, q.unit);
  amplitudeStep.note = "per sample count";
  f.push_back(amplitudeStep);
  ReportField size = Count("File Size", loaded.inputBytes, "bytes");
  // Count has already written the negative size into text and number. The text is replaced,
  // textHasUnit keeps "bytes" from following "unknown", and finite makes JSON write null instead
  // of the number.
  if (loaded.inputBytes < 0) {
    size.text = "unknown";
    size.textHasUnit = true;
    size.finite = false;  // null
    size.note = "a stream that goes on past the sample bytes read";
  }
  f.push_back(size);
  f.push_back(Flag("Samples Truncated", loaded.samplesTruncated));
  return report;
}

InfoEntry ReadHeaderReport(const std::string& input, bool whole, const SampleWindow& window,
                           bool dashIsStandardStream) {
  InfoEntry entry;
  entry.report.file = input;
  const OpenWaveInputFunction open = InputOpener(input, dashIsStandardStream);
  // The folder test applies only when InputOpener gives no opener for the input, and comes before
  // the load so that a folder gets its own reason.
  if (open == nullptr && IsFolder(input)) {
    entry.error = FolderInputReason();
    return entry;
  }
  WaveRecord record;
  const ConversionResult loaded =
      LoadWaveHeader(input.c_str(), &record, SampleByteLimit(whole), open);
  if (!loaded.ok()) {
    // No output name is passed, since a report writes no file.
    entry.error = FailureReason(loaded, "");
    return entry;
  }
  // Taken before ApplySampleWindow, which may change the record's count; WindowReason needs the
  // count of the whole input.
  const std::int64_t wholeCount = record.samples.count;
  const WindowProblem problem = ApplySampleWindow(window, &record);
  if (problem != WindowProblem::kNone) {
    entry.error = WindowReason(problem, wholeCount);
    return entry;
  }
  entry.report = BuildHeaderReport(input, record, loaded);
  return entry;
}

}  // namespace korvane::application
