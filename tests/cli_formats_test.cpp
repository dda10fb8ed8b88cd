// korvane-convert's output formats as a user runs them: which format and
// name each command line gives, new files that refuse or replace an existing
// output, and the earlier file kept whole when a conversion fails or is
// interrupted. The values themselves are checked in sample_summary_test.cpp
// and, with pandas, openpyxl and LibreOffice, in tests/formats/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>

#include "platform/posix/pending_file.h"
#endif

#include "application/output_format.h"
#include "tests/cli_process.h"
#include "tests/test_support.h"
#include "tools/wave_file_builder.h"

namespace korvane {
namespace {

using testing::CliRun;
using testing::FilesIn;
using testing::ReadWholeFile;
using testing::RunCli;
using testing::ScratchDir;
using testing::WriteWholeFile;

const std::string kPrefix = "korvane-convert: ";

std::string WaveWithSamples(int count) {
  WaveFileBuilder wave = WaveFileBuilder::WorkedExample();
  for (int i = 0; i < count; ++i) wave.add16(static_cast<std::int16_t>(i % 2000 - 1000));
  return wave.str();
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

#ifndef _WIN32
// A named pipe fed by a process of its own, as a shell's process
// substitution feeds one: the converter can read it only once, in order, and
// cannot ask its size. Holds `head` and then `zeros` zero bytes. A process
// rather than a thread, so that the tests start the converter from a
// program with one thread: the emulated processor's fork of a program with
// more now and then leaves the child waiting for ever.
class FedPipe {
 public:
  FedPipe(const std::string& path, std::string head, std::uintmax_t zeros) {
    std::signal(SIGPIPE, SIG_IGN);  // a reader that stops early must not end the tests
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const std::string chunk(65536, '\0');
    feeder_ = ::fork();
    if (feeder_ == 0) Feed(path, head, zeros, chunk);
  }
  ~FedPipe() {
    // A run that ended without opening the pipe leaves the feeder waiting.
    if (feeder_ > 0) {
      ::kill(feeder_, SIGKILL);
      ::waitpid(feeder_, nullptr, 0);
    }
  }
  FedPipe(const FedPipe&) = delete;
  FedPipe& operator=(const FedPipe&) = delete;

 private:
  [[noreturn]] static void Feed(const std::string& path, const std::string& head,
                                std::uintmax_t zeros, const std::string& chunk) {
    int fd = -1;
    // Until a reader opens it.
    while (fd < 0) {
      fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd < 0) ::usleep(1000);
    }
    ::fcntl(fd, F_SETFL, 0);
    bool ok = ::write(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size());
    while (ok && zeros > 0) {
      const std::size_t size =
          zeros < chunk.size() ? static_cast<std::size_t>(zeros) : chunk.size();
      const ssize_t written = ::write(fd, chunk.data(), size);
      ok = written > 0;
      if (ok) zeros -= static_cast<std::uintmax_t>(written);
    }
    ::close(fd);
    ::_exit(0);
  }

  pid_t feeder_ = -1;
};

// The lines of a legacy table but the one with the time it was written.
std::string WithoutGenTime(const std::string& table) {
  std::string kept;
  std::size_t start = 0;
  while (start < table.size()) {
    const std::size_t end = table.find('\n', start);
    const std::string line = table.substr(start, end == std::string::npos ? end : end - start + 1);
    if (line.rfind("GenTime,", 0) != 0) kept += line;
    start = end == std::string::npos ? table.size() : end + 1;
  }
  return kept;
}

// Every format from a pipe as from the file it carries: the same table, the
// same summary, and exports of the same size (they differ only in the time
// they were made; the compressed workbook by a few bytes at most). A pipe
// read twice, or planned at the sample limit instead of its length, gave
// empty exports, one summary row, or no table at all.
TEST(CliFormats, APipeConvertsLikeTheFileItCarries) {
  const std::string wave = WaveWithSamples(3000);
  struct Case {
    std::vector<std::string> options;
    const char* output;
    bool textual;
    bool needsExports;
  };
  const Case cases[] = {
      {{}, "cap.csv", true, false},
      {{"-f", "csv"}, "cap.csv", true, false},
      {{"-f", "csv", "--rows", "7"}, "cap.csv", true, false},
      {{"-f", "xlsx"}, "cap.xlsx", false, false},
      {{"-f", "npz"}, "cap.npz", false, true},
      {{"-f", "mat"}, "cap.mat", false, true},
      {{"-f", "sr"}, "cap.sr", false, true},
      {{"-f", "wav"}, "cap.wav", false, true},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& option : c.options) shown += " " + option;
    SCOPED_TRACE("korvane-convert" + shown);
    if (c.needsExports && !application::FormatNamed("npz")->inThisBuild()) continue;
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.begin(), "-q");
    arguments.push_back("cap.wfm");
    ScratchDir fromFile;
    WriteWholeFile(fromFile.file("cap.wfm"), wave);
    const CliRun fileRun = RunCli(arguments, fromFile.path().string());
    if (fileRun.exitCode == 2) continue;  // a format this build refuses
    ASSERT_EQ(fileRun.exitCode, 0) << fileRun.err;
    ScratchDir fromPipe;
    CliRun pipeRun;
    {
      const FedPipe pipe(fromPipe.file("cap.wfm"), wave, 0);
      pipeRun = RunCli(arguments, fromPipe.path().string());
    }
    EXPECT_EQ(pipeRun.exitCode, 0) << pipeRun.err;
    EXPECT_EQ(pipeRun.err, "");
    const std::string fromFileBytes = ReadWholeFile(fromFile.file(c.output));
    const std::string fromPipeBytes = ReadWholeFile(fromPipe.file(c.output));
    if (c.textual) {
      EXPECT_EQ(WithoutGenTime(fromPipeBytes), WithoutGenTime(fromFileBytes));
    } else if (std::string(c.output).find(".xlsx") != std::string::npos) {
      // Compressed: the time it was made can change its size by a few bytes
      // (a workbook planned for the wrong count differed by tens of KB).
      const auto difference = static_cast<long long>(fromPipeBytes.size()) -
                              static_cast<long long>(fromFileBytes.size());
      EXPECT_LE(std::llabs(difference), 64) << fromPipeBytes.size() << " " << fromFileBytes.size();
    } else {
      EXPECT_EQ(fromPipeBytes.size(), fromFileBytes.size());
    }
  }
  // With a progress bar, which must not read the pipe before the conversion.
  ScratchDir onTerminal;
  {
    const FedPipe pipe(onTerminal.file("cap.wfm"), wave, 0);
    const CliRun run =
        testing::RunCliOnTerminal({onTerminal.file("cap.wfm"), "-o", onTerminal.file("cap.csv")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find(": 3000 rows"), std::string::npos) << run.err;
  }
  // A binary format stores samples, and says so.
  if (application::FormatNamed("npz")->inThisBuild()) {
    WriteWholeFile(onTerminal.file("file.wfm"), wave);
    const CliRun run = testing::RunCliOnTerminal(
        {"-f", "npz", onTerminal.file("file.wfm"), "-o", onTerminal.file("cap.npz")});
    EXPECT_NE(run.err.find("cap.npz: 3000 samples, "), std::string::npos) << run.err;
  }
}

// Runs a shell command line in folder; its exit status.
int ShellIn(const ScratchDir& folder, const std::string& command) {
  const int status = std::system(("cd '" + folder.path().string() + "' && " + command).c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// "-" reads standard input and "-o -" writes standard output: the same
// table as from and to files, and the binary formats that are written front
// to back (npz, sr) hold the same samples; -o /dev/stdout is written into.
TEST(CliPipes, StandardInputAndOutputCarryWhatFilesDo) {
  const std::string wave = WaveWithSamples(3000);
  const std::string convert = "'" + testing::CliProgram() + "' -q ";
  for (const char* format : {"table", "csv", "npz", "sr"}) {
    SCOPED_TRACE(format);
    if (!application::FormatNamed(format)->inThisBuild()) continue;
    ScratchDir dir;
    WriteWholeFile(dir.file("cap.wfm"), wave);
    const std::string f = std::string("-f ") + format + " ";
    ASSERT_EQ(ShellIn(dir, convert + f + "cap.wfm -o file.out"), 0);
    ASSERT_EQ(ShellIn(dir, "cat cap.wfm | " + convert + f + "- -o stdin.out 2>err"), 0);
    ASSERT_EQ(ShellIn(dir, "cat cap.wfm | " + convert + f + "- -o - >piped.out 2>>err"), 0);
    ASSERT_EQ(ShellIn(dir, convert + f + "cap.wfm -o /dev/stdout >device.out 2>>err"), 0);
    EXPECT_EQ(ReadWholeFile(dir.file("err")), "");
    // Each against the file made from the same input name (the exports
    // store it): the same bytes but for the time of the conversion, whose
    // text is always as long.
    const struct {
      const char* streamed;
      const char* file;
    } pairs[] = {{"piped.out", "stdin.out"}, {"device.out", "file.out"}};
    for (const auto& pair : pairs) {
      const std::string bytes = ReadWholeFile(dir.file(pair.streamed));
      const std::string fromFile = ReadWholeFile(dir.file(pair.file));
      if (std::string(format) == "table" || std::string(format) == "csv") {
        EXPECT_EQ(WithoutGenTime(bytes), WithoutGenTime(fromFile)) << pair.streamed;
      } else {
        EXPECT_EQ(bytes.size(), fromFile.size()) << pair.streamed;
      }
    }
  }
}

// --info and --plot read "-" as standard input: the same report and
// picture as from the file, only named "-", with a window too.
TEST(CliPipes, InfoAndPlotReadStandardInputAsTheFile) {
  ScratchDir dir;
  WriteWholeFile(dir.file("cap.wfm"), WaveWithSamples(3000));
  const std::string convert = "'" + testing::CliProgram() + "' ";
  const struct {
    const char* options;  // then the input, then "> OUTPUT"
    const char* output;   // written by the command, or printed into it
  } cases[] = {
      {"--info", "info.txt"},
      {"--info --json --start 100 --stop 200", "info.json"},
      {"--plot picture.svg", "picture.svg"},
      {"--plot picture.svg --start -500", "picture.svg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    const bool printed = std::string(c.options).find("--plot") == std::string::npos;
    const std::string into = printed ? std::string(" >") + c.output : " >/dev/null";
    std::remove(dir.file(c.output).c_str());
    ASSERT_EQ(ShellIn(dir, convert + c.options + " cap.wfm" + into), 0);
    const std::string fromFile = ReadWholeFile(dir.file(c.output));
    std::remove(dir.file(c.output).c_str());
    ASSERT_EQ(ShellIn(dir, "cat cap.wfm | " + convert + c.options + " -" + into + " 2>err"), 0);
    EXPECT_EQ(ReadWholeFile(dir.file("err")), "");
    std::string expected = fromFile;
    const std::string from = printed && std::string(c.options).find("--json") != std::string::npos
                                 ? "\"cap.wfm\""
                                 : "cap.wfm";
    const std::size_t name = expected.find(from);
    ASSERT_NE(name, std::string::npos);
    expected.replace(name, from.size(), from.front() == '"' ? "\"-\"" : "-");
    EXPECT_EQ(ReadWholeFile(dir.file(c.output)), expected);
  }
}

// What cannot be done with pipes says why, in one line, and leaves no file;
// the rest of the batch is still converted.
TEST(CliPipes, RefusalsSayWhyAndTheBatchGoesOn) {
  const std::string convert = "'" + testing::CliProgram() + "' -q ";
  const struct {
    const char* command;
    int exitCode;
    const char* error;
  } cases[] = {
      {"cat cap.wfm | CONVERT -f npz /dev/stdin", 1,
       "/dev/stdin: no output name can be made from standard input or a device: give -o NAME (or "
       "-o - for standard output)"},
      {"cat cap.wfm | CONVERT -", 1,
       "-: no output name can be made from standard input or a device: give -o NAME (or -o - for "
       "standard output)"},
      {"CONVERT -f xlsx cap.wfm -o -", 2,
       "xlsx cannot go to standard output: it needs a file (table, csv, npz or sr can)"},
      {"CONVERT cap.wfm -o - -f wav", 2,
       "wav cannot go to standard output: it needs a file (table, csv, npz or sr can)"},
      {"CONVERT -f wav cap.wfm -o /dev/stdout", 1,
       "cap.wfm: cannot write wav to /dev/stdout, which is no regular file, unless --overwrite "
       "is given (table, csv, npz or sr go there as they are)"},
  };
  for (const auto& c : cases) {
    std::string command = c.command;
    command.replace(command.find("CONVERT"), 7, convert);
    SCOPED_TRACE(command);
    if (command.find("-f wav") != std::string::npos &&
        !application::FormatNamed("wav")->inThisBuild())
      continue;
    ScratchDir dir;
    WriteWholeFile(dir.file("cap.wfm"), WaveWithSamples(30));
    EXPECT_EQ(ShellIn(dir, command + " >out.bytes 2>err"), c.exitCode);
    const std::string err = ReadWholeFile(dir.file("err"));
    EXPECT_EQ(err.substr(0, err.find('\n') + 1), kPrefix + c.error + "\n");
    EXPECT_EQ(ReadWholeFile(dir.file("out.bytes")), "");
    EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"cap.wfm", "err", "out.bytes"}));
  }
  ScratchDir dir;
  WriteWholeFile(dir.file("cap.wfm"), WaveWithSamples(30));
  EXPECT_EQ(ShellIn(dir, "cat cap.wfm | " + convert + "-f csv - cap.wfm 2>err"), 1);
  const std::string err = ReadWholeFile(dir.file("err"));
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_TRUE(std::filesystem::exists(dir.file("cap.csv")));
}

// A pipe that ends after the header fails as such a file does, whether it
// is read as it comes (the table) or counted first (npz), and leaves nothing.
TEST(CliFormats, APipeWithOnlyAHeaderHasNoSamples) {
  for (const char* format : {"table", "npz"}) {
    SCOPED_TRACE(format);
    if (std::string(format) == "npz" && !application::FormatNamed("npz")->inThisBuild()) continue;
    ScratchDir dir;
    CliRun run;
    {
      const FedPipe pipe(dir.file("cap.wfm"), WaveWithSamples(0), 0);
      run = RunCli({"-q", "-f", format, "cap.wfm"}, dir.path().string());
    }
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, kPrefix + "cap.wfm: no samples after the header\n");
    EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"cap.wfm"}));
  }
}
#endif

TEST(CliFormats, FormatAndNameFollowTheOptionsAndTheOutputName) {
  struct Case {
    std::vector<std::string> arguments;
    std::string output;     // the file written
    std::string beginning;  // its first line, or "PK" for a workbook (a zip)
  };
  const Case cases[] = {
      {{"cap1.wfm"}, "cap1.csv", ""},
      {{"cap1.wfm", "-f", "table"}, "cap1.csv", ""},
      {{"cap1.wfm", "-f", "csv"}, "cap1.csv", "time_s,voltage_V"},
      {{"cap1.wfm", "--format=csv", "--rows", "4"},
       "cap1.csv",
       "time_s,voltage_V_min,voltage_V_max,voltage_V_mean"},
      {{"cap1.wfm", "-o", "out.txt", "-fcsv"}, "out.txt", "time_s,voltage_V"},
      {{"cap1.wfm", "-o", "other.csv"}, "other.csv", ""},
      {{"cap1.wfm", "-f", "xlsx"}, "cap1.xlsx", "PK"},
      {{"cap1.wfm", "-o", "Book.XLSX"}, "Book.XLSX", "PK"},
      {{"cap1.wfm", "-o", "Book.xlsx", "-f", "csv"}, "Book.xlsx", "time_s,voltage_V"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& argument : c.arguments) shown += " " + argument;
    SCOPED_TRACE("korvane-convert" + shown);
    ScratchDir dir;
    WriteWholeFile(dir.file("cap1.wfm"), WaveWithSamples(10));
    const CliRun run = RunCli(c.arguments, dir.path().string());
    const bool workbook = c.beginning == "PK";
    if (workbook && !application::FormatNamed("xlsx")->inThisBuild()) {
      EXPECT_EQ(run.exitCode, 2);
      EXPECT_EQ(FirstLine(run.err),
                kPrefix + "--format xlsx is not in this build: use --format csv");
      EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"cap1.wfm"});
      continue;
    }
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> expected = {c.output, "cap1.wfm"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesIn(dir.path()), expected);
    const std::string written = ReadWholeFile(dir.file(c.output));
    if (c.beginning.empty()) {
      EXPECT_NE(written.find("Record Length"), std::string::npos);  // the legacy table
    } else {
      EXPECT_EQ(written.rfind(c.beginning, 0), 0u);
    }
  }
}

// npz and sr as the other new files: chosen by -f or the -o name, derived
// names with their extension. (mat and wav come from the same table of
// formats; their files are checked with their readers in tests/formats/.)
TEST(CliFormats, BinaryExportsAreChosenAndNamedLikeTheOtherNewFiles) {
  struct Case {
    std::vector<std::string> arguments;
    std::string output;  // the file written
    std::string format;  // "npz" or "sr"; "" for a plain table
  };
  const Case cases[] = {
      {{"cap1.wfm", "-f", "npz"}, "cap1.npz", "npz"},
      {{"cap1.wfm", "-o", "Run.NPZ"}, "Run.NPZ", "npz"},
      {{"cap1.wfm", "--format=sr"}, "cap1.sr", "sr"},
      {{"cap1.wfm", "-o", "session.sr"}, "session.sr", "sr"},
      {{"cap1.wfm", "-o", "odd.name", "-f", "sr"}, "odd.name", "sr"},
      {{"cap1.wfm", "-o", "x.npz", "-f", "csv"}, "x.npz", ""},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& argument : c.arguments) shown += " " + argument;
    SCOPED_TRACE("korvane-convert" + shown);
    ScratchDir dir;
    WriteWholeFile(dir.file("cap1.wfm"), WaveWithSamples(10));
    const CliRun run = RunCli(c.arguments, dir.path().string());
    if (!c.format.empty() && !application::FormatNamed("npz")->inThisBuild()) {
      EXPECT_EQ(run.exitCode, 2);
      EXPECT_EQ(FirstLine(run.err),
                kPrefix + "--format " + c.format + " is not in this build: use --format csv");
      EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"cap1.wfm"});
      continue;
    }
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> expected = {c.output, "cap1.wfm"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesIn(dir.path()), expected);
    const std::string written = ReadWholeFile(dir.file(c.output));
    if (c.format.empty()) {
      EXPECT_EQ(FirstLine(written), "time_s,voltage_V");
      continue;
    }
    // A zip whose first entry is the format's own.
    EXPECT_EQ(written.rfind("PK\x03\x04", 0), 0u);
    const std::string firstEntry = c.format == "npz" ? "time.npy" : "version";
    EXPECT_EQ(written.substr(30, firstEntry.size()), firstEntry);
  }
}

#if defined(KORVANE_HAVE_LIBDEFLATE) && defined(KORVANE_HAVE_SNDFILE)
// A time step that gives no sample rate: sr and wav refuse that input in
// one line and go on with the next; npz stores the step as it is.
TEST(CliFormats, NoSampleRateRefusesSrAndWavButNotNpz) {
  const double infinity = std::numeric_limits<double>::infinity();
  const struct {
    const char* what;
    WaveFileBuilder header;
  } cases[] = {
      {"zero step", WaveFileBuilder::WorkedExample().horizontalScale(0.0)},
      {"negative step", WaveFileBuilder::WorkedExample().horizontalScale(-0.001)},
      {"NaN step", WaveFileBuilder::WorkedExample().horizontalScale(std::nan(""))},
      {"infinite step", WaveFileBuilder::WorkedExample().recordLength(0)},
      {"+inf scale", WaveFileBuilder::WorkedExample().horizontalScale(infinity)},
      {"-inf scale", WaveFileBuilder::WorkedExample().horizontalScale(-infinity)},
      {"under 1 Hz", WaveFileBuilder::WorkedExample().horizontalScale(1000.0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* format : {"sr", "wav"}) {
      SCOPED_TRACE(format);
      ScratchDir dir;
      WaveFileBuilder bad = c.header;
      for (int i = 0; i < 10; ++i) bad.add16(static_cast<std::int16_t>(i));
      WriteWholeFile(dir.file("bad.wfm"), bad.str());
      WriteWholeFile(dir.file("good.wfm"), WaveWithSamples(10));
      const CliRun run = RunCli({"-f", format, "bad.wfm", "good.wfm"}, dir.path().string());
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_EQ(run.err, kPrefix +
                             "bad.wfm: no sample rate: the time step is zero, negative, not "
                             "finite or out of range (npz and mat store it as it is)\n");
      EXPECT_EQ(FilesIn(dir.path()),
                (std::vector<std::string>{"bad.wfm", std::string("good.") + format, "good.wfm"}));
    }
    ScratchDir dir;
    WaveFileBuilder bad = c.header;
    for (int i = 0; i < 10; ++i) bad.add16(static_cast<std::int16_t>(i));
    WriteWholeFile(dir.file("bad.wfm"), bad.str());
    const CliRun npz = RunCli({"-f", "npz", "bad.wfm"}, dir.path().string());
    EXPECT_EQ(npz.exitCode, 0) << npz.err;
    EXPECT_TRUE(std::filesystem::exists(dir.file("bad.npz")));
  }
}

// Every format of the list does what its descriptor says of a time step
// that gives no sample rate: refuses it, or writes the file.
TEST(CliFormats, EveryFormatNeedsASampleRateExactlyWhenItsDescriptorSaysSo) {
  WaveFileBuilder zeroStep = WaveFileBuilder::WorkedExample().horizontalScale(0.0);
  for (int i = 0; i < 10; ++i) zeroStep.add16(static_cast<std::int16_t>(i));
  for (const application::OutputFormat* format : application::OutputFormats()) {
    SCOPED_TRACE(format->name);
    if (!format->inThisBuild()) continue;
    ScratchDir dir;
    WriteWholeFile(dir.file("in.wfm"), zeroStep.str());
    const CliRun run = RunCli({"-q", "-f", format->name, "in.wfm"}, dir.path().string());
    const std::string output = std::string("in") + format->extension;
    if (format->has(application::kNeedsSampleRate)) {
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_NE(run.err.find("no sample rate"), std::string::npos) << run.err;
      EXPECT_FALSE(std::filesystem::exists(dir.file(output)));
    } else {
      EXPECT_EQ(run.exitCode, 0) << run.err;
      EXPECT_TRUE(std::filesystem::exists(dir.file(output)));
    }
  }
}
#endif

// Headers whose time step or amplitude step (from the horizontal and the
// vertical scale) is NaN or infinite: the legacy table converts them, so
// every other output must stay what its reader takes. The samples hold 0,
// which an infinite step makes NaN.
struct NonFiniteStepHeader {
  const char* what;
  double horizontalScale;
  double verticalScale;
};

std::vector<NonFiniteStepHeader> NonFiniteStepHeaders() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double time = 0.001, amplitude = 0.5;  // the worked example's
  return {{"time NaN", nan, amplitude},   {"time +inf", inf, amplitude},
          {"time -inf", -inf, amplitude}, {"amplitude NaN", time, nan},
          {"amplitude +inf", time, inf},  {"amplitude -inf", time, -inf},
          {"both NaN", nan, nan},         {"both infinite", inf, -inf}};
}

// korvane-convert with arguments, once for each of the headers, in a folder
// of its own where cap.wfm is a wave of 300 samples with the header's steps;
// check(header, run, folder) looks at each run that succeeded.
template <typename Check>
void ForEachNonFiniteStepRun(const std::vector<std::string>& arguments, Check check) {
  for (const NonFiniteStepHeader& header : NonFiniteStepHeaders()) {
    SCOPED_TRACE(header.what);
    ScratchDir dir;
    WaveFileBuilder wave = WaveFileBuilder::WorkedExample();
    wave.horizontalScale(header.horizontalScale).verticalScale(header.verticalScale);
    for (int i = 0; i < 300; ++i) wave.add16(static_cast<std::int16_t>(i % 21 - 10));
    WriteWholeFile(dir.file("cap.wfm"), wave.str());
    const CliRun run = RunCli(arguments, dir.path().string());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    check(header, run, dir);
  }
}

// The text after the first `key` in text, as long as `length`.
std::string TextAfter(const std::string& text, const std::string& key, std::size_t length) {
  const std::size_t at = text.find(key);
  return at == std::string::npos ? "(no " + key + ")" : text.substr(at + key.size(), length);
}

// JSON has no NaN or infinity: such a value is null, its text keeps the
// table's marker, and no value is anything but a number, null or a flag.
TEST(CliFormats, InfoJsonWritesNullForNonFiniteSteps) {
  ForEachNonFiniteStepRun({"--info", "--json", "cap.wfm"}, [](const NonFiniteStepHeader& header,
                                                              const CliRun& run,
                                                              const ScratchDir&) {
    const bool timeFinite = std::isfinite(header.horizontalScale);
    const bool amplitudeFinite = std::isfinite(header.verticalScale);
    const std::string timeStep = TextAfter(run.out, "\"Time Step\": {\"text\": \"", 200);
    const std::string amplitudeStep = TextAfter(run.out, "\"Amplitude Step\": {\"text\": \"", 200);
    EXPECT_EQ(TextAfter(timeStep, "\"value\": ", 4) == "null", !timeFinite) << timeStep;
    EXPECT_EQ(TextAfter(amplitudeStep, "\"value\": ", 4) == "null", !amplitudeFinite)
        << amplitudeStep;
    EXPECT_EQ(timeStep.find("#") < timeStep.find("\""), !timeFinite) << timeStep;
    for (std::size_t at = run.out.find("\"value\": "); at != std::string::npos;
         at = run.out.find("\"value\": ", at + 1)) {
      const std::string value = run.out.substr(at + 9, 6);
      const std::size_t digit = value[0] == '-' ? 1 : 0;
      EXPECT_TRUE(value.rfind("null", 0) == 0 || value.rfind("true", 0) == 0 ||
                  value.rfind("false", 0) == 0 || (value[digit] >= '0' && value[digit] <= '9'))
          << value;
    }
  });
}

// The picture leaves out what it cannot place: a non-finite time step
// draws against the sample number, a non-finite amplitude step the raw
// counts, and no coordinate is NaN or infinite.
TEST(CliFormats, PlotOfNonFiniteStepsDrawsSampleNumbersAndCounts) {
  ForEachNonFiniteStepRun(
      {"--plot", "cap.svg", "cap.wfm"},
      [](const NonFiniteStepHeader& header, const CliRun&, const ScratchDir& dir) {
        std::string svg = ReadWholeFile(dir.file("cap.svg"));
        std::transform(svg.begin(), svg.end(), svg.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        EXPECT_EQ(svg.find("nan"), std::string::npos);
        EXPECT_EQ(svg.find("inf"), std::string::npos);
        EXPECT_NE(svg.find("points=\""), std::string::npos);
        const bool timeFinite = std::isfinite(header.horizontalScale);
        const bool amplitudeFinite = std::isfinite(header.verticalScale);
        EXPECT_EQ(svg.find(">time (") != std::string::npos, timeFinite);
        EXPECT_EQ(svg.find(">sample value (counts)</text>") != std::string::npos, !amplitudeFinite);
      });
}

// Whether the input was cut at the 256 MiB cap, in the settings an export
// stores (sr keeps settings.json uncompressed near its start): a file just
// past the cap was cut, one that fills it exactly was not.
TEST(CliFormats, ExportSettingsSayWhetherTheInputWasCut) {
  if (!application::FormatNamed("npz")->inThisBuild())
    GTEST_SKIP() << "no binary exports in this build";
  const struct {
    std::uintmax_t sampleBytes;
    bool whole;
    bool piped;
    const char* truncated;
  } cases[] = {
      {268435456, false, false, "no"},    {268435456 + 2, false, false, "yes"},
      {268435456 + 2, true, false, "no"},  // --whole reads them all
#ifndef _WIN32
      {268435456, false, true, "no"},     {268435456 + 2, false, true, "yes"},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.sampleBytes) + " sample bytes" + (c.whole ? ", --whole" : "") +
                 (c.piped ? ", through a pipe" : ""));
    ScratchDir dir;
    std::vector<std::string> arguments = {"-q", "-f", "sr", "cap.wfm"};
    if (c.whole) arguments.push_back("--whole");
    CliRun run;
    if (c.piped) {
#ifndef _WIN32
      const FedPipe pipe(dir.file("cap.wfm"), WaveFileBuilder::WorkedExample().str(),
                         c.sampleBytes);
      run = RunCli(arguments, dir.path().string());
#endif
    } else {
      WriteWholeFile(dir.file("cap.wfm"), WaveFileBuilder::WorkedExample().str());
      std::filesystem::resize_file(dir.file("cap.wfm"), 200 + c.sampleBytes);
      run = RunCli(arguments, dir.path().string());
    }
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::ifstream session(dir.file("cap.sr"), std::ios::binary);
    std::string start(65536, '\0');
    session.read(&start[0], static_cast<std::streamsize>(start.size()));
    EXPECT_NE(
        start.find(std::string("\"Samples Truncated\": {\n  \"text\": \"") + c.truncated + "\""),
        std::string::npos);
  }
}

TEST(CliFormats, ExistingOutputIsRefusedUnlessOverwriteIsGiven) {
  ScratchDir dir;
  WriteWholeFile(dir.file("cap1.wfm"), WaveWithSamples(10));
  WriteWholeFile(dir.file("cap1.csv"), "earlier\n");
  const CliRun refused = RunCli({"-f", "csv", "cap1.wfm"}, dir.path().string());
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err, kPrefix + "cap1.wfm: cap1.csv exists: give --overwrite to replace it\n");
  EXPECT_EQ(ReadWholeFile(dir.file("cap1.csv")), "earlier\n");

  const CliRun replaced = RunCli({"-f", "csv", "--overwrite", "cap1.wfm"}, dir.path().string());
  EXPECT_EQ(replaced.exitCode, 0) << replaced.err;
  EXPECT_EQ(FirstLine(ReadWholeFile(dir.file("cap1.csv"))), "time_s,voltage_V");
  EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"cap1.csv", "cap1.wfm"}));

  // Nor is the input itself replaced.
  const CliRun overInput =
      RunCli({"-f", "csv", "--overwrite", "cap1.wfm", "-o", "cap1.wfm"}, dir.path().string());
  EXPECT_EQ(overInput.exitCode, 1);
  EXPECT_EQ(overInput.err, kPrefix +
                               "cap1.wfm: cannot write the output over the input itself "
                               "(cap1.wfm)\n");
  EXPECT_EQ(ReadWholeFile(dir.file("cap1.wfm")), WaveWithSamples(10));
}

#ifndef _WIN32
// The formats whose new files the tests below run through; npz and sr where
// this build has them.
std::vector<std::string> NewFileFormats() {
  std::vector<std::string> formats = {"csv"};
  if (application::FormatNamed("npz")->inThisBuild())
    formats.insert(formats.end(), {"npz", "mat", "sr", "wav"});
  return formats;
}

TEST(CliFormats, FailedWriteLeavesNoFileBehind) {
  ScratchDir dir;
  WriteWholeFile(dir.file("cap1.wfm"), WaveWithSamples(20));
  for (const std::string& format : NewFileFormats()) {
    SCOPED_TRACE(format);
    const CliRun full =
        RunCli({"cap1.wfm", "-f", format, "--overwrite", "-o", "/dev/full"}, dir.path().string());
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_EQ(full.err, kPrefix +
                            "cap1.wfm: cannot write /dev/full: No space left on device "
                            "(/dev/full was left as it was)\n");
  }
  // A folder that cannot take the temporary file.
  std::filesystem::create_directories(dir.path() / "locked");
  std::filesystem::permissions(dir.path() / "locked", std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::owner_exec);
  const CliRun locked = RunCli({"cap1.wfm", "-f", "csv", "-d", "locked"}, dir.path().string());
  std::filesystem::permissions(dir.path() / "locked", std::filesystem::perms::owner_all);
  if (::geteuid() != 0) {  // root writes anywhere
    EXPECT_EQ(locked.exitCode, 1);
    EXPECT_EQ(locked.err, kPrefix + "cap1.wfm: cannot open locked/cap1.csv: Permission denied\n");
  }
  EXPECT_EQ(FilesIn(dir.path() / "locked").size(), locked.exitCode == 0 ? 1u : 0u);
}

// A regular file that fails midway (past the shell's file size limit, with
// SIGXFSZ ignored so that the write fails with EFBIG): the earlier output
// stays as it was and the temporary file goes.
TEST(CliFormats, WriteFailingMidwayKeepsTheEarlierFile) {
  ScratchDir dir;
  WriteWholeFile(dir.file("cap1.wfm"), WaveWithSamples(200000));
  for (const std::string& format : NewFileFormats()) {
    SCOPED_TRACE(format);
    const std::string output = "cap1." + format;
    WriteWholeFile(dir.file(output), "earlier\n");
    const std::string command =
        "cd '" + dir.path().string() + "' && trap '' XFSZ && ulimit -f 100 && exec '" +
        testing::CliProgram() + "' -f " + format + " --overwrite cap1.wfm 2>err";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(ReadWholeFile(dir.file("err")), kPrefix + "cap1.wfm: cannot write " + output +
                                                  ": File too large (" + output +
                                                  " was left as it was)\n");
    EXPECT_EQ(ReadWholeFile(dir.file(output)), "earlier\n");
    std::vector<std::string> expected = {"cap1.wfm", output, "err"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesIn(dir.path()), expected);
    std::filesystem::remove(dir.file(output));
  }
}

// The workbook library writes each part into a temporary file first: under a
// file size limit that the zipped workbook fits but the Data sheet's part
// does not, the conversion fails as any write does, and leaves nothing.
TEST(CliFormats, WorkbookWhosePartsCannotBeWrittenFails) {
  if (!application::FormatNamed("xlsx")->inThisBuild()) GTEST_SKIP() << "no xlsx in this build";
  ScratchDir dir;
  WriteWholeFile(dir.file("cap1.wfm"), WaveWithSamples(4000));
  const std::string run = "cd '" + dir.path().string() + "' && trap '' XFSZ && ulimit -f ";
  const std::string convert = " && exec '" + testing::CliProgram() + "' -q cap1.wfm -o cap1.xlsx";
  // Unlimited the workbook is small and its Data sheet's part is not.
  ASSERT_EQ(std::system((run + "unlimited" + convert).c_str()), 0);
  ASSERT_LT(std::filesystem::file_size(dir.file("cap1.xlsx")), 100u * 1024);
  std::filesystem::remove(dir.file("cap1.xlsx"));

  const int status = std::system((run + "100" + convert + " 2>err").c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(ReadWholeFile(dir.file("err")),
            kPrefix + "cap1.wfm: cannot write cap1.xlsx: File too large\n");
  EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"cap1.wfm", "err"}));
}

// Past a file size limit, with SIGXFSZ as the shell leaves it (its default
// would end the converter mid-write without a word): the output fails with
// the system's words as on a full disk, an appended table is cut back to
// its earlier bytes, and no new or temporary file stays. A stream's
// temporary copy meets the limit first, and says so.
TEST(CliFormats, FileSizeLimitFailsAsAFullDiskDoes) {
  ScratchDir dir;
  WriteWholeFile(dir.file("cap1.wfm"), WaveWithSamples(200000));
  const std::string tooLarge = ": File too large";
  // The format named in the options, where the build may lack its writer.
  const struct {
    std::string options;
    std::string input;
    std::string reason;
    const char* format;
  } cases[] = {
      {"-o t.txt", "cap1.wfm", "cannot write t.txt" + tooLarge + " (nothing was appended)",
       "table"},
      {"-f csv", "cap1.wfm", "cannot write cap1.csv" + tooLarge, "csv"},
      {"-f npz", "cap1.wfm", "cannot write cap1.npz" + tooLarge, "npz"},
      {"-f mat", "cap1.wfm", "cannot write cap1.mat" + tooLarge, "mat"},
      {"-f sr", "cap1.wfm", "cannot write cap1.sr" + tooLarge, "sr"},
      {"-f wav", "cap1.wfm", "cannot write cap1.wav" + tooLarge, "wav"},
      {"-f xlsx", "cap1.wfm", "cannot write cap1.xlsx" + tooLarge, "xlsx"},
      {"--plot cap1.svg", "cap1.wfm", "cannot write cap1.svg" + tooLarge, "table"},
      {"-f npz", "pipe.wfm", "cannot write the temporary copy of the stream" + tooLarge, "npz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options + " " + c.input);
    if (!application::FormatNamed(c.format)->inThisBuild()) continue;
    // A table begun earlier: the only other file a table is appended to.
    WriteWholeFile(dir.file("t.txt"), "ProID,Info,,time,Vol.,\nEARLIER\n");
    int status = 0;
    {
      std::unique_ptr<FedPipe> pipe;
      if (c.input == "pipe.wfm") {
        pipe = std::make_unique<FedPipe>(dir.file("pipe.wfm"), WaveWithSamples(200000), 0);
      }
      const std::string command = "cd '" + dir.path().string() + "' && ulimit -f 20 && exec '" +
                                  testing::CliProgram() + "' -q " + c.options + " " + c.input +
                                  " 2>err";
      status = std::system(command.c_str());
    }
    std::filesystem::remove(dir.file("pipe.wfm"));
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(ReadWholeFile(dir.file("err")), kPrefix + c.input + ": " + c.reason + "\n");
    EXPECT_EQ(ReadWholeFile(dir.file("t.txt")), "ProID,Info,,time,Vol.,\nEARLIER\n");
    EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"cap1.wfm", "err", "t.txt"}));
  }
}

// An endless stream is read no further than a conversion reads it: the
// report and the picture end, and say that more followed, not how much.
TEST(CliFormats, EndlessStreamIsReadOnlyAsFarAsTheCap) {
  ScratchDir dir;
  const std::string note = "a stream that goes on past the sample bytes read";
  const struct {
    std::string options;
    std::vector<std::string> out;  // lines or parts of them
    std::string err;
  } cases[] = {
      {"--info",
       {"  Sample Count       134217728 (the first 268435456 sample bytes; the bytes after them "
        "are left out)\n",
        "  File Size          unknown (" + note + ")\n"},
       ""},
      {"--info --json",
       {"\"File Size\": {\"text\": \"unknown\", \"value\": null, \"unit\": \"bytes\", "
        "\"note\": \"" +
        note + "\"}"},
       ""},
      {"--plot zero.svg",
       {},
       kPrefix + "/dev/zero: warning: only the first 268435456 sample bytes (134217728 samples) "
                 "were drawn; the bytes after them were left out (--whole reads them all)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    // A minute is plenty: a run that reads to the end never ends.
    const std::string command = "cd '" + dir.path().string() + "' && exec timeout 60 '" +
                                testing::CliProgram() + "' " + c.options + " /dev/zero >out 2>err";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string out = ReadWholeFile(dir.file("out"));
    for (const std::string& part : c.out) EXPECT_NE(out.find(part), std::string::npos) << out;
    EXPECT_EQ(ReadWholeFile(dir.file("err")), c.err);
  }
}

// The size of the file process child has open in folder (on Linux an
// unnamed file, seen only among its open files) that is none of others, or 0.
std::uintmax_t NewFileSize(pid_t child, const std::filesystem::path& folder,
                           const std::vector<std::string>& others) {
  const std::filesystem::path openFiles = "/proc/" + std::to_string(child) + "/fd";
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(openFiles, ignored)) {
    const std::string target = std::filesystem::read_symlink(entry.path(), ignored).string();
    const bool other = std::any_of(others.begin(), others.end(), [&](const std::string& name) {
      return target == (folder / name).string();
    });
    if (target.rfind(folder.string() + "/", 0) == 0 && !other) {
      const std::uintmax_t size = std::filesystem::file_size(entry.path(), ignored);
      return size == static_cast<std::uintmax_t>(-1) ? 0 : size;
    }
  }
  return 0;
}

// A kill -9 part-way leaves nothing at all of the new formats whose files
// are unnamed until complete (where the file system has unnamed files):
// neither a file under the output's name nor a hidden temporary one.
TEST(CliFormats, KillPartWayLeavesNoFileOfTheUnnamedFormats) {
  ScratchDir dir;
  const int probe = OpenUnnamedInFolder(dir.path().c_str(), O_WRONLY | O_CLOEXEC, 0600);
  if (probe < 0) GTEST_SKIP() << "no unnamed files in " << dir.path();
  ::close(probe);
  WriteWholeFile(dir.file("long.wfm"), WaveFileBuilder::WorkedExample().str());
  std::filesystem::resize_file(dir.file("long.wfm"), 200 + 268435456);
  for (const std::string& format : NewFileFormats()) {
    if (format == "mat") continue;  // matio and HDF5 open the temporary file by name
    SCOPED_TRACE(format);
    const std::string program = testing::CliProgram();
    const std::vector<std::string> arguments = {"-q", "-f", format, dir.file("long.wfm")};
    const std::vector<char*> argv = testing::ArgumentVector(program, arguments);
    const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t child = ::fork();
    if (child == 0) testing::ExecCli(argv, "", quiet, quiet);
    ::close(quiet);
    ASSERT_GT(child, 0);
    for (int wait = 0; wait < 2000 && NewFileSize(child, dir.path(), {"long.wfm"}) < 1000000;
         ++wait) {
      ::usleep(5000);
    }
    const bool seen = NewFileSize(child, dir.path(), {"long.wfm"}) > 0;
    ::kill(child, SIGKILL);
    EXPECT_EQ(testing::ExitCodeOf(child), 128 + SIGKILL);
    ASSERT_TRUE(seen) << "the converter's new file was not seen";
    EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"long.wfm"}));
    for (const std::string& name : FilesIn(dir.path()))
      if (name != "long.wfm") std::filesystem::remove(dir.path() / name);
  }
}

TEST(CliFormats, InterruptKeepsTheEarlierFileAndRemovesTheTemporaryOne) {
  // The largest 16-bit input takes seconds to write; Ctrl-C once the new
  // file has grown (on Linux an unnamed file, seen only among the
  // converter's open files).
  ScratchDir dir;
  WriteWholeFile(dir.file("long.wfm"), WaveFileBuilder::WorkedExample().str());
  std::filesystem::resize_file(dir.file("long.wfm"), 200 + 268435456);
  for (const std::string& format : NewFileFormats()) {
    SCOPED_TRACE(format);
    const std::string output = "long." + format;
    WriteWholeFile(dir.file(output), "earlier\n");
    const int err = ::open(dir.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string program = testing::CliProgram();
    const std::vector<std::string> arguments = {"-f", format, "--overwrite", dir.file("long.wfm")};
    const std::vector<char*> argv = testing::ArgumentVector(program, arguments);
    const pid_t child = ::fork();
    if (child == 0) testing::ExecCli(argv, "", err, err);
    ::close(err);
    ASSERT_GT(child, 0);
    const auto newFileSize = [&] { return NewFileSize(child, dir.path(), {"long.wfm", "err"}); };
    for (int wait = 0; wait < 2000 && newFileSize() < 1000000; ++wait) ::usleep(5000);
    if (newFileSize() == 0) {
      ::kill(child, SIGKILL);
      testing::ExitCodeOf(child);
      FAIL() << "the converter's new file was not seen";
    }
    ::kill(child, SIGINT);
    EXPECT_EQ(testing::ExitCodeOf(child), 130);
    // An output of gigabytes is not read back should the interrupt come late.
    ASSERT_EQ(std::filesystem::file_size(dir.file(output)), 8u);
    EXPECT_EQ(ReadWholeFile(dir.file(output)), "earlier\n");
    EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"err", output, "long.wfm"}));
    EXPECT_EQ(ReadWholeFile(dir.file("err")), kPrefix + dir.file("long.wfm") + ": interrupted (" +
                                                  dir.file(output) + " was left as it was)\n");
    std::filesystem::remove(dir.file(output));
  }
}
#endif

}  // namespace
}  // namespace korvane
