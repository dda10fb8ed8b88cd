/*
 * Builds the settings struct as a tree of matio variables: MatSettingsStruct walks the settings
 * and calls the makers below, children before the struct that holds them. Each node is owned by a
 * MatVar until its parent takes it, and a null child makes its parent null, so one failure turns
 * the whole result null.
 */
#include "export/mat_settings.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "export/mat_field_text.h"
#include "export/mat_settings_struct.h"

namespace korvane {

namespace {

struct MatVarDeleter {
  void operator()(matvar_t* variable) const { Mat_VarFree(variable); }
};
using MatVar = std::unique_ptr<matvar_t, MatVarDeleter>;

MatVar DoubleScalar(double value) {
  std::size_t dims[2] = {1, 1};
  // matio copies the data unless told not to by MAT_F_DONT_COPY_DATA, so the address of a
  // parameter will do.
  return MatVar(Mat_VarCreate(nullptr, MAT_C_DOUBLE, MAT_T_DOUBLE, 2, dims, &value, 0));
}

MatVar LogicalScalar(bool value) {
  std::uint8_t byte = value ? 1 : 0;
  std::size_t dims[2] = {1, 1};
  return MatVar(Mat_VarCreate(nullptr, MAT_C_UINT8, MAT_T_UINT8, 2, dims, &byte, MAT_F_LOGICAL));
}

MatVar CharRow(const std::string& text) {
  std::vector<std::uint16_t> units = MatCharUnits(text);
  // Counted in UTF-16 units: a character above U+FFFF takes two columns, and an empty text gives 1
  // x 0.
  std::size_t dims[2] = {1, units.size()};
  return MatVar(Mat_VarCreate(nullptr, MAT_C_CHAR, MAT_T_UINT16, 2, dims,
                              units.empty() ? nullptr : units.data(), 0));
}

// A 1 x 1 struct of the given fields (taken over); null on failure.
MatVar Struct(const char* name, std::vector<std::pair<std::string, MatVar>> fields) {
  std::vector<const char*> names;
  for (const auto& field : fields) names.push_back(field.first.c_str());
  // The call below passes no count; this null ends the list.
  names.push_back(nullptr);
  const std::size_t dims[2] = {1, 1};
  MatVar structure(Mat_VarCreateStruct2(name, 2, dims, names.data()));
  if (!structure) return nullptr;
  for (auto& field : fields) {
    // On this return structure frees the fields already attached, and the vector those still in
    // it.
    if (!field.second) return nullptr;
    // The struct owns the field from here; it had no earlier one to return.
    Mat_VarSetStructFieldByName(structure.get(), field.first.c_str(), 0, field.second.release());
  }
  return structure;
}

}  // namespace

matvar_t* NewMatSettings(const std::vector<RecordSetting>& settings, const char* amplitudeUnit) {
  return MatSettingsStruct(settings, amplitudeUnit, DoubleScalar, LogicalScalar, CharRow, Struct)
      .release();
}

}  // namespace korvane
