#include "export/mat_level5_settings.h"

#include <cstdint>
#include <utility>

#include "export/mat_field_text.h"
#include "export/mat_level5_elements.h"
#include "export/mat_settings_struct.h"

namespace korvane {

namespace {

// Room for each field name and its terminating zero.
constexpr std::int32_t kFieldNameBytes = kMatMaxFieldName + 1;

using Fields = std::vector<std::pair<std::string, std::string>>;  // name, element

std::string DoubleScalar(double value) {
  std::string body = MatArrayHead(MatClass::kDouble, false, 1, 1, "");
  AppendMatElement(&body, MatDataType::kDouble, &value, sizeof value);
  return MatMatrix(body);
}

std::string LogicalScalar(bool value) {
  const std::uint8_t byte = value ? 1 : 0;
  std::string body = MatArrayHead(MatClass::kUint8, true, 1, 1, "");
  AppendMatElement(&body, MatDataType::kUint8, &byte, 1);
  return MatMatrix(body);
}

std::string CharRow(const std::string& text) {
  const std::vector<std::uint16_t> units = MatCharUnits(text);
  std::string data;
  for (const std::uint16_t unit : units) {
    data.push_back(static_cast<char>(unit & 0xff));
    data.push_back(static_cast<char>(unit >> 8));
  }
  std::string body =
      MatArrayHead(MatClass::kChar, false, 1, static_cast<std::uint32_t>(units.size()), "");
  AppendMatElement(&body, MatDataType::kUint16, data.data(), data.size());
  return MatMatrix(body);
}

// A 1 x 1 struct (named "" where name is null: a field's): after its head
// the length of a field name, the names, each in kFieldNameBytes and
// zero-filled, and then the fields' values in order.
std::string Struct(const char* name, const Fields& fields) {
  std::string body = MatArrayHead(MatClass::kStruct, false, 1, 1, name == nullptr ? "" : name);
  AppendMatElement(&body, MatDataType::kInt32, &kFieldNameBytes, sizeof kFieldNameBytes);
  std::string names;
  for (const auto& field : fields) {
    std::string padded = field.first.substr(0, kMatMaxFieldName);
    padded.resize(kFieldNameBytes, '\0');
    names += padded;
  }
  AppendMatElement(&body, MatDataType::kInt8, names.data(), names.size());
  for (const auto& field : fields) body += field.second;
  return MatMatrix(body);
}

}  // namespace

std::string MatLevel5Settings(const std::vector<RecordSetting>& settings,
                              const char* amplitudeUnit) {
  return MatSettingsStruct(settings, amplitudeUnit, DoubleScalar, LogicalScalar, CharRow, Struct);
}

}  // namespace korvane
