/*
 * Turns the list of record settings into one matio struct of values, with two nested structs for
 * the units and the printed texts. A setting's label becomes one field name used in all three, so
 * its value, unit and text are found alike. A piece that could not be created travels on as null
 * until Struct meets it and returns null itself, so one failure makes the whole result null.
 */
#include "export/mat_settings.h"

#include <cctype>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace korvane {

namespace {

// MATLAB's namelengthmax.
constexpr std::size_t kMaxFieldName = 63;

struct MatVarDeleter {
  void operator()(matvar_t* variable) const { Mat_VarFree(variable); }
};
using MatVar = std::unique_ptr<matvar_t, MatVarDeleter>;

// "Record Length" -> "RecordLength", "Probe Atten" -> "ProbeAtten": the words
// joined, each begun in capitals; a name that would not start with a letter
// gets an "x" before it, as MATLAB's matlab.lang.makeValidName does.
std::string FieldName(const std::string& label) {
  std::string name;
  bool wordStart = true;
  for (const char c : label) {
    const unsigned char byte = static_cast<unsigned char>(c);
    // The ASCII test comes first, so the bytes of a multi-byte character only separate words,
    // whatever the locale.
    if (byte < 0x80 && std::isalnum(byte)) {
      name += wordStart ? static_cast<char>(std::toupper(byte)) : c;
      wordStart = false;
    } else {
      wordStart = true;
    }
  }
  // The "x" goes in before the cut, so the limit counts it too: "2nd edge" becomes "x2ndEdge", and
  // a label without letters or digits becomes "x".
  if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) name.insert(0, "x");
  if (name.size() > kMaxFieldName) name.resize(kMaxFieldName);
  return name;
}

// MATLAB's char arrays hold UTF-16 code units. Bytes that are no UTF-8 (a
// header's names can hold any) become U+FFFD, as in the JSON of the settings.
std::vector<std::uint16_t> Utf16Of(const std::string& text) {
  std::vector<std::uint16_t> units;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size) {
    const unsigned char lead = bytes[i];
    // Stays U+FFFD for a byte that can't start a sequence, such as a lone continuation byte.
    std::uint32_t code = 0xFFFD;
    std::size_t length = 1;
    std::size_t need = 0;
    std::uint32_t least = 0;
    if (lead < 0x80) {
      code = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      need = 1, least = 0x80, code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      need = 2, least = 0x800, code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      need = 3, least = 0x10000, code = lead & 0x07u;
    }
    if (need > 0) {
      std::size_t k = 1;
      while (k <= need && i + k < size && (bytes[i + k] & 0xC0) == 0x80) {
        code = code << 6 | (bytes[i + k] & 0x3Fu);
        ++k;
      }
      const bool whole = k == need + 1;
      // The lower bound refuses overlong forms (E0 80 80 decodes to 0, below 0x800), and surrogate
      // codes are refused as well. On failure length stays 1, so the bytes after the lead are
      // looked at again: E2 82 41 gives U+FFFD, U+FFFD, "A".
      if (whole && code >= least && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
        length = k;
      } else {
        code = 0xFFFD;
      }
    }
    if (code >= 0x10000) {
      // A surrogate pair: U+1F600 leaves 0xF600, whose upper bits give D83D and lower ten bits
      // DE00.
      units.push_back(static_cast<std::uint16_t>(0xD800 + ((code - 0x10000) >> 10)));
      units.push_back(static_cast<std::uint16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<std::uint16_t>(code));
    }
    i += length;
  }
  return units;
}

// Without a flag against it matio copies the data, so the address of a parameter or local is
// enough here and in the next two.
MatVar DoubleScalar(double value) {
  std::size_t dims[2] = {1, 1};
  return MatVar(Mat_VarCreate(nullptr, MAT_C_DOUBLE, MAT_T_DOUBLE, 2, dims, &value, 0));
}

MatVar LogicalScalar(bool value) {
  std::uint8_t byte = value ? 1 : 0;
  std::size_t dims[2] = {1, 1};
  return MatVar(Mat_VarCreate(nullptr, MAT_C_UINT8, MAT_T_UINT8, 2, dims, &byte, MAT_F_LOGICAL));
}

// The row's length counts UTF-16 units, not bytes; an empty text becomes 1 x 0.
MatVar CharRow(const std::string& text) {
  std::vector<std::uint16_t> units = Utf16Of(text);
  std::size_t dims[2] = {1, units.size()};
  return MatVar(Mat_VarCreate(nullptr, MAT_C_CHAR, MAT_T_UINT16, 2, dims,
                              units.empty() ? nullptr : units.data(), 0));
}

// A 1 x 1 struct of the given fields (taken over); null on failure.
MatVar Struct(const char* name, std::vector<std::pair<std::string, MatVar>> fields) {
  // These pointers borrow the strings in fields, which must stay unchanged until the struct is
  // made; the null ends the list.
  std::vector<const char*> names;
  for (const auto& field : fields) names.push_back(field.first.c_str());
  names.push_back(nullptr);
  const std::size_t dims[2] = {1, 1};
  MatVar structure(Mat_VarCreateStruct2(name, 2, dims, names.data()));
  if (!structure) return nullptr;
  for (auto& field : fields) {
    // Returning here frees the structure with the fields it already took, while the rest are freed
    // with the vector.
    if (!field.second) return nullptr;
    // The struct owns the field from here; it had no earlier one to return.
    Mat_VarSetStructFieldByName(structure.get(), field.first.c_str(), 0, field.second.release());
  }
  return structure;
}

}  // namespace

matvar_t* NewMatSettings(const std::vector<RecordSetting>& settings, const char* amplitudeUnit) {
  std::vector<std::pair<std::string, MatVar>> values;
  std::vector<std::pair<std::string, MatVar>> units;
  std::vector<std::pair<std::string, MatVar>> texts;
  for (const RecordSetting& setting : settings) {
    const std::string name = FieldName(setting.name);
    switch (setting.type) {
      case SettingType::kNumber: values.emplace_back(name, DoubleScalar(setting.number)); break;
      case SettingType::kFlag: values.emplace_back(name, LogicalScalar(setting.flag)); break;
      case SettingType::kText: values.emplace_back(name, CharRow(setting.text)); break;
    }
    if (!setting.unit.empty()) units.emplace_back(name, CharRow(setting.unit));
    texts.emplace_back(name, CharRow(setting.text));
  }
  // The columns are not settings, so their units are added by hand. FieldName's results begin with
  // a capital or "x", so these lowercase names, and "units" and "text" below, can't clash with a
  // setting's.
  units.emplace_back("time", CharRow("s"));
  units.emplace_back("amplitude", CharRow(amplitudeUnit));
  values.emplace_back("units", Struct(nullptr, std::move(units)));
  values.emplace_back("text", Struct(nullptr, std::move(texts)));
  // Ownership passes to the caller, who frees the whole tree with one Mat_VarFree.
  return Struct("settings", std::move(values)).release();
}

}  // namespace korvane
