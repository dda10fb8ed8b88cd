/*
 * Turns a wave summary into an ordered list of labelled fields and prints nothing. Small helpers
 * make the fields: a numeric one carries its digits apart from the display text, with a unit and a
 * flag for finite values, so that a reader can use either form. The builder pushes them in the
 * order of the report, and completes a field's text or note before pushing it, since the list
 * receives a copy.
 */
#include "cli/header_report.h"

#include <cmath>

#include "conversion/derived_quantities.h"
#include "conversion/number_format.h"

namespace korvane::cli {

namespace {

// The formatter's return value gives the string its length, so nothing here depends on a
// terminating zero. The same holds for Fixed().
std::string Exponential(double value) {
  char text[kMaxExponentialLength];
  return std::string(text, FormatExponential(value, text));
}

std::string Fixed(double value) {
  char text[kMaxFixedLength];
  return std::string(text, FormatFixed(value, text));
}

// The digits arrive ready-made because their format differs from field to field; value serves only
// to clear finite for an infinity or a NaN.
ReportField Number(const char* label, const std::string& digits, double value, std::string unit) {
  ReportField field;
  field.label = label;
  field.text = digits;
  field.number = digits;
  field.finite = std::isfinite(value);
  field.unit = std::move(unit);
  return field;
}

// A value whose table text carries its unit: "1.000000e-006 s".
ReportField NumberWithUnitText(const char* label, const std::string& digits, double value,
                               const char* textUnit, const char* unit) {
  // Only text gains the unit, while number keeps the bare digits. The two units may differ, as
  // they do for the trigger time.
  ReportField field = Number(label, digits, value, unit);
  field.text = digits + " " + textUnit;
  field.textHasUnit = true;
  return field;
}

ReportField Text(const char* label, std::string text) {
  ReportField field;
  field.label = label;
  field.text = std::move(text);
  return field;
}

// An integer is always finite, so a constant 0.0 stands in for the value. The digits come straight
// from the integer and lose nothing to a conversion to double.
ReportField Count(const char* label, std::int64_t count, const char* unit = "") {
  return Number(label, std::to_string(count), 0.0, unit);
}

}  // namespace

HeaderReport BuildHeaderReport(const std::string& file, const WaveSummary& summary) {
  const WaveHeader& header = summary.header;
  const DerivedQuantities q = ComputeDerivedQuantities(header);
  const std::string gridUnit = std::string(q.unit) + "/grid";
  HeaderReport report;
  report.file = file;
  std::vector<ReportField>& f = report.fields;

  // The settings, worded and printed as in the table's labelled rows.
  const double recordLength = static_cast<double>(q.recordLengthF);
  f.push_back(NumberWithUnitText("Record Length", Fixed(recordLength), recordLength, "Points",
                                 "Points"));
  const double interval = static_cast<double>(q.sampleInterval);
  f.push_back(NumberWithUnitText("Sample Interval", Exponential(interval), interval, "s", "s"));
  // The table has always written a capital S after the trigger time.
  const double trigger = static_cast<double>(q.triggerSeconds);
  f.push_back(NumberWithUnitText("Trigger Time", Exponential(trigger), trigger, "S", "s"));
  ReportField source = Text("Source", q.sourceName);
  // An unnamed source keeps its empty text, and the note gives the code instead.
  if (source.text.empty()) {
    source.note = "source code " + std::to_string(header.sourceCode()) + " has no name";
  }
  f.push_back(source);
  f.push_back(Text("Vertical Units", gridUnit));
  f.push_back(Number("Vertical Scale", Exponential(q.verticalScaleOut), q.verticalScaleOut,
                     gridUnit));
  const double offset = static_cast<double>(q.verticalOffsetF);
  f.push_back(Number("Vertical Offset", Exponential(offset), offset, ""));
  f.push_back(Text("Horizontal Units", "s/grid"));
  f.push_back(Number("Horizontal Scale", Exponential(q.horizontalScale), q.horizontalScale,
                     "s/grid"));
  const double probe = static_cast<double>(q.probeAtten);
  f.push_back(Number("Probe Atten", Exponential(probe), probe, ""));

  // What the header and the file's size imply.
  ReportField width = Count("Sample Width", q.sampleWidth * 8, "bits");
  // Number keeps the bare count: a width of 2 bytes gives the number "16" and the text "16 bits".
  width.text += " bits";
  width.textHasUnit = true;
  f.push_back(width);
  ReportField samples = Count("Sample Count", summary.usedSamples());
  // Bytes that do not fill a last sample: 1001 bytes of 2-byte samples leave 1. The width must not
  // be zero here.
  const std::int64_t partial = summary.usedSampleBytes() % q.sampleWidth;
  // Truncation takes precedence, and a partial sample is then not mentioned. With 1200 bytes in
  // the sample area and 1000 used, the note says 200 are left out.
  if (summary.truncated()) {
    samples.note = "the first " + std::to_string(summary.usedSampleBytes()) +
                   " sample bytes; " +
                   std::to_string(summary.sampleAreaBytes - summary.usedSampleBytes()) +
                   " bytes after them are left out";
  } else if (partial != 0) {
    samples.note = "and " + std::to_string(partial) + " trailing byte(s) that are left out";
  }
  f.push_back(samples);
  ReportField span = Count("Span", q.span);
  span.note = "from " + std::to_string(header.spanFirst()) + " to " +
              std::to_string(header.spanLast());
  f.push_back(span);
  ReportField timeStep = Number("Time Step", Exponential(q.timeStep), q.timeStep, "s");
  timeStep.note = "between two rows of the table";
  f.push_back(timeStep);
  // The unit is the header's own vertical unit, without the "/grid" that the vertical scale
  // carries.
  ReportField ampStep = Number("Amplitude Step", Exponential(q.ampStep), q.ampStep, q.unit);
  ampStep.note = "per sample count";
  f.push_back(ampStep);
  f.push_back(Count("File Size", summary.fileBytes, "bytes"));
  return report;
}

}  // namespace korvane::cli
