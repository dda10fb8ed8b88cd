// korvane-convert run as a separate process, as a user runs it: where the
// tables go, what each failure says, the exit status, --info, --plot and the
// progress bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "conversion/pipeline/convert.h"
#include "conversion/input/derived_quantities.h"
#include "conversion/input/wave_header.h"
#include "tests/cli_process.h"
#include "tests/test_support.h"
#include "tools/wave_file_builder.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace korvane {
namespace {

using testing::CliRun;
using testing::FileExists;
using testing::FixedClock;
using testing::ReadWholeFile;
using testing::RunCli;
using testing::ScratchDir;
using testing::WriteWholeFile;

// The worked example's header followed by `count` 16-bit samples in a ramp from -1000 to 999 that
// repeats every 2000 samples. The header takes 200 bytes, so 12 samples make a 224-byte file, and
// a count of 0 gives a bare header, which the converter refuses as having no samples.
std::string WaveWithSamples(int count) {
  WaveFileBuilder wave = WaveFileBuilder::WorkedExample();
  for (int i = 0; i < count; ++i) wave.add16(static_cast<std::int16_t>(i % 2000 - 1000));
  return wave.str();
}

// The table the core itself appends for these waveform bytes.
std::string CoreTable(const std::string& wave) {
  // The conversion runs in a folder of its own, so it cannot disturb a test that lists the files
  // in its scratch folder. It uses a fixed clock while the program uses the real one, so both
  // sides of a comparison have to go through WithoutGenTime first.
  ScratchDir dir;
  WriteWholeFile(dir.file("in.wfm"), wave);
  ConversionOptions options;
  options.clock = &FixedClock;
  ConvertWaveFileDetailed(dir.file("in.wfm").c_str(), dir.file("out.csv").c_str(), options);
  return ReadWholeFile(dir.file("out.csv"));
}

// The time of the conversion is the only text that differs between runs:
// each "GenTime,YYYY-MM-DD hh:mm," becomes "GenTime,<now>,". (A plain scan:
// std::regex over a table of megabytes takes seconds.)
std::string WithoutGenTime(std::string table) {
  static const std::string kLabel = "GenTime,";
  // In this pattern 'd' stands for a digit and every other character for itself, the final comma
  // included.
  static const std::string kShape = "dddd-dd-dd dd:dd,";
  // The search goes on one character after the last label found, so it always moves forward, even
  // where the text behind a label was left alone.
  for (std::size_t at = table.find(kLabel); at != std::string::npos;
       at = table.find(kLabel, at + 1)) {
    const std::size_t value = at + kLabel.size();
    // The length is checked first, so that the loop never reads past the end when a label stands
    // close to the end of the table.
    bool matches = table.size() >= value + kShape.size();
    for (std::size_t k = 0; matches && k < kShape.size(); ++k) {
      const char c = table[value + k];
      matches = kShape[k] == 'd' ? c >= '0' && c <= '9' : c == kShape[k];
    }
    // Of the 17 characters matched, 16 are replaced: the comma stays, and the row keeps its number
    // of cells. A time of any other shape is left as it is, so a badly written one still makes the
    // comparison fail.
    if (matches) table.replace(value, kShape.size() - 1, "<now>");
  }
  return table;
}

// Names of files and folders below `folder`, at any depth, relative to it and with forward slashes
// on every system. The order in which a directory is walked is unspecified, hence the sort. It
// goes by byte, so capitals come first: "sub/CAP2.WFM" stands before "sub/CAP2.csv". Tests compare
// the whole list, so a stray or temporary file fails them just as a missing one does.
std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    names.push_back(std::filesystem::relative(entry.path(), folder).generic_string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// What the error and warning lines expected below begin with. The tests compare whole messages, so
// a change to this prefix has to be made here too.
const std::string kPrefix = "korvane-convert: ";

// ---------------------------------------------------------------- tables --

TEST(CliConvert, NamedOutputGetsExactlyTheCoreTableAndNothingElse) {
  ScratchDir dir;
  const std::string wave = WaveWithSamples(40);
  WriteWholeFile(dir.file("cap1.wfm"), wave);
  const CliRun run = RunCli({dir.file("cap1.wfm"), "-o", dir.file("table.csv")});
  EXPECT_EQ(run.exitCode, 0);
  // Standard output stays empty for a conversion; the tests below read it for --info, --help and
  // --version.
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");  // standard error is a file here: no progress bar
  EXPECT_EQ(WithoutGenTime(ReadWholeFile(dir.file("table.csv"))), WithoutGenTime(CoreTable(wave)));
  // The whole folder is compared, so a table under the derived name (cap1.csv) or a leftover
  // working file would show up here.
  EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"cap1.wfm", "table.csv"}));
}

TEST(CliConvert, InputsWithoutOptionGetTablesNextToThemAndStayUntouched) {
  ScratchDir dir;
  std::filesystem::create_directories(dir.path() / "sub");
  const std::string first = WaveWithSamples(13);
  const std::string second = WaveWithSamples(3);
  WriteWholeFile(dir.file("cap1.wfm"), first);
  WriteWholeFile(dir.file("sub/CAP2.WFM"), second);
  WriteWholeFile(dir.file("noext"), first);
  const CliRun run = RunCli({dir.file("cap1.wfm"), dir.file("sub/CAP2.WFM"), dir.file("noext")});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(FilesIn(dir.path()),
            (std::vector<std::string>{"cap1.csv", "cap1.wfm", "noext", "noext.csv", "sub",
                                      "sub/CAP2.WFM", "sub/CAP2.csv"}));
  // The inputs are compared byte for byte, since their tables are written right beside them.
  EXPECT_EQ(ReadWholeFile(dir.file("cap1.wfm")), first);
  EXPECT_EQ(ReadWholeFile(dir.file("sub/CAP2.WFM")), second);
  EXPECT_EQ(WithoutGenTime(ReadWholeFile(dir.file("cap1.csv"))), WithoutGenTime(CoreTable(first)));
  EXPECT_EQ(WithoutGenTime(ReadWholeFile(dir.file("sub/CAP2.csv"))),
            WithoutGenTime(CoreTable(second)));
}

TEST(CliConvert, ExistingTableOrEmptyFileIsAppendedTo) {
  ScratchDir dir;
  const std::string wave = WaveWithSamples(15);
  WriteWholeFile(dir.file("cap1.wfm"), wave);
  const std::string table = WithoutGenTime(CoreTable(wave));
  // An empty file counts as a table with nothing in it yet, so it is accepted just like a file
  // that already holds one.
  for (const std::string& earlier : {std::string(), CoreTable(wave)}) {
    // Writing the file anew resets it for this round, so what the first round appended does not
    // carry over into the second.
    WriteWholeFile(dir.file("all.csv"), earlier);
    EXPECT_EQ(RunCli({dir.file("cap1.wfm"), "-o", dir.file("all.csv")}).exitCode, 0);
    const std::string input = dir.file("cap1.wfm");
    // Naming one input twice is allowed here because the default table is appended: the first run
    // adds one copy and this run two more, which makes the three expected after `earlier`. With -f
    // csv the same arguments are a usage mistake.
    EXPECT_EQ(RunCli({input, input, "-o", dir.file("all.csv")}).exitCode, 0);
    EXPECT_EQ(WithoutGenTime(ReadWholeFile(dir.file("all.csv"))),
              WithoutGenTime(earlier) + table + table + table);
  }
}

// Appending the table to a plain csv, a PDF or any other file would damage
// it: such a file is refused, left as it was, and the batch goes on.
TEST(CliConvert, TableIsNeverAppendedToAFileThatIsNoTable) {
  ScratchDir dir;
  const std::string wave = WaveWithSamples(15);
  WriteWholeFile(dir.file("cap1.wfm"), wave);
  // A real plain csv made by the program itself is the likeliest wrong target, so the first case
  // uses one rather than a made-up text.
  ASSERT_EQ(RunCli({"-f", "csv", dir.file("cap1.wfm"), "-o", dir.file("plain.csv")}).exitCode, 0);
  const std::string cases[] = {
      ReadWholeFile(dir.file("plain.csv")),
      "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n",
      "\n",
      "ProID,Info,,time,Vol.",  // a title row cut short
      "ProID,Info,,time,Amp.,\n",
  };
  // The later cases come close to a table without being one: a lone newline is not an empty file,
  // and a title row must be complete and match in each column name, so "Amp." in place of "Vol."
  // is refused too.
  for (const std::string& earlier : cases) {
    WriteWholeFile(dir.file("out.pdf"), earlier);
    const CliRun run = RunCli({dir.file("cap1.wfm"), "-o", dir.file("out.pdf")});
    EXPECT_EQ(run.exitCode, 1) << earlier;
    EXPECT_EQ(run.err, kPrefix + dir.file("cap1.wfm") + ": cannot append the table to " +
                           dir.file("out.pdf") +
                           ": it does not begin with a table's title row (use -f csv for a table "
                           "of its own, or another output name)\n");
    // The refusal has to come before anything is written: the file must hold the same bytes as
    // before, not merely have the new table cut off its end.
    EXPECT_EQ(ReadWholeFile(dir.file("out.pdf")), earlier);
  }
  // In a batch, the next input is still converted.
  std::filesystem::create_directories(dir.path() / "tables");
  WriteWholeFile(dir.file("cap2.wfm"), wave);
  // This file sits where the table of cap1.wfm would go, so the first input fails and the second
  // does not.
  WriteWholeFile(dir.file("tables/cap1.csv"), "time_s,voltage_V\n");
  const CliRun run = RunCli({dir.file("cap1.wfm"), dir.file("cap2.wfm"), "-d", dir.file("tables")});
  EXPECT_EQ(run.exitCode, 1);
  // One line on standard error means one failure. The exit status alone could not tell, as it is 1
  // however many inputs failed.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_EQ(ReadWholeFile(dir.file("tables/cap1.csv")), "time_s,voltage_V\n");
  EXPECT_EQ(WithoutGenTime(ReadWholeFile(dir.file("tables/cap2.csv"))),
            WithoutGenTime(CoreTable(wave)));
}

// With -d the folder of the input plays no part in the table's place: captures/a.wfm goes to
// tables/a.csv, not to tables/captures/a.csv, and nothing is written beside the inputs.
TEST(CliConvert, FolderOptionPutsTablesInsideIt) {
  ScratchDir dir;
  std::filesystem::create_directories(dir.path() / "captures");
  std::filesystem::create_directories(dir.path() / "tables");
  WriteWholeFile(dir.file("captures/a.wfm"), WaveWithSamples(5));
  WriteWholeFile(dir.file("captures/b.wfm"), WaveWithSamples(6));
  const CliRun run =
      RunCli({dir.file("captures/a.wfm"), dir.file("captures/b.wfm"), "-d", dir.file("tables")});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(FilesIn(dir.path()),
            (std::vector<std::string>{"captures", "captures/a.wfm", "captures/b.wfm", "tables",
                                      "tables/a.csv", "tables/b.csv"}));
}

// Neither "out" nor "out/audio" exists beforehand. Both are made without a message, since a folder
// given with -d need not exist.
TEST(CliConvert, MissingOutputFolderIsMadeWithItsParents) {
  ScratchDir dir;
  WriteWholeFile(dir.file("a.wfm"), WaveWithSamples(5));
  const CliRun run = RunCli({dir.file("a.wfm"), "-d", dir.file("out/audio")});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(FilesIn(dir.path()),
            (std::vector<std::string>{"a.wfm", "out", "out/audio", "out/audio/a.csv"}));
}

// Two ways to block the folder: its name is taken by a file, or one of its parents is a file. In
// both the waveform itself is good, so the folder is the one reason to fail.
TEST(CliConvert, OutputFolderThatCannotBeMadeConvertsNothing) {
  ScratchDir dir;
  WriteWholeFile(dir.file("a.wfm"), WaveWithSamples(5));
  for (const char* folder : {"a.wfm", "a.wfm/tables"}) {
    const CliRun run = RunCli({dir.file("a.wfm"), "-d", dir.file(folder)});
    EXPECT_EQ(run.exitCode, 1) << folder;
    // The system's words for it differ (a file in the way, or no path).
    EXPECT_EQ(run.err.rfind(kPrefix + dir.file(folder) + ": cannot use as the output folder: ", 0),
              0u)
        << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"a.wfm"}));
  }
}

// Four kinds of bad input stand between two good ones: a missing file, one too short for its
// header, one with a header and no samples, and a folder. The good file at the end shows that the
// batch outlives all four, while the exit status still reports the failure.
TEST(CliConvert, EachFailedInputIsReportedAndTheOthersStillConvert) {
  ScratchDir dir;
  WriteWholeFile(dir.file("good1.wfm"), WaveWithSamples(20));
  WriteWholeFile(dir.file("short.wfm"), std::string(120, '\x01'));
  WriteWholeFile(dir.file("empty.wfm"), WaveWithSamples(0));
  std::filesystem::create_directories(dir.path() / "folder.wfm");
  WriteWholeFile(dir.file("good2.wfm"), WaveWithSamples(30));

  const CliRun run = RunCli({dir.file("good1.wfm"), dir.file("missing.wfm"), dir.file("short.wfm"),
                             dir.file("empty.wfm"), dir.file("folder.wfm"), dir.file("good2.wfm")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  // The whole of standard error is compared, so the messages must come in the order of the inputs,
  // one line each, with nothing said about the two good files.
  EXPECT_EQ(run.err, kPrefix + dir.file("missing.wfm") +
                         ": cannot open: No such file or directory\n" + kPrefix +
                         dir.file("short.wfm") + ": 120 bytes, shorter than the 200-byte header\n" +
                         kPrefix + dir.file("empty.wfm") + ": no samples after the header\n" +
                         kPrefix + dir.file("folder.wfm") + ": is a folder, not a waveform file\n");
  // Only the good inputs have tables; a failed one leaves no empty file.
  EXPECT_EQ(FilesIn(dir.path()),
            (std::vector<std::string>{"empty.wfm", "folder.wfm", "good1.csv", "good1.wfm",
                                      "good2.csv", "good2.wfm", "short.wfm"}));
}

// The device opens normally and fails when written to, so the error appears after the output has
// been opened. That is a different path from a file that cannot be opened at all.
TEST(CliConvert, FullDiskIsReportedAndNothingIsAppended) {
  // Under Wine the Linux device is reachable through drive Z:.
  std::string full;
  for (const char* candidate : {"/dev/full", "Z:\\dev\\full"}) {
    // Once a candidate has been found, `full` is no longer empty and the rest are not tried.
    // Opening the device and closing it again writes nothing.
    std::FILE* device = full.empty() ? std::fopen(candidate, "ab") : nullptr;
    if (device != nullptr) {
      std::fclose(device);
      full = candidate;
    }
  }
  // The test is skipped rather than passed where no such device exists, so the report shows that
  // this failure was not exercised.
  if (full.empty()) GTEST_SKIP() << "no device that is always full on this system";
  ScratchDir dir;
  WriteWholeFile(dir.file("cap1.wfm"), WaveWithSamples(20));
  const CliRun run = RunCli({dir.file("cap1.wfm"), "-o", full});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, kPrefix + dir.file("cap1.wfm") + ": cannot write " + full +
                         ": No space left on device (nothing was appended)\n");
}

TEST(CliConvert, TableIsNeverAppendedToItsInput) {
  ScratchDir dir;
  const std::string wave = WaveWithSamples(10);
  WriteWholeFile(dir.file("odd.csv"), wave);
  // The input already ends in .csv, so the name derived for its table is the input's own name.
  const CliRun derived = RunCli({dir.file("odd.csv")});
  EXPECT_EQ(derived.exitCode, 1);
  EXPECT_EQ(derived.err, kPrefix + dir.file("odd.csv") +
                             ": cannot append the table to the input itself (" +
                             dir.file("odd.csv") + ")\n");
  // The same file under another spelling: comparing the two paths as text would miss it, and the
  // table would end up in the waveform.
  const CliRun named = RunCli({dir.file("odd.csv"), "-o", dir.file("./odd.csv")});
  EXPECT_EQ(named.exitCode, 1);
  // Checked after both runs, so it covers the derived name and the one given with -o.
  EXPECT_EQ(ReadWholeFile(dir.file("odd.csv")), wave);
}

TEST(CliConvert, LongerFileStopsAtTheCapUnlessWhole) {
#ifdef _WIN32
  const char* const kNullDevice = "NUL";
#else
  const char* const kNullDevice = "/dev/null";
#endif
  // A sparse file of 32-bit zero samples, 6 bytes past what one conversion
  // reads by default: one whole sample, nonzero, and 2 bytes of another.
  ScratchDir dir;
  const std::string wave = WaveFileBuilder::WorkedExample().sampleBits(32).str();
  WriteWholeFile(dir.file("long.wfm"), wave);
  // Growing the file this way fills it with zeros without writing them, so where the file system
  // supports it the quarter gigabyte takes almost no disk space.
  std::filesystem::resize_file(dir.file("long.wfm"), 200 + 268435456 + 6);
  {
    // Opening for reading as well as writing keeps the contents; opened for output alone, the file
    // would be cut to nothing.
    std::fstream file(dir.file("long.wfm"), std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(200 + 268435456);
    // The length is given because the data begins with zero bytes, at which a C string would end.
    // Samples are little-endian, so 00 00 00 01 reads as 0x01000000.
    file.write("\x00\x00\x00\x01\x7f\x7f", 6);  // 0x01000000, then a partial sample
  }
  // At 4 bytes a sample, 268435456 bytes are 67108864 samples. The 6 bytes left out are the
  // nonzero sample and the 2 stray bytes after it.
  const std::string warning = kPrefix + dir.file("long.wfm") +
                              ": warning: only the first 268435456 sample bytes (67108864 "
                              "samples) were converted; 6 bytes after them were left out "
                              "(--whole reads them all)\n";
  // The table of 67 million rows goes to the null device: this run is about the warning and the
  // exit status, and a capped conversion still counts as a success.
  const CliRun capped = RunCli({dir.file("long.wfm"), "-o", kNullDevice});
  EXPECT_EQ(capped.exitCode, 0);
  EXPECT_EQ(capped.err, warning);
  const CliRun whole = RunCli({"--whole", dir.file("long.wfm"), "-o", kNullDevice});
  EXPECT_EQ(whole.exitCode, 0);
  // The 2 stray bytes at the end are no reason for a warning: with --whole, every complete sample
  // has been converted.
  EXPECT_EQ(whole.err, "");

  // One summary row of every sample converted: its maximum is the last
  // sample's amplitude only when that sample was read.
  WaveHeader header;
  // The amplitude step depends on the header, so it is computed from the same header bytes the
  // file was built with, not written here as a constant.
  std::memcpy(header.bytes, wave.data(), kHeaderSize);
  const float last =
      static_cast<float>(AmplitudeOf32(0x01000000, ComputeDerivedQuantities(header).amplitudeStep));
  char lastText[32];
  // to_chars gives the shortest text that reads back as the same float. The cast to float above
  // matters: the shortest text of the double would usually have more digits and not match the
  // table.
  const std::string lastMaximum(lastText, std::to_chars(lastText, lastText + 32, last).ptr);
  const struct {
    bool whole;
    std::string maximum;
    std::string err;
  } cases[] = {{false, "0", warning}, {true, lastMaximum, ""}};
  // Capped, only zeros are read and the maximum is 0. With --whole the one nonzero sample is read
  // too and sets the maximum, so the summary itself shows how far the reading went.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.whole ? "--whole" : "capped");
    // Both rounds write summary.csv, so --overwrite is needed for the second to replace the first
    // one's file.
    std::vector<std::string> arguments = {"-f",          "csv",
                                          "--rows",      "1",
                                          "--overwrite", dir.file("long.wfm"),
                                          "-o",          dir.file("summary.csv")};
    if (c.whole) arguments.push_back("--whole");
    const CliRun run = RunCli(arguments);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, c.err);
    const std::string table = ReadWholeFile(dir.file("summary.csv"));
    const std::size_t row = table.find('\n') + 1;
    // Two line ends mean a title row and one data row. This is asserted before the row is cut out,
    // because the length computed there would wrap around if no line end followed the title.
    ASSERT_EQ(std::count(table.begin(), table.end(), '\n'), 2) << table;
    // time_s,voltage_V_min,voltage_V_max,voltage_V_mean
    std::vector<std::string> fields;
    std::stringstream line(table.substr(row, table.size() - row - 1));
    for (std::string field; std::getline(line, field, ',');) fields.push_back(field);
    ASSERT_EQ(fields.size(), 4u) << table;
    // The minimum is 0 in both cases, as the zeros outnumber the single large sample; only the
    // maximum tells them apart.
    EXPECT_EQ(fields[1], "0");
    EXPECT_EQ(fields[2], c.maximum);
  }
}

#ifndef _WIN32
// The output starts with an earlier table, so the test can tell restoring it from deleting it or
// emptying it.
TEST(CliConvert, InterruptRestoresTheOutputAndStopsTheBatch) {
  // The largest 16-bit input takes seconds to write; Ctrl-C once the table
  // has begun to reach the disk.
  ScratchDir dir;
  WriteWholeFile(dir.file("long.wfm"), WaveFileBuilder::WorkedExample().str());
  // The size is exactly the default limit, with no bytes beyond it, so no warning about left-out
  // samples gets mixed into the message compared below.
  std::filesystem::resize_file(dir.file("long.wfm"), 200 + 268435456);
  WriteWholeFile(dir.file("second.wfm"), WaveWithSamples(5));
  // The title row has to be there: without it the converter would refuse to append, and the run
  // would end before there was anything to interrupt.
  WriteWholeFile(dir.file("out.csv"), "ProID,Info,,time,Vol.,\nearlier table\n");
  const int err = ::open(dir.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const std::string program = testing::CliProgram();
  const std::vector<std::string> arguments = {dir.file("long.wfm"), dir.file("second.wfm"), "-o",
                                              dir.file("out.csv")};
  // Built before the fork, so that the child has nothing left to do but start the program.
  const std::vector<char*> argv = testing::ArgumentVector(program, arguments);
  const pid_t child = ::fork();
  if (child == 0) testing::ExecCli(argv, "", err, err);
  ::close(err);
  // A failed fork returns -1, and kill with -1 would signal every process the user may signal, so
  // the test must stop here in that case.
  ASSERT_GT(child, 0);
  // The earlier text is 37 bytes long, so a size of a million means that new rows have reached the
  // file. The wait is limited to 2000 steps of 5 ms, about 10 seconds; after that the signal is
  // sent anyway and the checks below decide.
  for (int wait = 0; wait < 2000 && std::filesystem::file_size(dir.file("out.csv")) < 1000000;
       ++wait) {
    ::usleep(5000);
  }
  ::kill(child, SIGINT);
  // 130 is 128 plus the number of SIGINT, 2, the status by which a shell recognises a program
  // ended by Ctrl-C. It sets an interrupt apart from a failed input, which gives 1.
  EXPECT_EQ(testing::ExitCodeOf(child), 130);
  // Rows that had already reached the disk are gone again, and there is no table of second.wfm
  // after the earlier text either: the interrupt ends the batch, not just the current input.
  EXPECT_EQ(ReadWholeFile(dir.file("out.csv")), "ProID,Info,,time,Vol.,\nearlier table\n");
  EXPECT_EQ(ReadWholeFile(dir.file("err")), kPrefix + dir.file("long.wfm") +
                                                ": interrupted (nothing was appended to " +
                                                dir.file("out.csv") + ")\n");
}
#endif

#ifndef _WIN32
// Ctrl-C while the converter waits for a named pipe's writer (in open) ends
// it as an interrupt: the batch stops, nothing is written.
TEST(CliConvert, InterruptWhileWaitingForAPipesWriterEndsTheProgram) {
  ScratchDir dir;
  // Opening a named pipe for reading blocks until some process opens it for writing. Nothing here
  // ever does, so the converter stays in that call until the signal arrives.
  ASSERT_EQ(::mkfifo(dir.file("pipe.wfm").c_str(), 0600), 0);
  WriteWholeFile(dir.file("second.wfm"), WaveWithSamples(5));
  const int err = ::open(dir.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const std::string program = testing::CliProgram();
  // The names are relative because the child is started in the scratch folder, so the message
  // expected below holds the bare name.
  const std::vector<std::string> arguments = {"pipe.wfm", "second.wfm", "-o", "out.csv"};
  const std::vector<char*> argv = testing::ArgumentVector(program, arguments);
  const pid_t child = ::fork();
  if (child == 0) testing::ExecCli(argv, dir.path().string(), err, err);
  ::close(err);
  ASSERT_GT(child, 0);
  // Where the kernel shows it: waiting in the pipe's open for a writer.
  const std::string waitChannel = "/proc/" + std::to_string(child) + "/wchan";
  bool waiting = false;
  for (int wait = 0; wait < 2000 && !waiting; ++wait) {
    // This is the name of the Linux kernel function in which such an open sleeps. Seeing it proves
    // that the child has got that far; a signal sent after a fixed delay might arrive before the
    // open and test something else.
    waiting = ReadWholeFile(waitChannel) == "wait_for_partner";
    if (!waiting) ::usleep(5000);
  }
  ::kill(child, waiting ? SIGINT : SIGKILL);
  // The child is collected before the test may skip, so no process is left behind. If it was never
  // seen waiting it has been sent SIGKILL, which it cannot ignore, and its exit status means
  // nothing.
  const int exitCode = testing::ExitCodeOf(child);
  if (!waiting) GTEST_SKIP() << "the kernel does not show where the converter waits";
  EXPECT_EQ(exitCode, 130);
  // Unlike an interrupt during writing, the message names no output, as none has been touched yet.
  EXPECT_EQ(ReadWholeFile(dir.file("err")), kPrefix + "pipe.wfm: interrupted\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("out.csv")));
}
#endif

#ifdef _WIN32
// The pattern is handed over as a single argument, so the two tables show that the program itself
// matched it against the files in its working folder.
TEST(CliConvert, WildcardsAreExpandedOnWindows) {
  ScratchDir dir;
  WriteWholeFile(dir.file("a.wfm"), WaveWithSamples(5));
  WriteWholeFile(dir.file("b.wfm"), WaveWithSamples(5));
  EXPECT_EQ(RunCli({"*.wfm"}, dir.path().string()).exitCode, 0);
  EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"a.csv", "a.wfm", "b.csv", "b.wfm"}));
}
#endif

// ----------------------------------------------------------------- usage --

TEST(CliUsage, MistakesExitWithTwoAndTouchNothing) {
  // Each entry is a whole command line: no input at all, unknown options, missing or surplus
  // values, and options that contradict each other. "-q=1" gives a value to an option that takes
  // none, and "-o" at the end lacks the one it needs.
  const std::vector<std::vector<std::string>> mistakes = {
      {},
      {"-q"},
      {"--bogus", "a.wfm"},
      {"a.wfm", "-o"},
      {"a.wfm", "-o", "x.csv", "-o", "y.csv"},
      {"a.wfm", "-o", "x.csv", "-d", "."},
      {"--info", "a.wfm", "-o", "x.csv"},
      {"--json", "a.wfm"},
      {"--info", "--plot", "p.svg", "a.wfm"},
      {"--plot", "p.svg", "a.wfm", "a.wfm"},
      {"--plot", "a.wfm", "a.wfm"},  // the picture would overwrite a waveform
      {"-q=1", "a.wfm"},
      {"-f", "bogus", "a.wfm"},
      {"--format", "a.wfm"},  // takes a.wfm as the format, then has no input
      {"-f", "csv", "--rows", "0", "a.wfm"},
      {"-f", "csv", "--rows", "-3", "a.wfm"},
      {"-f", "xlsx", "--rows=12x", "a.wfm"},
      {"--rows", "5", "a.wfm"},  // the legacy table is never summarised
      {"-f", "table", "--rows", "5", "a.wfm"},
      {"--overwrite", "a.wfm"},                        // the legacy table is appended
      {"-f", "csv", "a.wfm", "a.wfm", "-o", "x.csv"},  // a new file cannot take two
      {"a.wfm", "a.wfm", "-o", "x.xlsx"},
      {"--info", "-f", "csv", "a.wfm"},
      {"--plot", "p.svg", "--rows", "3", "a.wfm"},
  };
  for (const std::vector<std::string>& arguments : mistakes) {
    std::string shown;
    for (const std::string& argument : arguments) shown += " " + argument;
    SCOPED_TRACE("korvane-convert" + shown);
    // A new folder for every case, so that a file written by one mistake cannot be blamed on the
    // next. The waveform in it is good, which leaves the arguments as the reason to fail.
    ScratchDir dir;
    WriteWholeFile(dir.file("a.wfm"), WaveWithSamples(5));
    const CliRun run = RunCli(arguments, dir.path().string());
    // Status 2 is kept for mistakes in the command line, while 1 means that an input or output
    // failed, so a script can tell the two apart.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind(kPrefix, 0), 0u) << run.err;
    // The message has to point to the help; its remaining words are free to differ from case to
    // case.
    EXPECT_NE(run.err.find("Try 'korvane-convert --help'"), std::string::npos) << run.err;
    EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"a.wfm"}));
  }
}

TEST(CliUsage, HelpShowsExamplesAndVersionIsTheProgramVersion) {
  const CliRun help = RunCli({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  // Only landmarks of the help are checked, so its wording can change without touching this test.
  for (const char* expected : {"Usage: korvane-convert INPUT...", "--info", "--json", "--plot",
                               "-d, --directory", "Examples:", "korvane-convert *.wfm"}) {
    EXPECT_NE(help.out.find(expected), std::string::npos) << expected;
  }
  const CliRun version = RunCli({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  // The version comes from a macro set at compile time, so this test needs no change for a new
  // release. The number stands alone on its line, which makes it easy for scripts to read.
  EXPECT_EQ(version.out, std::string(KORVANE_PROJECT_VERSION) + "\n");
}

// ------------------------------------------------------------------ info --

TEST(CliInfo, TextUsesTheTableWordingAndValues) {
  ScratchDir dir;
  const std::string wave = WaveWithSamples(12);
  WriteWholeFile(dir.file("cap.wfm"), wave);
  const CliRun run = RunCli({"--info", "cap.wfm"}, dir.path().string());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  // The exact layout is compared: labels padded to one column, and three-digit exponents as in the
  // table. The file size follows from the samples, 200 bytes of header and 12 times 2 bytes, 224
  // in all.
  EXPECT_EQ(run.out,
            "cap.wfm\n"
            "  Record Length      1000.000000 Points\n"
            "  Sample Interval    1.000000e-006 s\n"
            "  Trigger Time       1.234500e-009 S\n"
            "  Source             CH2\n"
            "  Vertical Units     V/grid\n"
            "  Vertical Scale     5.000000e+000 V/grid\n"
            "  Vertical Offset    0.000000e+000\n"
            "  Horizontal Units   s/grid\n"
            "  Horizontal Scale   1.000000e-003 s/grid\n"
            "  Probe Atten        1.000000e+001\n"
            "  Sample Width       16 bits\n"
            "  Sample Count       12\n"
            "  Span               500 (from 0 to 499)\n"
            "  Time Step          1.000000e-005 s (between two rows of the table)\n"
            "  Amplitude Step     1.000000e-001 V (per sample count)\n"
            "  File Size          224 bytes\n"
            "  Samples Truncated  no\n");

  // Every labelled row of the table shows the same value text in --info.
  const std::string table = CoreTable(wave);
  // Matches a row made of a label, one value and an empty cell. The line end after a row is not
  // part of the match, so it is still there to begin the next one.
  const std::regex labelled("\n([A-Z][A-Za-z ]+),([^,]*),,");
  int compared = 0;
  for (std::sregex_iterator row(table.begin(), table.end(), labelled), end; row != end; ++row) {
    const std::string label = (*row)[1];
    // These two rows describe the conversion and not the waveform, and --info has no such lines.
    if (label == "GenTime" || label == "FileName") continue;
    // The value is escaped before it becomes part of a pattern: 5.000000e+000 turns into
    // 5\.000000e\+000, as a bare '+' would mean repetition. A space or line end must follow, so a
    // longer number with the same beginning does not match, while a unit after the value may.
    const std::regex line("\n  " + label + " +" +
                          std::regex_replace((*row)[2].str(), std::regex("[.+]"), "\\$&") +
                          "[ \n]");
    EXPECT_TRUE(std::regex_search(run.out, line)) << label << ": " << (*row)[2];
    ++compared;
  }
  // Guards against an empty success: if the table's layout changed and the pattern found nothing,
  // the loop above would pass without comparing a single value.
  EXPECT_EQ(compared, 10);
}

// A file that fails becomes an entry with an "error" text in its place among the others, so the
// output remains one valid array with an entry for each input. The failure is also reported on
// standard error and in the exit status.
TEST(CliInfo, JsonForScriptsWithFailuresAsEntries) {
  ScratchDir dir;
  WriteWholeFile(dir.file("cap.wfm"), WaveWithSamples(12));
  // Current, 32-bit, an unnamed source, no record length (an infinite time
  // step), three samples and a stray byte.
  WaveFileBuilder odd = WaveFileBuilder::WorkedExample();
  // Each oddity shows up in one of the texts looked for at the end: A/grid and A as units, 32
  // bits, source code 7, and an infinite time step.
  odd.quantityKind(2).sampleBits(32).sourceCode(7).recordLength(0).add32(1).add32(2).add32(3);
  WriteWholeFile(dir.file("odd.wfm"), odd.str() + "x");

  const CliRun run =
      RunCli({"--info", "--json", "cap.wfm", "gone.wfm", "odd.wfm"}, dir.path().string());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, kPrefix + "gone.wfm: cannot open: No such file or directory\n");
  // "text" is the table's wording and "value" the number for scripts. 9.999999974752427e-07 is the
  // 32-bit float nearest to 1e-6 written out as a double, so it is not rounded to look like the
  // text. "unit" is uniform as well: the trigger time has "S" in its text and "s" here.
  const std::string capEntry =
      "[\n"
      "  {\n"
      "    \"file\": \"cap.wfm\",\n"
      "    \"Record Length\": {"
      "\"text\": \"1000.000000 Points\", \"value\": 1000.0, \"unit\": \"Points\"},\n"
      "    \"Sample Interval\": {"
      "\"text\": \"1.000000e-006 s\", \"value\": 9.999999974752427e-07, \"unit\": \"s\"},\n"
      "    \"Trigger Time\": {"
      "\"text\": \"1.234500e-009 S\", \"value\": 1.2344999467117646e-09, \"unit\": \"s\"},\n"
      "    \"Source\": {\"text\": \"CH2\"},\n"
      "    \"Vertical Units\": {\"text\": \"V/grid\"},\n"
      "    \"Vertical Scale\": {"
      "\"text\": \"5.000000e+000\", \"value\": 5.0, \"unit\": \"V/grid\"},\n"
      "    \"Vertical Offset\": {\"text\": \"0.000000e+000\", \"value\": 0.0},\n"
      "    \"Horizontal Units\": {\"text\": \"s/grid\"},\n"
      "    \"Horizontal Scale\": {"
      "\"text\": \"1.000000e-003\", \"value\": 0.001, \"unit\": \"s/grid\"},\n"
      "    \"Probe Atten\": {\"text\": \"1.000000e+001\", \"value\": 10.0},\n"
      "    \"Sample Width\": {\"text\": \"16 bits\", \"value\": 16, \"unit\": \"bits\"},\n"
      "    \"Sample Count\": {\"text\": \"12\", \"value\": 12},\n"
      "    \"Span\": {\"text\": \"500\", \"value\": 500, \"note\": \"from 0 to 499\"},\n"
      "    \"Time Step\": {"
      "\"text\": \"1.000000e-005\", \"value\": 1e-05, \"unit\": \"s\""
      ", \"note\": \"between two rows of the table\"},\n"
      "    \"Amplitude Step\": {"
      "\"text\": \"1.000000e-001\", \"value\": 0.1, \"unit\": \"V\""
      ", \"note\": \"per sample count\"},\n"
      "    \"File Size\": {\"text\": \"224\", \"value\": 224, \"unit\": \"bytes\"},\n"
      "    \"Samples Truncated\": {\"text\": \"no\", \"value\": false}\n"
      "  },\n"
      "  {\n"
      "    \"file\": \"gone.wfm\",\n"
      "    \"error\": \"cannot open: No such file or directory\"\n"
      "  },\n";
  // The first entry and the failed one after it are compared exactly, including the order of the
  // fields; the third is checked by its unusual parts alone.
  EXPECT_EQ(run.out.substr(0, capEntry.size()), capEntry);
  // Non-finite numbers are null (JSON has no infinity), the text keeps the
  // table's marker.
  for (const char* expected :
       {"\"Record Length\": {\"text\": \"0.000000 Points\", \"value\": 0.0,",
        "\"Time Step\": {\"text\": \"1.#INF00e+000\", \"value\": null, \"unit\": \"s\",",
        "\"Source\": {\"text\": \"\", \"note\": \"source code 7 has no name\"}",
        "\"Vertical Units\": {\"text\": \"A/grid\"}", "\"Sample Width\": {\"text\": \"32 bits\"",
        "\"Sample Count\": {\"text\": \"3\", \"value\": 3, \"note\": \"and 1 trailing byte(s) that "
        "are left out\"}",
        "\"unit\": \"A\", \"note\": \"per sample count\"}"}) {
    EXPECT_NE(run.out.find(expected), std::string::npos) << expected;
  }
  // The last seven characters close the last entry and the array. No comma may stand between them,
  // since JSON does not allow one after the last element.
  EXPECT_EQ(run.out.substr(run.out.size() - 7), "\n  }\n]\n");
}

// ------------------------------------------------------------------ plot --

// True when every tag is closed in order, attributes are quoted, and text
// holds no bare '<' or unknown entity: enough to tell a broken SVG.
bool IsWellFormedXml(const std::string& xml, std::string* why) {
  // The names of the elements entered and not yet left, innermost last; a closing tag must match
  // the last one.
  std::vector<std::string> open;
  int roots = 0;
  // The loop header does not advance: each branch moves `i` past what it has dealt with, one
  // character, an entity or a whole tag.
  for (std::size_t i = 0; i < xml.size();) {
    if (xml[i] == '&') {
      const std::size_t semicolon = xml.find(';', i);
      // Static, so that the pattern is compiled once and not for every entity.
      static const std::regex kEntity("&(amp|lt|gt|quot|apos|#[0-9]+|#x[0-9a-fA-F]+);");
      if (semicolon == std::string::npos ||
          !std::regex_match(xml.substr(i, semicolon - i + 1), kEntity)) {
        *why = "bad entity at " + std::to_string(i);
        return false;
      }
      i = semicolon + 1;
      continue;
    }
    if (xml[i] != '<') {
      ++i;
      continue;
    }
    // Finds the '>' that ends the tag. One inside a quoted attribute value does not count, as in
    // <a title="x>y">.
    std::size_t end = i + 1;
    bool quoted = false;
    char quote = 0;
    for (; end < xml.size() && (quoted || xml[end] != '>'); ++end) {
      if (xml[end] == '<' && !quoted) {
        *why = "'<' inside a tag at " + std::to_string(end);
        return false;
      }
      if (!quoted && (xml[end] == '"' || xml[end] == '\'')) {
        quoted = true;
        // The kind of quote is remembered because the other kind may stand inside the value:
        // title="it's" ends at the second double quote, not at the apostrophe.
        quote = xml[end];
      } else if (quoted && xml[end] == quote) {
        quoted = false;
      }
    }
    // Also reached when a quote is never closed, as every later '>' then counts as part of the
    // value.
    if (end >= xml.size()) {
      *why = "unterminated tag at " + std::to_string(i);
      return false;
    }
    const std::string tag = xml.substr(i + 1, end - i - 1);
    i = end + 1;
    // The XML declaration, comments and a document type are not elements, so they neither need
    // closing nor count as a root.
    if (tag[0] == '?' || tag[0] == '!') continue;
    // The search for the end of the name starts at index 1, so the slash that opens a closing tag
    // is not taken for that end. "/text" gives "text", and "rect x=..." ends at the space and
    // gives "rect".
    const std::string name =
        tag.substr(tag[0] == '/' ? 1 : 0, tag.find_first_of(" \n/", 1) - (tag[0] == '/' ? 1 : 0));
    if (tag[0] == '/') {
      if (open.empty() || open.back() != name) {
        *why = "</" + name + "> closes " + (open.empty() ? "nothing" : "<" + open.back() + ">");
        return false;
      }
      open.pop_back();
    } else if (tag.back() != '/') {
      // An element met while nothing is open stands at the top level, and a document may have just
      // one of those.
      if (open.empty()) ++roots;
      open.push_back(name);
    } else if (open.empty()) {
      // An element that closes itself never goes on the stack, but at the top level it is still a
      // root.
      ++roots;
    }
  }
  // An empty text fails here as well, with no root at all.
  if (!open.empty() || roots != 1) {
    *why = "unclosed <" + (open.empty() ? std::string("?") : open.back()) + "> or not one root";
    return false;
  }
  return true;
}

// One picture to draw and the label texts it must contain. The texts include the end of the tag
// before them and the closing tag after them, so a label has to match from start to end:
// ">CH2</text>" does not accept "CH21".
struct PlotCase {
  const char* name;
  WaveFileBuilder wave;
  std::vector<const char*> expectedTexts;
};

TEST(CliPlot, DrawsAWellFormedSmallSvgWithLabelledAxes) {
  WaveFileBuilder voltage = WaveFileBuilder::WorkedExample();  // 1e-5 s, 0.1 V steps
  // The values run from -1000 to 1000, so at 0.1 V a step they stay within 100 V and the axis
  // stays in volts. 5000 samples of 1e-5 s last 50 ms, which gives both the unit of the time axis
  // and its label 50.
  for (int i = 0; i < 5000; ++i) voltage.add16(static_cast<std::int16_t>((i * 37) % 2001 - 1000));
  WaveFileBuilder current = WaveFileBuilder::WorkedExample();
  current.quantityKind(2).sourceCode(65).sampleBits(32);
  // 30 samples of 1e-5 s last 0.3 ms, short enough for the time axis to change to microseconds.
  for (int i = 0; i < 30; ++i) current.add32(i * 3 - 40);
  WaveFileBuilder degenerate = WaveFileBuilder::WorkedExample();
  // Without a time step there is no time to draw against, so the axis must count samples; a
  // division by the missing step would put infinities into the picture.
  degenerate.recordLength(0).sourceCode(0);  // no time step, no source name
  for (int i = 0; i < 300; ++i) degenerate.add16(static_cast<std::int16_t>(i));

  const std::vector<PlotCase> cases = {
      {"voltage",
       voltage,
       {">CH2</text>", ">Time (ms)</text>", ">Voltage (V)</text>", ">50</text>"}},
      {"current", current, {">MATH</text>", ">Time (\xC2\xB5s)</text>", ">Current (A)</text>"}},
      {"degenerate",
       degenerate,
       {">Unknown source (code 0)</text>", ">Sample</text>", ">Voltage (V)</text>"}},
  };
  for (const PlotCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteWholeFile(dir.file("cap.wfm"), c.wave.str());
    const CliRun run = RunCli({"--plot", dir.file("cap.svg"), dir.file("cap.wfm")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    const std::string svg = ReadWholeFile(dir.file("cap.svg"));
    // At most 2 MiB for each picture.
    EXPECT_LE(svg.size(), 2u << 20);
    std::string why;
    EXPECT_TRUE(IsWellFormedXml(svg, &why)) << why;
    // The first svg tag must begin with the namespace: without it a browser does not draw the file
    // as a picture when it is opened on its own.
    EXPECT_EQ(svg.find("<svg xmlns=\"http://www.w3.org/2000/svg\""), svg.find("<svg"));
    for (const char* expected : c.expectedTexts) {
      EXPECT_NE(svg.find(expected), std::string::npos) << expected;
    }
  }
}

// The text between the first `start` and the next `end` after it. (Not a
// std::regex: it recurses per character and overflows the stack on Windows.)
std::string AttributeText(const std::string& text, const std::string& start,
                          const std::string& end) {
  const std::size_t from = text.find(start);
  // A missing start gives an empty text, from which Numbers makes an empty list, so the size check
  // on the plot area fails instead of reading numbers from the wrong place.
  if (from == std::string::npos) return "";
  const std::size_t to = text.find(end, from + start.size());
  return text.substr(from + start.size(), to - from - start.size());
}

std::vector<double> Numbers(const std::string& text) {
  std::vector<double> numbers;
  // Plain decimals with an optional sign; there is no provision for exponents, so "1e-5" would
  // come out as two numbers.
  const std::regex number("-?[0-9]+(\\.[0-9]+)?");
  for (std::sregex_iterator it(text.begin(), text.end(), number), end; it != end; ++it) {
    numbers.push_back(std::stod(it->str()));
  }
  return numbers;
}

// A plot that merely took every n-th sample would almost surely miss the spike, and one that
// averaged would flatten it. The test reads the drawn points back out of the SVG and looks for the
// spike's height and place.
TEST(CliPlot, DecimationKeepsASingleSpikeAmongAMillionSamples) {
  WaveFileBuilder wave = WaveFileBuilder::WorkedExample();
  // The spike is 30000 steps of 0.1 V, or 3000 V, against a background between -3 and 3 steps.
  for (int i = 0; i < 1000000; ++i) wave.add16(i == 654321 ? 30000 : (i % 7) - 3);
  ScratchDir dir;
  WriteWholeFile(dir.file("spike.wfm"), wave.str());
  ASSERT_EQ(RunCli({"--plot", dir.file("spike.svg"), dir.file("spike.wfm")}).exitCode, 0);
  const std::string svg = ReadWholeFile(dir.file("spike.svg"));

  const std::vector<double> rect =  // x, y, width, height
      Numbers(AttributeText(svg, "<clipPath id=\"plot-area\"><rect ", "/>"));
  // The numbers are taken in the order in which they are written, so the test relies on the
  // rectangle listing x, y, width and height and nothing else.
  ASSERT_EQ(rect.size(), 4u);
  const std::vector<double> xy = Numbers(AttributeText(svg, "points=\"", "\""));
  ASSERT_EQ(xy.size() % 2, 0u);
  // No more than two points per unit of width, which is enough for a low and a high in each
  // column. A million samples drawn singly would go far beyond it.
  EXPECT_LE(xy.size() / 2, 2 * static_cast<std::size_t>(rect[2]));  // decimated
  // In SVG, y grows downwards, so the highest point has the smallest y. The search starts from the
  // bottom edge of the plot area.
  double highest = rect[1] + rect[3];
  double spikeX = 0;
  for (std::size_t i = 0; i < xy.size(); i += 2) {
    if (xy[i + 1] < highest) {
      highest = xy[i + 1];
      spikeX = xy[i];
    }
  }
  EXPECT_LT(highest, rect[1] + 0.1 * rect[3]);                     // the spike reaches the top
  // Sample 654321 of a million lies at 0.654321 of the width. The tolerance of 2 leaves room for a
  // point being placed on its column and not at its exact time.
  EXPECT_NEAR(spikeX, rect[0] + rect[2] * 0.654321, 2.0);          // where it happened
  EXPECT_NE(svg.find(">Voltage (kV)</text>"), std::string::npos);  // 3000 V tall
}

TEST(CliPlot, FailuresAreReportedAndLeaveNoPicture) {
  ScratchDir dir;
  WriteWholeFile(dir.file("cap.wfm"), WaveWithSamples(20));
  const CliRun missing = RunCli({"--plot", dir.file("a.svg"), dir.file("gone.wfm")});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.err,
            kPrefix + dir.file("gone.wfm") + ": cannot open: No such file or directory\n");
  // Unlike the folder given with -d, a missing folder for the picture is not made; the failure is
  // reported and names both the input and the output.
  const std::string unwritable = dir.file("nowhere/a.svg");
  const CliRun cannotWrite = RunCli({"--plot", unwritable, dir.file("cap.wfm")});
  EXPECT_EQ(cannotWrite.exitCode, 1);
  EXPECT_EQ(cannotWrite.err, kPrefix + dir.file("cap.wfm") + ": cannot write " + unwritable +
                                 ": No such file or directory\n");
  // Neither a.svg nor the folder "nowhere" may have appeared.
  EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"cap.wfm"}));
}

// Refusing to replace the picture gives status 1 and not 2, because it depends on what is on the
// disk and not on the command line itself.
TEST(CliPlot, AnExistingPictureIsReplacedOnlyWithOverwrite) {
  ScratchDir dir;
  WriteWholeFile(dir.file("cap.wfm"), WaveWithSamples(20));
  WriteWholeFile(dir.file("a.svg"), "earlier");
  const CliRun refused = RunCli({"--plot", dir.file("a.svg"), dir.file("cap.wfm")});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err, kPrefix + dir.file("cap.wfm") + ": " + dir.file("a.svg") +
                             " exists: give --overwrite to replace it\n");
  // The refusal must come before the file is opened for writing, or the earlier picture would
  // already be lost.
  EXPECT_EQ(ReadWholeFile(dir.file("a.svg")), "earlier");
  const CliRun replaced = RunCli({"--plot", dir.file("a.svg"), "--overwrite", dir.file("cap.wfm")});
  EXPECT_EQ(replaced.exitCode, 0) << replaced.err;
  EXPECT_NE(ReadWholeFile(dir.file("a.svg")).find("<svg"), std::string::npos);
}

// -------------------------------------------------------------- progress --

#ifndef _WIN32
TEST(CliProgress, BarOnlyOnATerminalAndNeverInTheTable) {
  ScratchDir dir;
  const std::string wave = WaveWithSamples(400000);
  WriteWholeFile(dir.file("cap1.wfm"), wave);

  // Here standard error is a terminal, the condition for drawing the bar; the tests that use
  // RunCli have a file there and expect it empty after a clean conversion.
  const CliRun shown = testing::RunCliOnTerminal({dir.file("cap1.wfm"), "-o", dir.file("a.csv")});
  EXPECT_EQ(shown.exitCode, 0);
  EXPECT_NE(shown.err.find("] "), std::string::npos) << shown.err;  // the bar was drawn
  EXPECT_NE(shown.err.find(dir.file("cap1.wfm") + " -> " + dir.file("a.csv") + ": 400000 rows"),
            std::string::npos)
      << shown.err;
  const std::string table = WithoutGenTime(CoreTable(wave));
  // The table is the same as the one the core writes without any display, so drawing the bar
  // neither adds to it nor leaves a gap in it.
  EXPECT_EQ(WithoutGenTime(ReadWholeFile(dir.file("a.csv"))), table);

  // A summary says what it summarises.
  const CliRun summary = testing::RunCliOnTerminal(
      {"-f", "csv", "--rows", "100", dir.file("cap1.wfm"), "-o", dir.file("s.csv")});
  EXPECT_EQ(summary.exitCode, 0);
  // Both counts have to appear, as 100 rows alone would look like a file of 100 samples; here each
  // row stands for 4000 of them.
  EXPECT_NE(summary.err.find(": 100 rows summarising 400000 samples, "), std::string::npos)
      << summary.err;

  const CliRun quiet =
      testing::RunCliOnTerminal({"-q", dir.file("cap1.wfm"), "-o", dir.file("b.csv")});
  EXPECT_EQ(quiet.exitCode, 0);
  // With -q even a terminal gets nothing, neither the bar nor the line that would replace it at
  // the end, while the table is still written in full.
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(WithoutGenTime(ReadWholeFile(dir.file("b.csv"))), table);
}
#endif

}  // namespace
}  // namespace korvane
