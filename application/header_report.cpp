#include "application/header_report.h"

#include <cmath>

#include "application/convert_request.h"
#include "application/failure_message.h"
#include "application/file_checks.h"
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

ReportField Number(const char* label, const std::string& digits, double value, std::string unit) {
  ReportField field;
  field.label = label;
  field.text = digits;
  field.number = digits;
  field.finite = std::isfinite(value);
  field.unit = std::move(unit);
  return field;
}

ReportField Count(const char* label, std::int64_t count, const char* unit = "") {
  return Number(label, std::to_string(count), 0.0, unit);
}

// A labelled row of the table, with the same text.
ReportField SettingField(const LabelledRow& row) {
  char text[kMaxFixedLength + 16];
  ReportField field;
  field.label = row.label;
  field.text.assign(text, AppendLabelledValue(row, LocalDateTime{}, text));
  field.number.assign(text, AppendLabelledNumber(row, text));
  field.finite = std::isfinite(row.number);
  field.unit = row.unit;
  field.textHasUnit = row.printedUnit[0] != '\0';
  return field;
}

}  // namespace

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
    if (row.label == std::string("Source") && field.text.empty()) {
      field.note = "source code " + std::to_string(header.sourceCode()) + " has no name";
    }
    f.push_back(field);
  }

  // What the header and the file's size imply.
  ReportField width = Count("Sample Width", q.sampleWidth * 8, "bits");
  width.text += " bits";
  width.textHasUnit = true;
  f.push_back(width);
  ReportField samples = Count("Sample Count", record.samples.count);
  const std::int64_t usedBytes = loaded.sampleBytesRead;
  const std::int64_t partial = usedBytes % q.sampleWidth;
  if (record.window.set) {
    samples.note = "the window's: samples " + std::to_string(record.window.first) + " to " +
                   std::to_string(record.window.first + record.samples.count - 1) + " of " +
                   std::to_string(record.window.wholeCount);
  } else if (loaded.samplesTruncated) {
    const std::int64_t leftOut =
        loaded.inputBytes - static_cast<std::int64_t>(kHeaderSize) - usedBytes;
    samples.note = "the first " + std::to_string(usedBytes) + " sample bytes; " +
                   std::to_string(leftOut) + " bytes after them are left out";
  } else if (partial != 0) {
    samples.note = "and " + std::to_string(partial) + " trailing byte(s) that are left out";
  }
  f.push_back(samples);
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
  f.push_back(Count("File Size", loaded.inputBytes, "bytes"));
  return report;
}

InfoEntry ReadHeaderReport(const std::string& input, bool whole, const SampleWindow& window) {
  InfoEntry entry;
  entry.report.file = input;
  if (IsFolder(input)) {
    entry.error = FolderInputReason();
    return entry;
  }
  WaveRecord record;
  const ConversionResult loaded = LoadWaveHeader(input.c_str(), &record, SampleByteLimit(whole));
  if (!loaded.ok()) {
    entry.error = FailureReason(loaded, "");
    return entry;
  }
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
