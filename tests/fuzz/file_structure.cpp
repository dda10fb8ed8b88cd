/*
 * Reads finished zip, WAV, MAT Level 5 and XML output back from one string and returns the text of
 * the first mismatch, or an empty string. The binary checks walk offsets through the little-endian
 * readers, which test no bounds themselves, so a range check has to come before the reads.
 * ZipProblem finds the directory from the end of the file and hands its entries one by one to
 * EntryProblem. MatLevel5Problem checks the header and leaves the elements to a recursive walk,
 * while XmlProblem relies on libxml2's parser.
 */
#include "tests/fuzz/file_structure.h"

#include <libdeflate.h>
#include <libxml/parser.h>

namespace korvane::fuzz {

namespace {

// The casts matter where char is signed: a byte 0xff would otherwise widen to -1 and set every
// higher bit of the result.
std::uint32_t U16(const std::string& s, std::size_t at) {
  return static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8;
}

std::uint32_t U32(const std::string& s, std::size_t at) {
  return U16(s, at) | U16(s, at + 2) << 16;
}

// Subtracts instead of adding at + size, which could wrap for a huge size and pass.
bool Fits(const std::string& s, std::uint64_t at, std::uint64_t size) {
  return at <= s.size() && size <= s.size() - at;
}

std::uint32_t Crc32(const std::string& data) {
  return libdeflate_crc32(0, data.data(), data.size());
}

// One entry's data from its local header, checked against the central one.
std::string EntryProblem(const std::string& file, std::size_t central, std::uint64_t dataEnd,
                         std::string* name, std::string* content) {
  const std::uint32_t method = U16(file, central + 10);
  const std::uint32_t crc = U32(file, central + 16);
  const std::uint32_t packed = U32(file, central + 20);
  const std::uint32_t unpacked = U32(file, central + 24);
  const std::uint32_t nameLength = U16(file, central + 28);
  const std::uint32_t local = U32(file, central + 42);
  *name = file.substr(central + 46, nameLength);
  if (!Fits(file, local, 30) || U32(file, local) != 0x04034b50) return *name + ": no local header";
  if (U16(file, local + 8) != method) return *name + ": local and central methods differ";
  const bool described = (U16(file, local + 6) & 8) != 0;  // sizes in a data descriptor
  // With flag bit 3 set the local fields are not compared, and the central sizes and CRC alone
  // drive the checks below.
  if (!described && (U32(file, local + 14) != crc || U32(file, local + 18) != packed ||
                     U32(file, local + 22) != unpacked)) {
    return *name + ": local and central sizes or CRCs differ";
  }
  const std::uint32_t localName = U16(file, local + 26);
  // The data offset needs the local header's own extra-field length, as it may differ from the
  // central one. The sum is 64-bit so that a large local offset cannot wrap.
  const std::uint64_t data = std::uint64_t{local} + 30 + localName + U16(file, local + 28);
  if (!Fits(file, local + 30, localName) || file.compare(local + 30, localName, *name) != 0) {
    return *name + ": local and central names differ";
  }
  // The first test keeps dataEnd - data from going below zero. dataEnd is where the central
  // directory starts.
  if (data > dataEnd || packed > dataEnd - data) return *name + ": data past the directory";
  if (method == 0) {
    if (packed != unpacked) return *name + ": stored with two sizes";
    *content = file.substr(data, packed);
  } else if (method == 8) {
    content->assign(unpacked, '\0');
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    std::size_t out = 0;
    const libdeflate_result inflated = libdeflate_deflate_decompress(
        inflater, file.data() + data, packed, content->data(), unpacked, &out);
    libdeflate_free_decompressor(inflater);
    // Because out is passed, libdeflate reports success even when the stream yields less than the
    // buffer holds, so the length is compared too.
    if (inflated != LIBDEFLATE_SUCCESS || out != unpacked) return *name + ": does not inflate";
  } else {
    return *name + ": unknown method " + std::to_string(method);
  }
  if (Crc32(*content) != crc) return *name + ": CRC-32 differs";
  return "";
}

// The elements in [at, end) of a MAT Level 5 file, into each matrix.
std::string MatElementsProblem(const std::string& file, std::uint64_t at, std::uint64_t end) {
  while (at < end) {
    if (end - at < 8) return "a tag cut short at " + std::to_string(at);
    std::uint32_t type = U32(file, at);
    std::uint64_t size = U32(file, at + 4);
    // Data is padded to a multiple of 8: a size of 13 gives (13 + 7) & ~7 = 16, so the next tag is
    // at + 24.
    std::uint64_t next = at + 8 + ((size + 7) & ~std::uint64_t{7});
    // A first word of 0x00040005 means 4 bytes of type 5, and the whole element takes 8 bytes.
    if ((type >> 16) != 0) {  // a small element: its size, its type and 4 bytes of data
      size = type >> 16;
      type &= 0xffff;
      next = at + 8;
      if (size > 4) return "a small element of " + std::to_string(size) + " bytes";
    }
    const bool known = (type >= 1 && type <= 7) || type == 9 || (type >= 12 && type <= 18);
    if (!known) return "element type " + std::to_string(type) + " at " + std::to_string(at);
    if (next > end) return "an element past its end at " + std::to_string(at);
    // A matrix holds elements of its own; they must end within its size, not counting the padding
    // after it.
    if (type == 14) {
      const std::string inner = MatElementsProblem(file, at + 8, at + 8 + size);
      if (!inner.empty()) return inner;
    }
    at = next;
  }
  return "";
}

void IgnoreXmlMessage(void*, const char*, ...) {}

}  // namespace

std::string ZipProblem(const std::string& file, std::map<std::string, std::string>* entries) {
  if (file.size() < 22) return "shorter than an end record";
  std::size_t end = file.size() - 22;
  // Scans backwards, since a comment may follow the record. The signature alone could occur inside
  // that comment, so the comment length must also reach the file's end exactly: in a 100-byte file
  // with a 10-byte comment, end stops at 68, as 68 + 22 + 10 = 100.
  while (U32(file, end) != 0x06054b50 || end + 22 + U16(file, end + 20) != file.size()) {
    // A comment length has 16 bits, which bounds the scan; the test for 0 keeps end from wrapping.
    if (end == 0 || file.size() - end > 22 + 0xffff) return "no end of central directory";
    --end;
  }
  const std::uint32_t count = U16(file, end + 10);
  const std::uint32_t directorySize = U32(file, end + 12);
  const std::uint32_t directory = U32(file, end + 16);
  if (U16(file, end + 8) != count) return "two entry counts";
  if (std::uint64_t{directory} + directorySize != end) return "directory not before its end";
  std::size_t at = directory;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!Fits(file, at, 46) || at + 46 > end || U32(file, at) != 0x02014b50) {
      return "central header " + std::to_string(i) + " missing";
    }
    const std::size_t length = 46 + U16(file, at + 28) + U16(file, at + 30) + U16(file, at + 32);
    // EntryProblem takes the name from the central header without a check of its own and depends
    // on this one.
    if (at + length > end) return "central header " + std::to_string(i) + " past the directory";
    std::string name;
    std::string content;
    const std::string problem = EntryProblem(file, at, directory, &name, &content);
    if (!problem.empty()) return problem;
    // Entries stored before a later one fails stay in the map, and a repeated name keeps the last
    // content.
    if (entries != nullptr) (*entries)[name] = std::move(content);
    at += length;
  }
  if (at != end) return "bytes after the central headers";
  return "";
}

std::string WavProblem(const std::string& file, std::int64_t samples) {
  if (file.size() < 12 || file.compare(0, 4, "RIFF") != 0 || file.compare(8, 4, "WAVE") != 0) {
    return "no RIFF WAVE header";
  }
  if (U32(file, 4) != file.size() - 8) return "RIFF size is not the file's";
  std::uint64_t blockAlign = 0;
  bool data = false;
  std::uint64_t at = 12;
  while (at < file.size()) {
    if (file.size() - at < 8) return "a chunk header cut short";
    const std::string id = file.substr(at, 4);
    const std::uint64_t size = U32(file, at + 4);
    if (size > file.size() - at - 8) return id + " chunk past the file";
    if (id == "fmt ") {
      // Sixteen bytes cover every field read below, up to the bits per sample at at + 22.
      if (size < 16) return "fmt chunk too short";
      const std::uint32_t format = U16(file, at + 8);
      if (format != 1 && format != 3 && format != 0xfffe) return "unknown sample format";
      if (U16(file, at + 10) != 1) return "not mono";
      blockAlign = U16(file, at + 20);
      if (blockAlign * 8 != U16(file, at + 22)) return "block size and bits differ";
    } else if (id == "data") {
      // blockAlign is still 0 until a fmt chunk has set it, which enforces the order of the two
      // chunks.
      if (blockAlign == 0) return "data before fmt";
      if (size != static_cast<std::uint64_t>(samples) * blockAlign) {
        return "data holds " + std::to_string(size) + " bytes for " + std::to_string(samples) +
               " samples";
      }
      data = true;
    }
    // Chunks of odd size carry a pad byte: size 5 advances by 8 + 5 + 1 = 14. If the last chunk
    // lacks its pad, at ends one past the file and the test after the loop reports it.
    at += 8 + size + (size & 1);
  }
  if (at != file.size()) return "the last chunk's padding past the file";
  return data ? "" : "no data chunk";
}

std::string MatLevel5Problem(const std::string& file) {
  if (file.size() < 128) return "shorter than the header";
  if (file.compare(0, 6, "MATLAB") != 0) return "no MATLAB text";
  if (file[126] != 'I' || file[127] != 'M' || U16(file, 124) != 0x0100) {
    return "not a little-endian version 1 file";
  }
  return MatElementsProblem(file, 128, file.size());
}

std::string XmlProblem(const std::string& text) {
  xmlSetGenericErrorFunc(nullptr, &IgnoreXmlMessage);
  xmlDocPtr document = xmlReadMemory(text.data(), static_cast<int>(text.size()), "part", nullptr,
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (document == nullptr) {
    // The parse options silence printing only; the error is still recorded, and its message is
    // copied into the returned string.
    const xmlError* error = xmlGetLastError();
    return error != nullptr && error->message != nullptr ? error->message : "not well-formed";
  }
  xmlFreeDoc(document);
  return "";
}

}  // namespace korvane::fuzz
