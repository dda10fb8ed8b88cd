// The settings every binary export stores beside the samples, so that a
// capture is self-describing in the tool it lands in: the twelve labelled
// values of the table (as printed, and as numbers with their units), the
// input's name, the sample count (with where a window lies, for a window),
// the time step, and whether the input was cut at the sample cap. Formats may append their own (a
// rounded sample rate) before storing them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "conversion/job/local_clock.h"
#include "conversion/input/wave_record.h"
#include "export/sample_rate.h"

namespace korvane {

enum class SettingType {
  kText,    // text only
  kNumber,  // number, with text as the table prints it (or our own digits)
  kFlag,    // flag, with text "yes" or "no"
};

struct RecordSetting {
  std::string name;  // the table's label ("Record Length") or ours ("Sample Count")
  SettingType type = SettingType::kText;
  std::string text;
  double number = 0;  // the value itself, not its printed digits
  bool flag = false;
  std::string unit;  // "" when it has none
};

struct RecordSettingsRequest {
  std::string fileName;  // the input's name as the user gave it (UTF-8)
  bool samplesTruncated = false;
  LocalDateTime now;  // the GenTime row
};

std::vector<RecordSetting> DescribeRecordSettings(const WaveRecord& record,
                                                  const RecordSettingsRequest& request);

// "Sample Rate" (whole hertz) and "Sample Rate Rounded" (whether 1 / time
// step was not a whole number of hertz, with the exact quotient in its text),
// for the formats that store a rate instead of the time step.
// "Amplitude Step": the volts (or amperes) one sample count stands for, as
// the shortest digits that read back the same, and "Sample Values", how the
// file's samples give the amplitude: raw counts (amplitude = count x step,
// made a float) when counts, else floats in the unit.
void AppendSampleValueSettings(const WaveRecord& record, bool counts,
                               std::vector<RecordSetting>* settings);

void AppendSampleRateSettings(double timeStep, const SampleRate& rate,
                              std::vector<RecordSetting>* settings);

// One JSON object keyed by name; each value an object with "text", "value"
// (a number, null when not finite, or true/false) and "unit" when there is one.
std::string RecordSettingsJson(const std::vector<RecordSetting>& settings);

}  // namespace korvane
