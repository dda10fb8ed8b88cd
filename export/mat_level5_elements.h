// The pieces of a MAT-file of Level 5 (the version MATLAB saves with -v6 and
// -v7, and the one scipy.io.loadmat and Octave's load read), little-endian:
// a 128-byte header, then data elements. Each element is an 8-byte tag (its
// type and the byte count of its data) and the data, padded to a multiple of
// 8 bytes; data of at most 4 bytes may share the tag's 8 bytes instead (the
// small form). A variable is one element of type matrix whose data are its
// subelements: flags and class, dimensions, name, values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvane {

enum class MatDataType : std::uint32_t {
  kInt8 = 1,
  kUint8 = 2,
  kUint16 = 4,
  kInt32 = 5,
  kUint32 = 6,
  kSingle = 7,
  kDouble = 9,
  kMatrix = 14,
};

enum class MatClass : std::uint8_t {
  kStruct = 2,
  kChar = 4,
  kDouble = 6,
  kSingle = 7,
  kUint8 = 9,
};

constexpr std::size_t kMatFileHeaderBytes = 128;

// The largest byte count of one variable's element. Its field is 32 bits
// wide, but MATLAB documents 2 GB per variable for this version and readers
// that take the field as signed stop below 2^31.
constexpr std::uint64_t kMatLevel5VariableLimit = 0x7fffffff;

// The bytes that pad `bytes` of data to a multiple of 8.
constexpr std::uint64_t MatPadding(std::uint64_t bytes) { return (8 - bytes % 8) % 8; }

// The file header: text (cut or padded with spaces to 116 bytes), no
// subsystem data, version 0x0100, and "IM", the byte order mark of a
// little-endian file.
std::string MatFileHeader(const std::string& text);

// A tag of the full form, for data of byteCount bytes that follow it.
void AppendMatTag(std::string* out, MatDataType type, std::uint32_t byteCount);

// A whole element: its tag and data, padded; the small form for data of at
// most 4 bytes, as MATLAB writes them.
void AppendMatElement(std::string* out, MatDataType type, const void* data, std::size_t byteCount);

// The first subelements of an array: flags and class (logical: the flag
// that makes a uint8 array MATLAB's logical), dimensions rows x columns, and
// the name ("" for the fields of a struct). Its values follow.
std::string MatArrayHead(MatClass arrayClass, bool logical, std::uint32_t rows,
                         std::uint32_t columns, const std::string& name);

// A variable of type matrix around body (a head and its values, a multiple
// of 8 bytes).
std::string MatMatrix(const std::string& body);

}  // namespace korvane
