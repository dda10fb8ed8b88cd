#include "export/mat_level5_elements.h"

namespace korvane {

namespace {

void AppendLittle(std::string* out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>(value >> (8 * i) & 0xff));
}

void AppendPadding(std::string* out, std::uint64_t bytes) {
  out->append(static_cast<std::size_t>(MatPadding(bytes)), '\0');
}

}  // namespace

std::string MatFileHeader(const std::string& text) {
  constexpr std::size_t kTextBytes = 116;
  std::string header = text.substr(0, kTextBytes);
  header.append(kTextBytes - header.size(), ' ');
  header.append(8, '\0');  // no subsystem data
  AppendLittle(&header, 0x0100, 2);
  header += "IM";
  return header;
}

void AppendMatTag(std::string* out, MatDataType type, std::uint32_t byteCount) {
  AppendLittle(out, static_cast<std::uint32_t>(type), 4);
  AppendLittle(out, byteCount, 4);
}

void AppendMatElement(std::string* out, MatDataType type, const void* data, std::size_t byteCount) {
  const auto* bytes = static_cast<const char*>(data);
  if (byteCount > 0 && byteCount <= 4) {
    // The small form: type in the low half of the first word, count in the high.
    AppendLittle(out, static_cast<std::uint32_t>(type) | byteCount << 16, 4);
    out->append(bytes, byteCount);
    out->append(4 - byteCount, '\0');
    return;
  }
  AppendMatTag(out, type, static_cast<std::uint32_t>(byteCount));
  if (byteCount > 0) out->append(bytes, byteCount);
  AppendPadding(out, byteCount);
}

std::string MatArrayHead(MatClass arrayClass, bool logical, std::uint32_t rows,
                         std::uint32_t columns, const std::string& name) {
  std::string head;
  // Flags and class in the first word (the logical flag is bit 1 of its
  // second byte), then nzmax, used by sparse arrays only.
  AppendMatTag(&head, MatDataType::kUint32, 8);
  AppendLittle(&head, static_cast<std::uint32_t>(arrayClass) | (logical ? 0x0200u : 0u), 4);
  AppendLittle(&head, 0, 4);
  AppendMatTag(&head, MatDataType::kInt32, 8);
  AppendLittle(&head, rows, 4);
  AppendLittle(&head, columns, 4);
  AppendMatElement(&head, MatDataType::kInt8, name.data(), name.size());
  return head;
}

std::string MatMatrix(const std::string& body) {
  std::string matrix;
  AppendMatTag(&matrix, MatDataType::kMatrix, static_cast<std::uint32_t>(body.size()));
  matrix += body;
  return matrix;
}

}  // namespace korvane
