/*
 * Collects a record's settings as a list of named entries and turns such a list into JSON.
 * DescribeRecordSettings makes the base list, the two Append functions extend a list the caller
 * owns, and RecordSettingsJson comes last, since it serialises what the list holds at that moment.
 * List order becomes key order.
 */
#include "export/record_settings.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "conversion/table/labelled_rows.h"
#include "conversion/input/unicode_text.h"
#include "export/window_settings.h"

namespace korvane {

namespace {

// text is passed apart from number so that the printed form may be rounded while number keeps the
// full value.
RecordSetting Number(const std::string& name, double number, const std::string& text,
                     const std::string& unit) {
  RecordSetting setting;
  setting.name = name;
  setting.type = SettingType::kNumber;
  setting.number = number;
  setting.text = text;
  setting.unit = unit;
  return setting;
}

// std::to_string would print 1e-9 as 0.000000. NaN and infinity come out as "null", since JSON has
// no form for them.
std::string Shortest(double number) {
  return nlohmann::json(number).dump();  // the shortest digits that read back the same
}

}  // namespace

std::vector<RecordSetting> DescribeRecordSettings(const WaveRecord& record,
                                                  const RecordSettingsRequest& request) {
  std::vector<RecordSetting> settings;
  for (const LabelledRow& labelled : DescribeLabelledRows(record.quantities)) {
    char value[128];
    const std::string text(value, AppendLabelledValue(labelled, request.now, value));
    if (labelled.kind == LabelledValue::kFixed || labelled.kind == LabelledValue::kExponential) {
      settings.push_back(Number(labelled.label, labelled.number, text, labelled.unit));
    } else {
      RecordSetting setting;
      setting.name = labelled.label;
      setting.text = text;
      settings.push_back(setting);
    }
  }
  RecordSetting file;
  file.name = "File";
  file.text = ValidUtf8(request.fileName);
  settings.push_back(file);
  const std::int64_t count = record.samples.count;
  // The double is exact up to 2^53; the text keeps all digits beyond that.
  settings.push_back(Number("Sample Count", static_cast<double>(count), std::to_string(count), ""));
  if (record.window.set) {
    for (const WindowSetting& window : WindowSettingsOf(record)) {
      settings.push_back(
          Number(window.name, static_cast<double>(window.value), std::to_string(window.value), ""));
    }
  }
  const double step = record.quantities.timeStep;
  settings.push_back(Number("Time Step", step, Shortest(step), "s"));
  RecordSetting truncated;
  truncated.name = "Samples Truncated";
  truncated.type = SettingType::kFlag;
  truncated.flag = request.samplesTruncated;
  truncated.text = truncated.flag ? "yes" : "no";
  settings.push_back(truncated);
  return settings;
}

// counts changes the description alone, so it must match how the caller stores the samples; a
// width of 2 gives "16-bit counts".
void AppendSampleValueSettings(const WaveRecord& record, bool counts,
                               std::vector<RecordSetting>* settings) {
  const double step = record.quantities.amplitudeStep;
  const std::string unit = record.quantities.unit;
  settings->push_back(Number("Amplitude Step", step, Shortest(step), unit));
  RecordSetting values;
  values.name = "Sample Values";
  values.text = counts ? std::to_string(8 * record.samples.width) +
                             "-bit counts as read: amplitude = count x Amplitude Step, as a float"
                       : "amplitudes in " + unit + " as 32-bit floats";
  settings->push_back(values);
}

// rate must come from the same timeStep. A step of 3e-9 gives 333333333 Hz and a flag of true,
// with the unrounded quotient in the text. Check rate.valid beforehand: an invalid rate from
// SampleRateOf would be stored as 0 Hz.
void AppendSampleRateSettings(double timeStep, const SampleRate& rate,
                              std::vector<RecordSetting>* settings) {
  settings->push_back(
      Number("Sample Rate", static_cast<double>(rate.hertz), std::to_string(rate.hertz), "Hz"));
  RecordSetting rounded;
  rounded.name = "Sample Rate Rounded";
  rounded.type = SettingType::kFlag;
  rounded.flag = rate.rounded;
  rounded.text =
      rate.rounded ? "yes, from 1 / time step = " + Shortest(1.0 / timeStep) + " Hz" : "no";
  settings->push_back(rounded);
}

std::string RecordSettingsJson(const std::vector<RecordSetting>& settings) {
  // ordered_json keeps insertion order; plain json would sort the keys.
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (const RecordSetting& setting : settings) {
    nlohmann::ordered_json entry = {{"text", setting.text}};
    if (setting.type == SettingType::kNumber) {
      entry["value"] = std::isfinite(setting.number) ? nlohmann::ordered_json(setting.number)
                                                     : nlohmann::ordered_json(nullptr);
    } else if (setting.type == SettingType::kFlag) {
      entry["value"] = setting.flag;
    }
    if (!setting.unit.empty()) entry["unit"] = setting.unit;
    // A repeated name replaces the earlier entry, so names have to be unique within a list.
    object[setting.name] = entry;
  }
  // Names and texts from the header may hold bytes that are no UTF-8.
  return object.dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace korvane
