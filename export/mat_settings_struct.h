// The fields of the settings struct, the same in both mat files (Level 5
// and 7.3), so that both load as the same struct: each setting under its
// MatFieldName as a double, a logical or a char row; "units", a struct of
// each setting's unit and those of time and amplitude; "text", a struct of
// every setting's text. Each writer makes the values in its own form.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "export/mat_field_text.h"
#include "export/record_settings.h"

namespace korvane {

// The struct named "settings", made by the writer's doubleScalar(double),
// logicalScalar(bool), charRow(text) and makeStruct(name, fields), where
// name is null for a struct that is itself a field and fields is a vector of
// (name, value) pairs, taken over.
template <typename DoubleScalar, typename LogicalScalar, typename CharRow, typename MakeStruct>
auto MatSettingsStruct(const std::vector<RecordSetting>& settings, const char* amplitudeUnit,
                       DoubleScalar doubleScalar, LogicalScalar logicalScalar, CharRow charRow,
                       MakeStruct makeStruct) {
  using Fields = std::vector<std::pair<std::string, decltype(charRow(std::string()))>>;
  Fields values;
  Fields units;
  Fields texts;
  for (const RecordSetting& setting : settings) {
    const std::string name = MatFieldName(setting.name);
    switch (setting.type) {
      case SettingType::kNumber: values.emplace_back(name, doubleScalar(setting.number)); break;
      case SettingType::kFlag: values.emplace_back(name, logicalScalar(setting.flag)); break;
      case SettingType::kText: values.emplace_back(name, charRow(setting.text)); break;
    }
    if (!setting.unit.empty()) units.emplace_back(name, charRow(setting.unit));
    texts.emplace_back(name, charRow(setting.text));
  }
  units.emplace_back("time", charRow("s"));
  units.emplace_back("amplitude", charRow(amplitudeUnit));
  values.emplace_back("units", makeStruct(nullptr, std::move(units)));
  values.emplace_back("text", makeStruct(nullptr, std::move(texts)));
  return makeStruct("settings", std::move(values));
}

}  // namespace korvane
