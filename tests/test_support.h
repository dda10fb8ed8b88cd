// Scratch folders, whole-file helpers and table comparison for the tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

#include "conversion/job/local_clock.h"
#include "conversion/input/wave_header.h"
#include "conversion/input/wave_record.h"

namespace korvane::testing {

// A fresh folder under the system's temporary folder, removed at the end.
class ScratchDir {
 public:
  ScratchDir() {
    static std::atomic<int> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ = std::filesystem::temp_directory_path() /
            ("korvane-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string file(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names of the files in a folder, sorted.
inline std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline bool FileExists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

// Compares two texts row by row (rows end in '\n'). On a difference it
// reports the first row that differs, its number and both versions of it,
// rather than printing whole tables:
//   EXPECT_TRUE(SameRows(table, expected));
inline ::testing::AssertionResult SameRows(std::string_view actual, std::string_view expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  const auto differs = static_cast<std::size_t>(
      std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end()).first -
      actual.begin());
  // The texts agree before `differs`, so the row starts at the same place in both.
  const std::size_t newline =
      differs == 0 ? std::string_view::npos : actual.rfind('\n', differs - 1);
  const std::size_t start = newline == std::string_view::npos ? 0 : newline + 1;
  const auto rowOf = [start](std::string_view text) {
    if (start >= text.size()) return std::string("(no such row)");
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      return "\"" + std::string(text.substr(start)) + "\" (no final newline)";
    }
    return "\"" + std::string(text.substr(start, end - start)) + "\"";
  };
  const auto rows = [](std::string_view text) {
    return std::count(text.begin(), text.end(), '\n');
  };
  return ::testing::AssertionFailure()
         << "row " << rows(actual.substr(0, start)) + 1 << " differs (byte " << differs << "); "
         << rows(actual) << " rows, " << actual.size() << " bytes, against " << rows(expected)
         << " rows, " << expected.size() << " bytes expected"
         << "\n  actual:   " << rowOf(actual) << "\n  expected: " << rowOf(expected);
}

// Byte-for-byte equality of two large texts or binary files. On a
// difference it names the first offset that differs, both sizes and, in
// hex, the 16 bytes of each from 8 before that offset, rather than printing
// megabytes:
//   EXPECT_TRUE(SameBytes(ReadWholeFile(path), expected));
inline ::testing::AssertionResult SameBytes(std::string_view actual, std::string_view expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  const auto differs = static_cast<std::size_t>(
      std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end()).first -
      actual.begin());
  const std::size_t from = differs < 8 ? 0 : differs - 8;
  const auto hex = [from](std::string_view bytes) {
    std::string text;
    for (std::size_t i = from; i < from + 16 && i < bytes.size(); ++i) {
      char byte[4];
      std::snprintf(byte, sizeof byte, "%02x ", static_cast<unsigned char>(bytes[i]));
      text += byte;
    }
    return text.empty() ? std::string("(ends before)") : text;
  };
  return ::testing::AssertionFailure()
         << "byte " << differs << " differs first; " << actual.size() << " bytes against "
         << expected.size() << " expected\n  actual   from byte " << from << ": " << hex(actual)
         << "\n  expected from byte " << from << ": " << hex(expected);
}

// Bit-for-bit equality of two doubles or two floats, for derived quantities
// whose every bit reaches the table: unlike ==, it tells -0 from 0 and
// matches a NaN only with the same NaN; failures show the bits.
template <typename Float>
::testing::AssertionResult SameBits(Float actual, Float expected) {
  static_assert(sizeof(Float) == 4 || sizeof(Float) == 8);
  using Bits = std::conditional_t<sizeof(Float) == 4, std::uint32_t, std::uint64_t>;
  Bits actualBits;
  Bits expectedBits;
  std::memcpy(&actualBits, &actual, sizeof actual);
  std::memcpy(&expectedBits, &expected, sizeof expected);
  if (actualBits == expectedBits) return ::testing::AssertionSuccess();
  char text[128];
  std::snprintf(text, sizeof text, "%.17g (0x%0*llX), expected %.17g (0x%0*llX)",
                static_cast<double>(actual), static_cast<int>(2 * sizeof(Bits)),
                static_cast<unsigned long long>(actualBits), static_cast<double>(expected),
                static_cast<int>(2 * sizeof(Bits)), static_cast<unsigned long long>(expectedBits));
  return ::testing::AssertionFailure() << text;
}

// The clock the worked example was recorded with.
// Time steps that stress the time column: sample intervals of real scopes,
// a step with no short decimal, the smallest subnormal, a negative zero and
// the non-finite steps of a broken header.
inline const double kTimeColumnSteps[] = {2e-9,
                                          1e-9,
                                          1e-12,
                                          -3e-7,
                                          0.5,
                                          1.0 / 3.0,
                                          5e-324,
                                          -0.0,
                                          std::numeric_limits<double>::infinity(),
                                          -std::numeric_limits<double>::infinity(),
                                          std::numeric_limits<double>::quiet_NaN()};

// A record over a whole waveform file's bytes in memory (header and
// samples), which must outlive it: what the writers get from a loaded file.
inline WaveRecord RecordOfFileBytes(const std::vector<unsigned char>& bytes) {
  WaveHeader header;
  std::memcpy(header.bytes, bytes.data(), kHeaderSize);
  return MakeWaveRecord(header, bytes.data() + kHeaderSize,
                        static_cast<std::int64_t>(bytes.size() - kHeaderSize));
}

inline bool FixedClock(LocalDateTime* now) {
  *now = LocalDateTime{2024, 5, 6, 14, 7};
  return true;
}

inline bool BrokenClock(LocalDateTime*) { return false; }

}  // namespace korvane::testing
