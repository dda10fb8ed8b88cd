// The one conversion call every face makes: it converts as korvane-convert
// does and hands back what was written, or the failure typed (its kind,
// errno and the file it is about) and in korvane-convert's words, printing
// nothing.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "application/convert_request.h"
#include "application/output_format.h"
#include "tests/test_support.h"
#include "tools/wave_file_builder.h"

namespace korvane::application {
namespace {

using testing::FileExists;
using testing::ReadWholeFile;
using testing::ScratchDir;
using testing::WriteWholeFile;

constexpr int kSamples = 1000;

// googletest builds a new fixture for each TEST_F, so every test starts with its own folder and
// inputs, and outputs of one test cannot disturb another.
class ConvertRequestTest : public ::testing::Test {
 protected:
  // Leaves three files: in.wfm with the 16-bit samples -500 to 499, no-rate.wfm with as many
  // samples but a horizontal scale of 0, and taken.csv, an output that already exists and whose
  // text shows later whether it was touched.
  void SetUp() override {
    WaveFileBuilder wave = WaveFileBuilder::WorkedExample();
    for (int i = 0; i < kSamples; ++i) wave.add16(static_cast<std::int16_t>(i - 500));
    WriteWholeFile(dir_.file("in.wfm"), wave.str());
    WaveFileBuilder noRate = WaveFileBuilder::WorkedExample().horizontalScale(0.0);
    for (int i = 0; i < kSamples; ++i) noRate.add16(static_cast<std::int16_t>(i));
    WriteWholeFile(dir_.file("no-rate.wfm"), noRate.str());
    WriteWholeFile(dir_.file("taken.csv"), "earlier");
  }

  // Names are resolved inside the scratch folder, and the input "." stands for that folder itself.
  // Rows, overwrite, window, cancel flag and callback keep their defaults for the test to set.
  ConvertRequest Request(const char* format, const std::string& input, const std::string& output) {
    ConvertRequest request;
    request.format = FormatNamed(format);
    request.input = input == "." ? dir_.path().string() : dir_.file(input);
    request.output = dir_.file(output);
    return request;
  }

  ScratchDir dir_;
};

TEST_F(ConvertRequestTest, WritesAndSaysWhat) {
  // rows 0 sets no limit, so all 1000 samples become rows; a limit of 10 gives 10 rows.
  const struct {
    const char* format;
    std::int64_t rows;
    std::int64_t rowsWritten;
  } cases[] = {{"table", 0, kSamples}, {"csv", 0, kSamples}, {"csv", 10, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " rows " + std::to_string(c.rows));
    // Format and row limit are both part of the name (out-csv0.csv, out-csv10.csv), because a
    // second csv conversion to the same name would be refused without overwrite.
    ConvertRequest request = Request(
        c.format, "in.wfm", std::string("out-") + c.format + std::to_string(c.rows) + ".csv");
    request.rows = c.rows;
    int headers = 0;
    // The callback runs inside Convert and holds references to headers and request, so both must
    // outlive that call. Counting the calls proves the header is announced exactly once.
    request.onHeader = [&](const InputHeader& header) {
      ++headers;
      EXPECT_EQ(header.sampleCount, kSamples);
      EXPECT_EQ(header.record.samples.width, 2);
      EXPECT_FALSE(FileExists(request.output)) << "announced after the output was written";
    };
    const ConvertOutcome done = Convert(request);
    EXPECT_TRUE(done.succeeded()) << done.failure.reason;
    EXPECT_EQ(done.failure.kind, FailureKind::kNone);
    EXPECT_EQ(headers, 1);
    EXPECT_EQ(done.rowsWritten, c.rowsWritten);
    // Summarising reduces the rows, not the reading: with 10 rows the conversion still covers 1000
    // samples, which at 2 bytes each makes 2000 sample bytes.
    EXPECT_EQ(done.samplesConverted, kSamples);
    EXPECT_EQ(done.sampleBytesRead, 2 * kSamples);
    EXPECT_EQ(done.bytesWritten, static_cast<std::int64_t>(ReadWholeFile(request.output).size()));
    EXPECT_FALSE(done.cutAtCap);
    EXPECT_FALSE(done.inputResized);
  }
}

TEST_F(ConvertRequestTest, FailuresAreTypedAndWorded) {
  // A format whose module is missing: its reason names the loader's error.
  OutputFormat missingModule = *FormatNamed("csv");
  // Changes a local copy, so the csv format that FormatNamed returns to other rows and tests keeps
  // its real writer.
  missingModule.writer = FormatWriter{nullptr, "korvane-missing.so", "KorvaneWriteNothing"};
  // Each row gives a request and the failure it must produce. headerRead also fixes the order of
  // checks: an existing output, a cancelled call and a missing sample rate are reported only after
  // the header was announced, the others before.
  const struct {
    const char* what;
    const char* format;
    const OutputFormat* formatItself;  // instead of the named one
    std::string input;
    std::string output;
    FailureKind kind;
    int systemError;
    std::string path;    // "." for the folder; else a file in it, or the module
    std::string reason;  // the start of it
    bool headerRead;
    bool cancelled = false;  // the cancel flag set before the call
  } cases[] = {
      {"a missing input", "table", nullptr, "none.wfm", "y.csv", FailureKind::kInput, ENOENT,
       "none.wfm", "cannot open: ", false},
      {"an existing new-file output", "csv", nullptr, "in.wfm", "taken.csv", FailureKind::kOutput,
       EEXIST, "taken.csv", dir_.file("taken.csv") + " exists: give --overwrite", true},
      {"a folder as input", "table", nullptr, ".", "x.csv", FailureKind::kRefusedInput, EISDIR, ".",
       "is a folder", false},
      {"the input as output", "csv", nullptr, "in.wfm", "in.wfm", FailureKind::kRefusedInput, 0,
       "in.wfm", "cannot write the output over the input", false},
      {"the input as the table", "table", nullptr, "in.wfm", "in.wfm", FailureKind::kRefusedInput,
       0, "in.wfm", "cannot append the table to the input", false},
      {"a missing module", "csv", &missingModule, "in.wfm", "z.csv", FailureKind::kModule, 0,
       "korvane-missing.so", "cannot load the csv writer (", false},
      // The module is asked for before the input is looked at, and asked
      // again after it failed.
      {"a missing module and input", "csv", &missingModule, "none.wfm", "z.csv",
       FailureKind::kModule, 0, "korvane-missing.so", "cannot load the csv writer (", false},
      {"a cancelled conversion", "csv", nullptr, "in.wfm", "c.csv", FailureKind::kCancelled, 0,
       "c.csv", "interrupted", true, true},
      {"no sample rate for a wav", "wav", nullptr, "no-rate.wfm", "r.wav",
       FailureKind::kUnsuitableInput, 0, "no-rate.wfm", "no sample rate: ", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ConvertRequest request = Request(c.format, c.input, c.output);
    if (c.formatItself != nullptr) request.format = c.formatItself;
    // Formats may be left out of a build; their rows are skipped, not failed.
    if (!request.format->inThisBuild()) continue;
    // The flag is set before Convert starts and never changes, so the cancelled row does not
    // depend on timing.
    const std::atomic<bool> cancel{c.cancelled};
    request.cancel = &cancel;
    bool announced = false;
    request.onHeader = [&](const InputHeader&) { announced = true; };
    const ConvertOutcome done = Convert(request);
    EXPECT_FALSE(done.succeeded());
    EXPECT_EQ(announced, c.headerRead);
    EXPECT_EQ(done.failure.kind, c.kind);
    EXPECT_EQ(done.failure.systemError, c.systemError);
    // A path containing ".so" is compared as it stands, since the module was named without a
    // folder; "none.wfm" is expected as a file in the scratch folder.
    const std::string path = c.path == "."                       ? dir_.path().string()
                             : c.path.find(".so") != c.path.npos ? c.path
                                                                 : dir_.file(c.path);
    EXPECT_EQ(done.failure.path, path);
    // rfind with position 0 can match only at the start, so this tests a prefix and leaves the
    // system's or loader's own wording after it open.
    EXPECT_EQ(done.failure.reason.rfind(c.reason, 0), 0u) << done.failure.reason;
    EXPECT_EQ(done.rowsWritten, 0);
    EXPECT_EQ(done.bytesWritten, 0);
  }
  // Checked after all rows have run: the refused conversion kept the earlier text, and the other
  // failures left no output behind.
  EXPECT_EQ(ReadWholeFile(dir_.file("taken.csv")), "earlier");
  EXPECT_FALSE(FileExists(dir_.file("x.csv")));
  for (const char* output : {"z.csv", "c.csv", "r.wav"}) {
    EXPECT_FALSE(FileExists(dir_.file(output))) << output;
  }
}

TEST_F(ConvertRequestTest, RequestsThatCannotBeMetAreRefusedBeforeAnyFile) {
  const struct {
    const char* format;
    std::int64_t rows;
    bool overwrite;
    bool window;
    RequestProblem problem;
    std::string reason;
  } cases[] = {
      {"csv", -1, false, false, RequestProblem::kRowsNotAboveZero,
       "--rows needs a whole number of rows above 0, not '-1'"},
      {"table", 10, false, false, RequestProblem::kRowsOnAppendedTable,
       "--rows does not apply to the legacy table, which is never summarised"},
      {"wav", 10, false, false, RequestProblem::kRowsOnEverySampleFormat,
       "--rows does not apply to wav, which stores every sample"},
      {"table", 0, true, false, RequestProblem::kOverwriteOnAppendedTable,
       "--overwrite does not apply to the legacy table, which is appended"},
      {"csv", 0, false, true, RequestProblem::kWindowNotSupported,
       "a window of samples is not supported yet"},
      {"csv", 10, true, false, RequestProblem::kNone, ""},
  };
  // All rows can share the output name because none of them writes it: the refused ones must stop
  // before any file, and the valid last row is only validated, never converted.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    ConvertRequest request = Request(c.format, "in.wfm", "asked");
    request.rows = c.rows;
    request.overwrite = c.overwrite;
    // One bound is enough to make the request a windowed one; stop keeps its default.
    if (c.window) request.window.start = SampleBound{SampleBound::Kind::kIndex, -10, 0};
    // ValidateRequest and Convert must name the same problem, so a caller may check first or
    // simply convert.
    EXPECT_EQ(ValidateRequest(request), c.problem);
    if (c.problem == RequestProblem::kNone) continue;
    const ConvertOutcome done = Convert(request);
    EXPECT_EQ(done.failure.kind, FailureKind::kRequest);
    EXPECT_EQ(done.failure.problem, c.problem);
    EXPECT_EQ(done.failure.reason, c.reason);
    EXPECT_FALSE(FileExists(request.output));
  }
  // The accepted limits run from 1 to 18 nines, tested on both sides of each end. Here 0 is
  // refused, whereas rows 0 in a ConvertRequest means no limit.
  const struct {
    std::int64_t rows;
    RequestProblem problem;
  } limits[] = {{0, RequestProblem::kRowsNotAboveZero},
                {1, RequestProblem::kNone},
                {999999999999999999, RequestProblem::kNone},
                {1000000000000000000, RequestProblem::kRowsNotAboveZero}};
  for (const auto& c : limits) EXPECT_EQ(RowLimitProblem(c.rows), c.problem) << c.rows;
}

// The extension is matched whatever its case and with folders in front, so "x/y.Sr" gives sr;
// names that choose no other format fall back to the table.
TEST(OutputFormats, AnOutputsExtensionChoosesItsFormat) {
  const struct {
    const char* output;
    const char* format;
  } cases[] = {{"a.npz", "npz"},  {"A.XLSX", "xlsx"},
               {"x/y.Sr", "sr"},  {"t.csv", "table"},  // a .csv name stays the legacy table's
               {".mat", "table"},                      // a bare extension names nothing
               {"", "table"}};
  for (const auto& c : cases) {
    // Making one side a std::string compares characters, not pointers.
    EXPECT_EQ(FormatForOutputName(c.output).name, std::string(c.format)) << c.output;
  }
}

}  // namespace
}  // namespace korvane::application
