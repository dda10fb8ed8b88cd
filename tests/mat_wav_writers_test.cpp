// The mat and wav writers: the values read back through the libraries'
// own readers bit for bit against the legacy table's, the settings beside
// them, the sample rates a WAV header refuses, and the rule that an output
// appears only when complete (a failure or a cancel leaves nothing new and
// an existing file as it was). Where mat is written (the Linux build).
#if defined(KORVANE_HAVE_MATIO) && defined(KORVANE_HAVE_SNDFILE)

#include <gtest/gtest.h>
#include <matio.h>
#include <nlohmann/json.hpp>
#include <sndfile.h>

#include <sys/resource.h>

#include <atomic>
#include <csignal>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "conversion/output/record_writer.h"
#include "conversion/table/sample_summary.h"
#include "export/mat_file_writer.h"
#include "export/mat_level5_writer.h"
#include "export/record_settings.h"
#include "export/sample_values.h"
#include "export/wav_file_writer.h"
#include "tests/test_support.h"
#include "tests/value_blocks.h"
#include "tools/wave_file_builder.h"

namespace korvane {
namespace {

using testing::FixedClock;
using testing::ReadWholeFile;
using testing::SameBits;
using testing::ScratchDir;
using testing::WriteWholeFile;

// A record over the builder's bytes, which must outlive it.
WaveRecord RecordOf(const WaveFileBuilder& wave) {
  return testing::RecordOfFileBytes(wave.bytes());
}

// The extremes of each width, the values next to zero, and a noisy ramp.
WaveFileBuilder Samples16(std::int64_t count) {
  WaveFileBuilder wave = WaveFileBuilder::WorkedExample();
  const std::int16_t edges[] = {0, 1, -1, 32767, -32768, 12345, -12345};
  for (std::int64_t i = 0; i < count; ++i) {
    wave.add16(i < 7 ? edges[i] : static_cast<std::int16_t>((i * 7919) % 65536 - 32768));
  }
  return wave;
}

WaveFileBuilder Samples32(std::int64_t count) {
  WaveFileBuilder wave = WaveFileBuilder::WorkedExample();
  wave.sampleBits(32).verticalScale(0.3);
  // Past 2^24 a 32-bit sample loses bits through float, as in the table.
  const std::int32_t edges[] = {0, 1, -1, 2147483647, -2147483647 - 1, 16777217, -16777217};
  for (std::int64_t i = 0; i < count; ++i) {
    wave.add32(i < 7 ? edges[i] : static_cast<std::int32_t>(i * 2654435761u));
  }
  return wave;
}

ConversionOptions OptionsFor(const std::string& fileName, bool replace = false,
                             const std::atomic<bool>* cancel = nullptr) {
  ConversionOptions options;
  options.clock = &FixedClock;
  options.cancel = cancel;
  options.inputName = fileName;
  options.replaceOutput = replace;
  return options;
}

struct Writer {
  const char* what;
  const char* name;  // the output's extension
  RecordWriterFunction write;
  bool exactErrors;  // passes the system's error on (HDF5 does not always)
};

// The mat file of Level 5 (mat_level5_writer.h) keeps the same promises.
const Writer kWriters[] = {{"mat 7.3", "mat", &WriteMatFile, false},
                           {"wav", "wav", &WriteWavFile, true},
                           {"mat Level 5", "mat", &WriteMatLevel5File, true}};

std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// ---- reading back -------------------------------------------------------

struct MatFileReader {
  explicit MatFileReader(const std::string& path) : file(Mat_Open(path.c_str(), MAT_ACC_RDONLY)) {}
  ~MatFileReader() {
    if (file != nullptr) Mat_Close(file);
  }
  // The variable's values, or nothing when it is missing or of another class.
  template <typename Value>
  std::vector<Value> Column(const char* name, matio_classes type) {
    std::vector<Value> values;
    matvar_t* variable = Mat_VarRead(file, name);
    if (variable != nullptr && variable->class_type == type && variable->rank == 2 &&
        variable->dims[1] == 1) {
      const Value* data = static_cast<const Value*>(variable->data);
      values.assign(data, data + variable->dims[0]);
    }
    Mat_VarFree(variable);
    return values;
  }
  mat_t* file;
};

// A char field of a struct as UTF-16 code units.
std::u16string CharsOf(matvar_t* variable) {
  std::u16string text;
  if (variable == nullptr || variable->class_type != MAT_C_CHAR) return u"<missing>";
  const std::size_t count = variable->rank == 2 ? variable->dims[0] * variable->dims[1] : 0;
  const auto* units = static_cast<const std::uint16_t*>(variable->data);
  for (std::size_t i = 0; i < count && units != nullptr; ++i)
    text += static_cast<char16_t>(units[i]);
  return text;
}

double DoubleOf(matvar_t* variable) {
  if (variable == nullptr || variable->class_type != MAT_C_DOUBLE || variable->data == nullptr) {
    return -12345.0;
  }
  return *static_cast<const double*>(variable->data);
}

struct WavContents {
  bool opened = false;
  SF_INFO format{};
  std::vector<float> samples;
  // The samples as libsndfile's ints: a 16-bit count x 65536.
  std::vector<int> counts;
  std::string comment, title, software;
};

WavContents ReadWav(const std::string& path) {
  WavContents contents;
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &contents.format);
  if (file == nullptr) return contents;
  contents.opened = true;
  contents.samples.resize(static_cast<std::size_t>(contents.format.frames));
  sf_readf_float(file, contents.samples.data(), contents.format.frames);
  contents.counts.resize(contents.samples.size());
  sf_seek(file, 0, SEEK_SET);
  sf_readf_int(file, contents.counts.data(), contents.format.frames);
  const auto text = [&](int type) {
    const char* value = sf_get_string(file, type);
    return value != nullptr ? std::string(value) : std::string("<missing>");
  };
  contents.comment = text(SF_STR_COMMENT);
  contents.title = text(SF_STR_TITLE);
  contents.software = text(SF_STR_SOFTWARE);
  sf_close(file);
  return contents;
}

// ---- the values ---------------------------------------------------------

// Each width, and more samples than one block holds (1 << 20), so that the
// parts are joined at their seams.
struct ValueCase {
  const char* what;
  std::function<WaveFileBuilder()> make;
};

const ValueCase kValueCases[] = {
    {"16-bit", [] { return Samples16(1000); }},
    {"32-bit", [] { return Samples32(1000); }},
    {"16-bit in three blocks", [] { return Samples16((1 << 21) + 3); }},
    {"one sample", [] { return Samples16(1); }},
};

TEST(MatWavWriters, MatColumnsAreTheTablesValuesBitForBit) {
  for (const ValueCase& c : kValueCases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const WaveFileBuilder wave = c.make();
    const WaveRecord record = RecordOf(wave);
    const std::string out = dir.file("out.mat");
    const ConversionResult result = WriteMatFile(record, out.c_str(), OptionsFor("in.wfm"));
    ASSERT_TRUE(result.ok()) << static_cast<int>(result.status) << " " << result.systemError;
    EXPECT_EQ(result.rowsWritten, record.samples.count);
    EXPECT_EQ(result.bytesWritten, static_cast<std::int64_t>(std::filesystem::file_size(out)));
    MatFileReader reader(out);
    ASSERT_NE(reader.file, nullptr);
    EXPECT_EQ(Mat_GetVersion(reader.file), MAT_FT_MAT73);
    const std::vector<double> times = reader.Column<double>("time", MAT_C_DOUBLE);
    const std::vector<float> amplitudes = reader.Column<float>("amplitude", MAT_C_SINGLE);
    ASSERT_EQ(static_cast<std::int64_t>(times.size()), record.samples.count);
    ASSERT_EQ(static_cast<std::int64_t>(amplitudes.size()), record.samples.count);
    for (std::int64_t i = 0; i < record.samples.count; ++i) {
      ASSERT_TRUE(SameBits(times[i], SampleTime(record, i))) << "time of sample " << i;
      ASSERT_TRUE(SameBits(amplitudes[i], SampleAmplitude(record, i))) << "amplitude " << i;
    }
  }
}

// By default the samples as read, as PCM of their own width; with volts the
// table's floats.
TEST(MatWavWriters, WavSamplesAreTheCountsOrTheTablesFloatsBitForBit) {
  for (const bool volts : {false, true}) {
    for (const ValueCase& c : kValueCases) {
      SCOPED_TRACE(std::string(c.what) + (volts ? ", volts" : ", counts"));
      ScratchDir dir;
      const WaveFileBuilder wave = c.make();
      const WaveRecord record = RecordOf(wave);
      const std::string out = dir.file("out.wav");
      ConversionOptions options = OptionsFor("in.wfm");
      options.wavVolts = volts;
      const ConversionResult result = WriteWavFile(record, out.c_str(), options);
      ASSERT_TRUE(result.ok()) << static_cast<int>(result.status) << " " << result.systemError;
      EXPECT_EQ(result.rowsWritten, record.samples.count);
      EXPECT_EQ(result.bytesWritten, static_cast<std::int64_t>(std::filesystem::file_size(out)));
      const WavContents contents = ReadWav(out);
      ASSERT_TRUE(contents.opened);
      const bool wide = record.samples.width == 4;
      EXPECT_EQ(contents.format.format, SF_FORMAT_WAV | (volts  ? SF_FORMAT_FLOAT
                                                         : wide ? SF_FORMAT_PCM_32
                                                                : SF_FORMAT_PCM_16));
      EXPECT_EQ(contents.format.channels, 1);
      EXPECT_EQ(contents.format.samplerate, 100000);  // the worked example's 10 us step
      ASSERT_EQ(contents.format.frames, record.samples.count);
      const unsigned char* raw = wave.bytes().data() + kHeaderSize;
      for (std::int64_t i = 0; i < record.samples.count; ++i) {
        if (volts) {
          ASSERT_TRUE(SameBits(contents.samples[i], SampleAmplitude(record, i))) << "sample " << i;
        } else {
          const std::int64_t count = wide ? Sample32At(raw, i) : Sample16At(raw, i) * 65536;
          ASSERT_EQ(contents.counts[i], count) << "sample " << i;
        }
      }
    }
  }
}

// The block arithmetic against the one-sample functions, far into a long
// record and for the steps that stress the time column; blocks longer than
// the values staged at a time, stored through the cache and past it, to
// aligned and unaligned places.
TEST(MatWavWriters, BlockValuesAreSampleTimeAndAmplitudeAtAnyOffset) {
  constexpr std::int64_t kCount = 5000;
  const WaveFileBuilder wave = Samples32(kCount);
  WaveRecord record = RecordOf(wave);
  std::vector<double> times(kCount + 1);
  testing::ForEachValueBlock(kCount, [&](const testing::ValueBlock& block) {
    record.quantities.timeStep = block.timeStep;
    FillSampleTimes(record, block.first, block.count, times.data() + block.at, block.stores);
    for (std::int64_t k = 0; k < block.count; ++k) {
      ASSERT_TRUE(SameBits(times[block.at + k], SampleTime(record, block.first + k)))
          << "step " << block.timeStep << ", sample " << block.first + k << ", count "
          << block.count;
    }
  });
  std::vector<float> amplitudes(kCount + 1);
  for (const ValueStores stores : {ValueStores::kCached, ValueStores::kPastCache}) {
    for (const std::size_t at : {std::size_t{0}, std::size_t{1}}) {
      FillSampleAmplitudes(record, record.samples, amplitudes.data() + at, stores);
      for (std::int64_t i = 0; i < kCount; ++i)
        ASSERT_TRUE(SameBits(amplitudes[at + i], SampleAmplitude(record, i))) << i;
    }
  }
}

// ---- the settings -------------------------------------------------------

// A name with letters beyond ASCII, one beyond the 16-bit plane and a byte
// that is no UTF-8.
const char kOddName[] = "M\xC3\xA4ssung \xF0\x9F\x93\x88 \xFF.wfm";

TEST(MatWavWriters, MatSettingsAreAStructOfNumbersTextsFlagsAndUnits) {
  ScratchDir dir;
  const WaveFileBuilder wave = Samples16(10);
  const WaveRecord record = RecordOf(wave);
  const std::string out = dir.file("settings.mat");
  ConversionOptions options = OptionsFor(kOddName);
  options.samplesTruncated = true;
  ASSERT_TRUE(WriteMatFile(record, out.c_str(), options).ok());
  MatFileReader reader(out);
  ASSERT_NE(reader.file, nullptr);
  matvar_t* settings = Mat_VarRead(reader.file, "settings");
  ASSERT_NE(settings, nullptr);
  ASSERT_EQ(settings->class_type, MAT_C_STRUCT);
  const auto field = [&](matvar_t* structure, const char* name) {
    return Mat_VarGetStructFieldByName(structure, name, 0);
  };
  EXPECT_TRUE(SameBits(DoubleOf(field(settings, "RecordLength")), 1000.0));
  EXPECT_TRUE(SameBits(DoubleOf(field(settings, "ProbeAtten")), 10.0));
  EXPECT_TRUE(SameBits(DoubleOf(field(settings, "TimeStep")), record.quantities.timeStep));
  EXPECT_TRUE(SameBits(DoubleOf(field(settings, "SampleCount")), 10.0));
  EXPECT_TRUE(SameBits(DoubleOf(field(settings, "SampleInterval")),
                       static_cast<double>(record.quantities.sampleInterval)));
  EXPECT_EQ(CharsOf(field(settings, "Source")), u"CH2");
  EXPECT_EQ(CharsOf(field(settings, "GenTime")), u"2024-05-06 14:07");
  EXPECT_EQ(CharsOf(field(settings, "File")), u"M\u00e4ssung \U0001F4C8 \uFFFD.wfm");
  matvar_t* truncated = field(settings, "SamplesTruncated");
  ASSERT_NE(truncated, nullptr);
  EXPECT_TRUE(truncated->isLogical);
  ASSERT_NE(truncated->data, nullptr);
  EXPECT_EQ(*static_cast<const std::uint8_t*>(truncated->data), 1);

  matvar_t* units = field(settings, "units");
  ASSERT_NE(units, nullptr);
  EXPECT_EQ(CharsOf(field(units, "SampleInterval")), u"s");
  EXPECT_EQ(CharsOf(field(units, "RecordLength")), u"Points");
  EXPECT_EQ(CharsOf(field(units, "VerticalScale")), u"V/grid");
  EXPECT_EQ(CharsOf(field(units, "time")), u"s");
  EXPECT_EQ(CharsOf(field(units, "amplitude")), u"V");
  EXPECT_EQ(field(units, "Source"), nullptr);  // a text has no unit
  matvar_t* texts = field(settings, "text");
  ASSERT_NE(texts, nullptr);
  EXPECT_EQ(CharsOf(field(texts, "RecordLength")), u"1000.000000 Points");
  EXPECT_EQ(CharsOf(field(texts, "SamplesTruncated")), u"yes");
  Mat_VarFree(settings);
}

// The settings every export stores, for headers whose time step or
// amplitude step is NaN or infinite: JSON has neither, so such a value is
// null while its text keeps the table's marker, and a strict parser reads
// the whole.
TEST(MatWavWriters, SettingsJsonHoldsNullForNonFiniteSteps) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double horizontalScale, verticalScale;
  } cases[] = {{nan, 0.5},   {inf, 0.5},    {-inf, 0.5}, {0.001, nan},
               {0.001, inf}, {0.001, -inf}, {nan, nan},  {inf, -inf}};
  for (const auto& c : cases) {
    SCOPED_TRACE("horizontal " + std::to_string(c.horizontalScale) + ", vertical " +
                 std::to_string(c.verticalScale));
    WaveFileBuilder wave = Samples16(8);
    wave.horizontalScale(c.horizontalScale).verticalScale(c.verticalScale);
    const WaveRecord record = RecordOf(wave);
    RecordSettingsRequest request;
    request.fileName = "cap.wfm";
    FixedClock(&request.now);
    const std::string json = RecordSettingsJson(DescribeRecordSettings(record, request));
    nlohmann::json parsed;
    ASSERT_NO_THROW(parsed = nlohmann::json::parse(json)) << json;
    const struct {
      const char* name;
      double value;
    } numbers[] = {{"Horizontal Scale", c.horizontalScale},
                   {"Vertical Scale", c.verticalScale},
                   {"Time Step", record.quantities.timeStep}};
    for (const auto& number : numbers) {
      SCOPED_TRACE(number.name);
      const nlohmann::json& entry = parsed.at(number.name);
      EXPECT_EQ(entry.at("value").is_null(), !std::isfinite(number.value)) << entry;
      if (!std::isfinite(number.value) && std::string(number.name) != "Time Step") {
        EXPECT_NE(entry.at("text").get<std::string>().find("#"), std::string::npos) << entry;
      }
    }
  }
}

TEST(MatWavWriters, WavInfoChunkHoldsTheSettingsAndTheRate) {
  ScratchDir dir;
  const WaveFileBuilder wave = Samples16(10);
  WaveRecord record = RecordOf(wave);
  record.quantities.timeStep = 3e-6;  // 333333.33 Hz
  const std::string out = dir.file("settings.wav");
  ASSERT_TRUE(WriteWavFile(record, out.c_str(), OptionsFor(kOddName)).ok());
  const WavContents contents = ReadWav(out);
  ASSERT_TRUE(contents.opened);
  EXPECT_EQ(contents.format.samplerate, 333333);
  EXPECT_EQ(contents.title, kOddName);
  EXPECT_EQ(contents.software.rfind(std::string("korvane-convert ") + KORVANE_PROJECT_VERSION, 0),
            0u)
      << contents.software;
  RecordSettingsRequest request;
  request.fileName = kOddName;
  FixedClock(&request.now);
  std::vector<RecordSetting> settings = DescribeRecordSettings(record, request);
  const std::string json = RecordSettingsJson(settings);
  // The settings of every export, then the rate this one adds.
  ASSERT_GT(contents.comment.size(), 2u);
  EXPECT_EQ(contents.comment.substr(0, json.size() - 2), json.substr(0, json.size() - 2));
  EXPECT_NE(contents.comment.find("\"Sample Rate\": {\n  \"text\": \"333333\",\n  \"value\": "
                                  "333333.0,\n  \"unit\": \"Hz\"\n }"),
            std::string::npos)
      << contents.comment;
  EXPECT_NE(contents.comment.find("\"Sample Rate Rounded\": {\n  \"text\": \"yes\",\n  \"value\": "
                                  "true\n }"),
            std::string::npos)
      << contents.comment;
  // The volts per count, by which the counts give the table's amplitudes.
  EXPECT_NE(contents.comment.find("\"Amplitude Step\": {\n  \"text\": \"0.1\",\n  \"value\": "
                                  "0.1,\n  \"unit\": \"V\"\n }"),
            std::string::npos)
      << contents.comment;
  EXPECT_NE(contents.comment.find("\"Sample Values\": {\n  \"text\": \"16-bit counts as read: "
                                  "amplitude = count x Amplitude Step, as a float\"\n }"),
            std::string::npos)
      << contents.comment;
}

// A record without a whole sample (a file that ends inside its first one):
// libsndfile then writes its header only at the close, and its RIFF size
// must still be the file's, ending with an empty data chunk.
TEST(MatWavWriters, WavWithoutASampleIsSizedAsItsFile) {
  for (const bool volts : {false, true}) {
    for (const int bits : {16, 32}) {
      SCOPED_TRACE(std::to_string(bits) + (volts ? " bits, volts" : " bits, counts"));
      ScratchDir dir;
      WaveFileBuilder wave = WaveFileBuilder::WorkedExample();
      wave.sampleBits(bits);
      const WaveRecord record = RecordOf(wave);
      ASSERT_EQ(record.samples.count, 0);
      const std::string out = dir.file("empty.wav");
      ConversionOptions options = OptionsFor("in.wfm");
      options.wavVolts = volts;
      ASSERT_TRUE(WriteWavFile(record, out.c_str(), options).ok());
      const std::string bytes = ReadWholeFile(out);
      ASSERT_GT(bytes.size(), 44u);
      const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
      const std::uint32_t riffSize = byte(4) | byte(5) << 8 | byte(6) << 16 | byte(7) << 24;
      EXPECT_EQ(riffSize, bytes.size() - 8);
      EXPECT_EQ(bytes.substr(bytes.size() - 8), std::string("data\0\0\0\0", 8));
      EXPECT_EQ(ReadWav(out).format.frames, 0);
    }
  }
}

// ---- the sample rate ----------------------------------------------------

TEST(MatWavWriters, WavRefusesStepsWithoutARateTheHeaderHolds) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double step;
    int hertz;  // 0: refused
  };
  const Case cases[] = {
      {0.0, 0},
      {-0.0, 0},
      {-1e-6, 0},
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {inf, 0},
      {-inf, 0},
      {5e-324, 0},              // 1 / step is infinite
      {1e-10, 0},               // 10 GHz: the byte rate passes 32 bits
      {1.0 / 1073741824.0, 0},  // one past the most
      {1.0 / 1073741823.0, 1073741823},
      {2.5, 0},        // 0.4 Hz rounds to none
      {1.0 / 1.5, 2},  // 1.5 Hz rounds to 2
      {1e-9, 1000000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("step " + std::to_string(c.step));
    ScratchDir dir;
    const WaveFileBuilder wave = Samples16(4);
    WaveRecord record = RecordOf(wave);
    record.quantities.timeStep = c.step;
    const std::string out = dir.file("rate.wav");
    const ConversionResult result = WriteWavFile(record, out.c_str(), OptionsFor("x"));
    if (c.hertz == 0) {
      EXPECT_EQ(result.status, ConversionStatus::kNoSampleRate);
      EXPECT_TRUE(FolderEntries(dir.path()).empty());
    } else {
      ASSERT_TRUE(result.ok());
      EXPECT_EQ(ReadWav(out).format.samplerate, c.hertz);
    }
  }
}

TEST(MatWavWriters, MatStoresAnyStepAsItIs) {
  const double steps[] = {0.0, -3e-7, std::numeric_limits<double>::quiet_NaN(),
                          -std::numeric_limits<double>::infinity()};
  for (const double step : steps) {
    SCOPED_TRACE("step " + std::to_string(step));
    ScratchDir dir;
    const WaveFileBuilder wave = Samples16(3);
    WaveRecord record = RecordOf(wave);
    record.quantities.timeStep = step;
    const std::string out = dir.file("step.mat");
    ASSERT_TRUE(WriteMatFile(record, out.c_str(), OptionsFor("x")).ok());
    MatFileReader reader(out);
    const std::vector<double> times = reader.Column<double>("time", MAT_C_DOUBLE);
    ASSERT_EQ(times.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(SameBits(times[i], SampleTime(record, i))) << i;
    matvar_t* settings = Mat_VarRead(reader.file, "settings");
    EXPECT_TRUE(SameBits(DoubleOf(Mat_VarGetStructFieldByName(settings, "TimeStep", 0)), step));
    Mat_VarFree(settings);
  }
}

TEST(MatWavWriters, Rf64OnlyPastWhatRiffSizesHold) {
  struct Case {
    std::int64_t samples;
    int bytesPerSample;
    std::int64_t stringBytes;
    bool rf64;
  };
  // The header's own bytes are allowed 4096 besides the strings.
  const std::int64_t most = (0xFFFFFFFFll - 4096 - 1000) / 4;
  const std::int64_t most16 = (0xFFFFFFFFll - 4096 - 1000) / 2;
  const Case cases[] = {
      {0, 4, 1000, false},
      {most, 4, 1000, false},
      {most + 1, 4, 1000, true},
      {most, 4, 1004, true},  // the strings count too
      {std::int64_t{1} << 31, 4, 0, true},
      {most + 1, 2, 1000, false},  // 16-bit counts take half the room
      {most16, 2, 1000, false},
      {most16 + 1, 2, 1000, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WavNeedsRf64(c.samples, c.bytesPerSample, c.stringBytes), c.rf64)
        << c.samples << " " << c.bytesPerSample << " " << c.stringBytes;
  }
}

// ---- appearing only when complete ---------------------------------------

TEST(MatWavWriters, OutputAppearsOnlyWhenCompleteAndReplacesOnlyWhenAsked) {
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.what);
    ScratchDir dir;
    const WaveFileBuilder wave = Samples16(100);
    const WaveRecord record = RecordOf(wave);
    const std::string out = dir.file(std::string("out.") + writer.name);

    // Success: the output and nothing else.
    ASSERT_TRUE(writer.write(record, out.c_str(), OptionsFor("in.wfm")).ok());
    EXPECT_EQ(FolderEntries(dir.path()),
              std::vector<std::string>{"out." + std::string(writer.name)});

    // An existing output is refused without replace, and kept.
    WriteWholeFile(out, "earlier");
    ConversionResult refused = writer.write(record, out.c_str(), OptionsFor("in.wfm"));
    EXPECT_EQ(refused.status, ConversionStatus::kOutputOpenFailed);
    EXPECT_EQ(refused.systemError, EEXIST);
    EXPECT_EQ(ReadWholeFile(out), "earlier");

    // A cancel leaves the existing output as it was, and no temporary file.
    std::atomic<bool> cancel{true};
    const ConversionResult cancelled =
        writer.write(record, out.c_str(), OptionsFor("in.wfm", true, &cancel));
    EXPECT_EQ(cancelled.status, ConversionStatus::kCancelled);
    EXPECT_EQ(ReadWholeFile(out), "earlier");
    EXPECT_EQ(FolderEntries(dir.path()).size(), 1u);

    // With replace it is replaced.
    ASSERT_TRUE(writer.write(record, out.c_str(), OptionsFor("in.wfm", true)).ok());
    EXPECT_NE(ReadWholeFile(out), "earlier");
    EXPECT_EQ(FolderEntries(dir.path()).size(), 1u);

    // A cancel where there was none leaves nothing.
    const std::string fresh = dir.file(std::string("fresh.") + writer.name);
    EXPECT_EQ(writer.write(record, fresh.c_str(), OptionsFor("in.wfm", false, &cancel)).status,
              ConversionStatus::kCancelled);
    EXPECT_EQ(FolderEntries(dir.path()).size(), 1u);

    // A folder that is not there: the open fails and nothing is made.
    const std::string nowhere = dir.file("missing/out");
    const ConversionResult missing = writer.write(record, nowhere.c_str(), OptionsFor("in.wfm"));
    EXPECT_EQ(missing.status, ConversionStatus::kOutputOpenFailed);
    EXPECT_EQ(missing.systemError, ENOENT);
  }
}

// A write that fails half way: past a file size limit (EFBIG), where the
// samples are written into the temporary file, and on a device that is
// always full (ENOSPC), which is written directly. Either is reported with
// the system's reason, and no output is left but the earlier one.
TEST(MatWavWriters, AFailedWriteIsReportedAndLeavesTheEarlierFile) {
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.what);
    ScratchDir dir;
    const WaveFileBuilder wave = Samples16(100000);  // 1.2 MB of mat, 400 kB of wav
    const WaveRecord record = RecordOf(wave);
    const std::string out = dir.file(std::string("out.") + writer.name);
    WriteWholeFile(out, "earlier");

    rlimit earlier{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &earlier), 0);
    rlimit small = earlier;
    small.rlim_cur = 64 * 1024;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const ConversionResult result = writer.write(record, out.c_str(), OptionsFor("in.wfm", true));
    setrlimit(RLIMIT_FSIZE, &earlier);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result.status, ConversionStatus::kOutputWriteFailed);
    // HDF5 does not always pass the system's error on: EIO stands for it.
    if (writer.exactErrors) {
      EXPECT_EQ(result.systemError, EFBIG);
    }
    EXPECT_NE(result.systemError, 0);
    EXPECT_EQ(ReadWholeFile(out), "earlier");
    EXPECT_EQ(FolderEntries(dir.path()).size(), 1u);
    // The libraries are in order for the next file of the batch.
    const std::string next = dir.file(std::string("next.") + writer.name);
    EXPECT_TRUE(writer.write(record, next.c_str(), OptionsFor("in.wfm")).ok());

    if (testing::FileExists("/dev/full")) {
      const ConversionResult full = writer.write(record, "/dev/full", OptionsFor("in.wfm", true));
      EXPECT_EQ(full.status, ConversionStatus::kOutputWriteFailed);
      if (writer.exactErrors) {
        EXPECT_EQ(full.systemError, ENOSPC);
        // A device that takes the bytes is written to, with no reading back.
        EXPECT_TRUE(writer.write(record, "/dev/null", OptionsFor("in.wfm", true)).ok());
      }
      EXPECT_NE(full.systemError, 0);
    }
  }
}

}  // namespace
}  // namespace korvane

#endif  // KORVANE_HAVE_MATIO && KORVANE_HAVE_SNDFILE
