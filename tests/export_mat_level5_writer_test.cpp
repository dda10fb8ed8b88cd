// The mat file of Level 5: loaded by matio's reader it holds the same
// variables as the 7.3 file of the same record (classes, sizes, every byte
// of every value, the settings struct field by field), its columns are the
// table's values bit for bit, and a record past Level 5's limit goes to the
// 7.3 writer, or is refused where there is none.
#ifdef KORVANE_HAVE_MATIO  // read back with matio

#include <gtest/gtest.h>
#include <matio.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "conversion/table/sample_summary.h"
#include "export/mat_file_writer.h"
#include "export/mat_level5_writer.h"
#include "export/mat_version_choice.h"
#include "tests/test_support.h"
#include "tools/wave_file_builder.h"

namespace korvane {
namespace {

using testing::ReadWholeFile;
using testing::SameBits;
using testing::ScratchDir;

// The multiplier 7919 is odd, so any 65536 samples in a row run through every 16-bit value once
// before samples 1 and 2 are replaced by the width's two extremes. At 32 bits the factor 65537
// spreads the values over the wider range: sample 3 is 23757 - 32768 = -9011, stored as
// -590553907. A count of 0 or 1 leaves the extremes out.
WaveFileBuilder Samples(int bits, std::int64_t count) {
  WaveFileBuilder wave = WaveFileBuilder::WorkedExample().sampleBits(bits);
  for (std::int64_t i = 0; i < count; ++i) {
    const std::int64_t value = (i * 7919) % 65536 - 32768;
    if (bits == 32) {
      wave.add32(i == 1   ? INT32_MIN
                 : i == 2 ? INT32_MAX
                          : static_cast<std::int32_t>(value * 65537));
    } else {
      wave.add16(i == 1 ? INT16_MIN : i == 2 ? INT16_MAX : static_cast<std::int16_t>(value));
    }
  }
  return wave;
}

// Called anew for each writer, so both must get equal options: the fixed clock keeps a time stamp
// from making two files of one record differ. In the name below, a hex escape takes in every hex
// digit that follows it, so a letter from a to f placed right after one would become part of it.
ConversionOptions Options() {
  ConversionOptions options;
  options.clock = &testing::FixedClock;
  // Bytes that are no UTF-8, and a character outside the 16-bit plane.
  options.inputName = "M\xC3\xA4ssung \xF0\x9F\x93\x88 \xFF.wfm";
  options.samplesTruncated = true;
  return options;
}

// Owns the handle for its scope, so it must not be copied: each copy would close it. Mat_Open
// gives null on failure, which the tests check before reading from it.
struct MatFile {
  explicit MatFile(const std::string& path) : file(Mat_Open(path.c_str(), MAT_ACC_RDONLY)) {}
  ~MatFile() {
    if (file != nullptr) Mat_Close(file);
  }
  mat_t* file;
};

// Owns what Mat_VarRead allocates, null when there is no variable of that name; Mat_VarFree
// accepts null, so no check is needed. Declared after its MatFile, it is freed before the file
// closes.
struct MatVariable {
  MatVariable(mat_t* file, const char* name) : variable(Mat_VarRead(file, name)) {}
  ~MatVariable() { Mat_VarFree(variable); }
  matvar_t* variable;
};

// The first difference between two variables as matio reads them, or "".
std::string Difference(const matvar_t* got, const matvar_t* expected, const std::string& where) {
  // Two nulls count as equal, so a field absent from both files is no difference. Past this point
  // both pointers can be followed.
  if (got == nullptr || expected == nullptr) {
    return got == expected ? "" : where + ": missing in one file";
  }
  // The class alone does not tell a logical array from plain bytes, hence isLogical. Equal ranks
  // are settled here because the loop below indexes both dims arrays by got's rank.
  if (got->class_type != expected->class_type || got->isLogical != expected->isLogical ||
      got->rank != expected->rank) {
    return where + ": class " + std::to_string(got->class_type) + " (logical " +
           std::to_string(got->isLogical) + ", rank " + std::to_string(got->rank) + "), expected " +
           std::to_string(expected->class_type) + " (logical " +
           std::to_string(expected->isLogical) + ", rank " + std::to_string(expected->rank) + ")";
  }
  for (int d = 0; d < got->rank; ++d) {
    if (got->dims[d] != expected->dims[d]) {
      return where + ": dimension " + std::to_string(d) + " is " + std::to_string(got->dims[d]) +
             ", expected " + std::to_string(expected->dims[d]);
    }
  }
  // A struct's data holds pointers to its fields, which differ between two loads, so it is
  // compared by recursion and never reaches the memcmp. The number of fields is checked first,
  // since one index walks both name lists, and the names must match in order too.
  if (got->class_type == MAT_C_STRUCT) {
    const unsigned fields = Mat_VarGetNumberOfFields(const_cast<matvar_t*>(expected));
    if (Mat_VarGetNumberOfFields(const_cast<matvar_t*>(got)) != fields) {
      return where + ": another number of fields";
    }
    char* const* gotNames = Mat_VarGetStructFieldnames(got);
    char* const* names = Mat_VarGetStructFieldnames(expected);
    for (unsigned f = 0; f < fields; ++f) {
      if (std::strcmp(gotNames[f], names[f]) != 0) {
        return where + ": field " + std::to_string(f) + " is " + gotNames[f] + ", expected " +
               names[f];
      }
      // Index 0 is the struct's first element, the one compared. The path grows with each level,
      // so a mismatch reads as "settings.field: other values".
      const std::string difference =
          Difference(Mat_VarGetStructFieldByIndex(const_cast<matvar_t*>(got), f, 0),
                     Mat_VarGetStructFieldByIndex(const_cast<matvar_t*>(expected), f, 0),
                     where + "." + names[f]);
      if (!difference.empty()) return difference;
    }
    return "";
  }
  // Sizes come first so that memcmp stays within both buffers, and empty data, whose pointer may
  // be null, is not handed to it. Comparing bytes tells 0.0 from -0.0 and lets equal NaNs match.
  if (got->nbytes != expected->nbytes ||
      (expected->nbytes > 0 && std::memcmp(got->data, expected->data, expected->nbytes) != 0)) {
    return where + ": other values";
  }
  return "";
}

// One record to write: its name in failure traces, its sample width and its number of samples.
struct Case {
  const char* what;
  int bits;
  std::int64_t count;
};

// Odd counts leave the floats' last element padded; the large one spans
// many of the writer's pieces and the amplitude stream's blocks.
const Case kCases[] = {
    {"16-bit", 16, 1000},
    {"32-bit, odd", 32, 1001},
    {"one sample", 16, 1},
    {"none", 16, 0},
    {"16-bit across pieces", 16, (1 << 20) + 3},
};

TEST(MatLevel5Writer, LoadsAsThe73FileOfTheSameRecordWithTheTablesValues) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const WaveFileBuilder wave = Samples(c.bits, c.count);
    const WaveRecord record = testing::RecordOfFileBytes(wave.bytes());
    const std::string level5 = dir.file("level5.mat");
    const std::string mat73 = dir.file("mat73.mat");
    const ConversionResult written = WriteMatLevel5File(record, level5.c_str(), Options());
    ASSERT_TRUE(written.ok()) << static_cast<int>(written.status) << " " << written.systemError;
    ASSERT_TRUE(WriteMatFile(record, mat73.c_str(), Options()).ok());
    EXPECT_EQ(written.rowsWritten, c.count);
    const auto size = static_cast<std::int64_t>(std::filesystem::file_size(level5));
    EXPECT_EQ(written.bytesWritten, size);
    // Level 5 elements are padded to 8 bytes: 1001 floats take 4004 bytes and 4 more of padding.
    EXPECT_EQ(size % 8, 0);

    const std::string head = ReadWholeFile(level5).substr(0, 128);
    EXPECT_EQ(head.rfind("MATLAB 5.0 MAT-file, Created by: korvane-convert ", 0), 0u) << head;
    // The header's last four bytes are the version and the byte order mark as a little-endian file
    // has them. The length 4 is needed because the literal starts with a zero byte, which would
    // otherwise end it at once.
    EXPECT_EQ(head.substr(124), std::string("\x00\x01IM", 4));

    MatFile got(level5);
    MatFile expected(mat73);
    ASSERT_NE(got.file, nullptr);
    ASSERT_NE(expected.file, nullptr);
    // matio reads both formats alike, so only this shows that the file really is Level 5.
    EXPECT_EQ(Mat_GetVersion(got.file), MAT_FT_MAT5);
    for (const char* name : {"settings", "time", "amplitude"}) {
      const MatVariable gotVariable(got.file, name);
      const MatVariable expectedVariable(expected.file, name);
      ASSERT_NE(gotVariable.variable, nullptr) << name;
      EXPECT_EQ(Difference(gotVariable.variable, expectedVariable.variable, name), "");
    }

    // And the values themselves, without the other writer.
    const MatVariable time(got.file, "time");
    const MatVariable amplitude(got.file, "amplitude");
    // The casts below rely on these classes, and the loop's indexes on the row counts, so a
    // mismatch has to end the test here.
    ASSERT_EQ(time.variable->class_type, MAT_C_DOUBLE);
    ASSERT_EQ(amplitude.variable->class_type, MAT_C_SINGLE);
    ASSERT_EQ(time.variable->dims[0], static_cast<std::size_t>(c.count));
    ASSERT_EQ(amplitude.variable->dims[0], static_cast<std::size_t>(c.count));
    const auto* times = static_cast<const double*>(time.variable->data);
    const auto* amplitudes = static_cast<const float*>(amplitude.variable->data);
    for (std::int64_t i = 0; i < c.count; ++i) {
      ASSERT_TRUE(SameBits(times[i], SampleTime(record, i))) << "time " << i;
      ASSERT_TRUE(SameBits(amplitudes[i], SampleAmplitude(record, i))) << "amplitude " << i;
    }
  }
}

TEST(MatLevel5Writer, HoldsEveryRecordWithinTheCapAndStopsAtTheVariableLimit) {
  // The time column's element is 48 bytes and 8 per sample.
  const std::int64_t most = (kMatLevel5VariableLimit - 48) / 8;
  const struct {
    std::int64_t count;
    bool holds;
  } cases[] = {
      {0, true},
      {std::int64_t{1} << 27, true},  // 256 MiB of 16-bit samples
      {most, true},
      {most + 1, false},
      {std::int64_t{1} << 31, false},
  };
  for (const auto& c : cases) EXPECT_EQ(MatLevel5Holds(c.count), c.holds) << c.count;
  // A limit below the column's own fields holds nothing.
  EXPECT_FALSE(MatLevel5Holds(0, 47));
  // The limit itself is still allowed: no samples need exactly 48 bytes. With 47, subtracting 48
  // in unsigned arithmetic would wrap to a huge allowance, which the check above would expose.
  EXPECT_TRUE(MatLevel5Holds(0, 48));
}

// The lowered limit brings the boundary within reach of ten samples: 48 + 8 * 10 = 128 fits
// exactly, and 127 is one byte short.
TEST(MatLevel5Writer, ARecordPastTheLimitIsMat73OrRefused) {
  const WaveFileBuilder wave = Samples(16, 10);
  const WaveRecord record = testing::RecordOfFileBytes(wave.bytes());
  // Ten samples need 128 bytes of time column.
  const struct {
    const char* what;
    std::uint64_t limit;
    bool has73;
    int version;  // 0: refused
  } cases[] = {
      {"fits", 128, true, MAT_FT_MAT5},
      {"fits, no 7.3", 128, false, MAT_FT_MAT5},
      {"past", 127, true, MAT_FT_MAT73},
      {"past, no 7.3", 127, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string out = dir.file("out.mat");
    // A default-constructed function stands for having no 7.3 writer to fall back on.
    const RecordWriterFunction mat73 =
        c.has73 ? RecordWriterFunction(&WriteMatFile) : RecordWriterFunction();
    const ConversionResult result =
        WriteMatVersionFor(record, out.c_str(), Options(), mat73, c.limit);
    // A refusal must also leave the folder empty, with no file begun and abandoned. None of
    // matio's version constants is 0, so the marker cannot be mistaken for one.
    if (c.version == 0) {
      EXPECT_EQ(result.status, ConversionStatus::kTooLargeForFormat);
      EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
      continue;
    }
    ASSERT_TRUE(result.ok());
    MatFile file(out);
    ASSERT_NE(file.file, nullptr);
    EXPECT_EQ(Mat_GetVersion(file.file), c.version);
  }
  // The writer refuses such a record itself.
  ScratchDir dir;
  const std::string out = dir.file("out.mat");
  // Only the count grows, to one past the most that fits; there are still just ten samples behind
  // it. The refusal therefore has to come before any sample is read, and before the output is
  // created.
  WaveRecord huge = record;
  huge.samples.count = (kMatLevel5VariableLimit - 48) / 8 + 1;
  EXPECT_EQ(WriteMatLevel5File(huge, out.c_str(), Options()).status,
            ConversionStatus::kTooLargeForFormat);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace korvane

#endif  // KORVANE_HAVE_MATIO
