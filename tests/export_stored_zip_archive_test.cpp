// The append-only zip writer: archives of every layout it makes (empty,
// small, entries across its buffer, ZIP64 sizes, offsets and entry counts
// reached with a lowered threshold, entries made in its pieces and staged,
// a CRC field across two pieces) read back and
// CRC-checked by Python's zipfile (also each data descriptor's CRC) and by
// unzip -t where they are installed; and its failures (a producer's, a short
// producer, the output's) reported as they happened.
#if defined(KORVANE_HAVE_EXPORTS) && !defined(_WIN32)  // its readers are Linux programs
#include "export/stored_zip_archive.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "conversion/job/table_output.h"
#include "tests/test_support.h"

namespace korvane {
namespace {

// Byte k of an entry named `name`: a pattern the reader below recomputes.
unsigned char PatternByte(const std::string& name, std::uint64_t k) {
  return static_cast<unsigned char>((k * 7 + name.size()) & 0xff);
}

// size pattern bytes, handed out in pieces of at most `piece` bytes (odd
// pieces leave the writer's buffer partly filled); fails with `failure`
// after failAfter bytes, or ends early there when failure is kOk.
class PatternProducer final : public ZipEntryProducer {
 public:
  PatternProducer(std::string name, std::uint64_t size, std::size_t piece = 1 << 30,
                  std::uint64_t failAfter = UINT64_MAX, ConversionResult failure = {})
      : name_(std::move(name)),
        size_(size),
        piece_(piece),
        failAfter_(failAfter),
        failure_(failure) {}
  std::uint64_t size() const override { return size_; }
  std::int64_t Read(unsigned char* out, std::size_t capacity, ConversionResult* failure) override {
    if (sent_ >= failAfter_) {
      if (failure_.ok()) return 0;
      *failure = failure_;
      return -1;
    }
    const std::uint64_t end = std::min(size_, failAfter_);
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>({capacity, piece_, end - sent_}));
    for (std::size_t i = 0; i < count; ++i) out[i] = PatternByte(name_, sent_ + i);
    sent_ += count;
    return static_cast<std::int64_t>(count);
  }

 private:
  std::string name_;
  std::uint64_t size_;
  std::size_t piece_;
  std::uint64_t failAfter_;
  ConversionResult failure_;
  std::uint64_t sent_ = 0;
};

int RunShell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Installed(const char* program) {
  return RunShell(std::string("command -v ") + program + " >/dev/null 2>&1") == 0;
}

// Python's zipfile: testzip (every CRC), each entry's name, size and bytes,
// and whether the archive carries ZIP64 end records.
constexpr const char* kZipfileCheck = R"PY(
import sys, zipfile
path, zip64 = sys.argv[1], sys.argv[3] == '1'
names = open(sys.argv[2], encoding='utf-8').read().split('\n')[:-1]
with zipfile.ZipFile(path) as z:
    bad = z.testzip()
    assert bad is None, 'bad CRC in ' + bad
    infos = z.infolist()
    assert [i.filename for i in infos] == [n.split(':')[0] for n in names], [i.filename for i in infos]
    for info, entry in zip(infos, names):
        name, size = entry.split(':')
        assert info.compress_type == zipfile.ZIP_STORED
        data = z.read(info)
        assert len(data) == int(size), (name, len(data))
        want = bytes((k * 7 + len(name.encode())) & 0xff for k in range(len(data)))
        assert data == want, name
with open(path, 'rb') as f:
    whole = f.read()
for info in infos:
    at = info.header_offset
    start = at + 30 + int.from_bytes(whole[at + 26:at + 28], 'little') + int.from_bytes(whole[at + 28:at + 30], 'little')
    descriptor = whole[start + info.file_size:start + info.file_size + 8]
    assert descriptor[:4] == b'PK\x07\x08', info.filename
    assert int.from_bytes(descriptor[4:], 'little') == info.CRC, 'descriptor CRC of ' + info.filename
has64 = b'PK\x06\x06' in whole[-200:]
assert has64 == zip64, 'ZIP64 end records: %s' % has64
)PY";

struct ArchiveCase {
  const char* what;
  std::vector<std::pair<std::string, std::uint64_t>> entries;
  std::uint64_t zip64Threshold;
  bool zip64End;        // whether the end needs the ZIP64 records
  bool staged = false;  // made and checksummed in a small buffer, then copied
};

TEST(StoredZipArchive, ArchivesAreReadBackByZipfileAndUnzip) {
  const bool haveUnzip = Installed("unzip");
  if (!Installed("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  std::vector<std::pair<std::string, std::uint64_t>> many;
  for (int i = 0; i < 65536; ++i) many.emplace_back("e" + std::to_string(i), i % 3);
  const std::vector<ArchiveCase> cases = {
      {"no entries", {}, kZip64Threshold, false},
      {"an empty entry", {{"empty", 0}}, kZip64Threshold, false},
      {"small entries",
       {{"version", 1}, {"metadata", 97}, {"naïve.json", 300}},
       kZip64Threshold,
       false},
      {"entries across the buffer",
       {{"a", (3u << 20) + 5}, {"b", 1u << 20}, {"c", 2}},
       kZip64Threshold,
       false},
      // Sizes below, at and above the threshold; later offsets above it.
      {"ZIP64 sizes and offsets",
       {{"below", 99}, {"at", 100}, {"above", 333}, {"after", 5}},
       100,
       true},
      {"ZIP64 offsets only", {{"x", 60}, {"y", 60}, {"z", 60}}, 100, true},
      {"65536 entries: a ZIP64 count", many, kZip64Threshold, true},
      {"ZIP64 sizes across pieces", {{"s", 3}, {"big", 1500000}, {"t", 5}}, 100, true},
      // The local header (31 bytes) and 262107 bytes of data put the CRC of
      // the descriptor on the second and third pieces (128 KiB each).
      {"a CRC across two pieces", {{"a", 262107}, {"b", 7}}, kZip64Threshold, false},
      {"staged entries across the buffer",
       {{"a", (3u << 20) + 5}, {"b", 1u << 20}, {"c", 2}},
       kZip64Threshold,
       false,
       true},
      {"staged, ZIP64 sizes", {{"s", 3}, {"big", 1500000}, {"t", 5}}, 100, true, true},
  };
  testing::ScratchDir dir;
  for (const ArchiveCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.file("case.zip");
    std::filesystem::remove(path);
    int error = 0;
    std::unique_ptr<TableOutput> output = OpenNewFileTableOutput(path.c_str(), &error);
    ASSERT_TRUE(output) << error;
    std::string expected;
    {
      StoredZipArchive archive(output.get(), 0, c.zip64Threshold);
      if (c.staged) archive.StageEntryBytes();
      for (const auto& [name, size] : c.entries) {
        ASSERT_TRUE(archive.AddEntry(name, std::make_unique<PatternProducer>(name, size, 4099)));
        expected += name + ":" + std::to_string(size) + "\n";
      }
      const ConversionResult result = archive.Close();
      ASSERT_TRUE(result.ok()) << result.systemError;
      ASSERT_EQ(output->Finish(), 0);
      EXPECT_EQ(archive.bytesWritten(), std::filesystem::file_size(path));
    }
    const std::string script = dir.file("check.py");
    const std::string names = dir.file("names.txt");
    {
      std::ofstream out(script);
      out << kZipfileCheck;
      std::ofstream(names) << expected;
    }
    EXPECT_EQ(RunShell("/usr/bin/python3 '" + script + "' '" + path + "' '" + names + "' " +
                       (c.zip64End ? "1" : "0")),
              0);
    if (haveUnzip) {
      // unzip warns (status 1) of an archive with no entries, whoever wrote it.
      EXPECT_EQ(RunShell("unzip -tqq '" + path + "' >/dev/null 2>&1"), c.entries.empty() ? 1 : 0);
    }
  }
}

// Run by hand only (--gtest_also_run_disabled_tests): an entry of 4 GiB + 3
// bytes and one after it at an offset past 4 GiB, with the real threshold;
// writes a 4 GiB file under the temporary folder and removes it.
TEST(StoredZipArchive, DISABLED_AnEntryPastFourGiBIsReadBack) {
  if (!Installed("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  testing::ScratchDir dir;
  const std::string path = dir.file("big.zip");
  int error = 0;
  std::unique_ptr<TableOutput> output = OpenNewFileTableOutput(path.c_str(), &error);
  ASSERT_TRUE(output) << error;
  const std::uint64_t bigSize = (std::uint64_t{1} << 32) + 3;
  {
    StoredZipArchive archive(output.get(), 0);
    ASSERT_TRUE(archive.AddEntry("big", std::make_unique<PatternProducer>("big", bigSize)));
    ASSERT_TRUE(archive.AddEntry("after", std::make_unique<PatternProducer>("after", 10)));
    ASSERT_TRUE(archive.Close().ok());
    ASSERT_EQ(output->Finish(), 0);
  }
  // Reads the big entry in pieces, against the pattern.
  const std::string script = dir.file("check.py");
  std::ofstream(script) << R"PY(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    assert [(i.filename, i.file_size) for i in z.infolist()] == [('big', 2**32 + 3), ('after', 10)]
    assert z.read('after') == bytes((k * 7 + 5) & 0xff for k in range(10))
    period = bytes((k * 7 + 3) & 0xff for k in range(256))
    with z.open('big') as f:  # checks the CRC at the end
        done = 0
        while True:
            piece = f.read(1 << 24)
            if not piece:
                break
            assert piece == (period * (len(piece) // 256 + 1))[:len(piece)], done
            done += len(piece)
    assert done == 2**32 + 3
)PY";
  EXPECT_EQ(RunShell("/usr/bin/python3 '" + script + "' '" + path + "'"), 0);
  if (Installed("unzip")) {
    EXPECT_EQ(RunShell("unzip -tqq '" + path + "'"), 0);
  }
}

// Keeps what it is given and fails, with error, once more than limit bytes
// would have been written.
class LimitedOutput final : public TableOutput {
 public:
  LimitedOutput(std::size_t limit, int error) : limit_(limit), error_(error) {}
  int Write(const char*, std::size_t size) override {
    if (written_ + size > limit_) return error_;
    written_ += size;
    return 0;
  }
  int Finish() override { return 0; }
  void Discard() override {}

 private:
  std::size_t limit_;
  int error_;
  std::size_t written_ = 0;
};

TEST(StoredZipArchive, ReportsTheFailureThatStoppedIt) {
  ConversionResult cancelled;
  cancelled.status = ConversionStatus::kCancelled;
  ConversionResult unreadable;
  unreadable.status = ConversionStatus::kInputReadFailed;
  unreadable.systemError = EIO;
  struct FailureCase {
    const char* what;
    std::uint64_t failAfter;
    ConversionResult producerFailure;
    std::size_t outputLimit;
    ConversionStatus status;
    int systemError;
  };
  const std::vector<FailureCase> cases = {
      {"a cancel mid-way", 3u << 20, cancelled, SIZE_MAX, ConversionStatus::kCancelled, 0},
      {"an input error at once", 0, unreadable, SIZE_MAX, ConversionStatus::kInputReadFailed, EIO},
      {"a producer that ends short",
       1000,
       {},
       SIZE_MAX,
       ConversionStatus::kInputReadFailed,
       ENODATA},
      {"a full file mid-way",
       UINT64_MAX,
       {},
       2u << 20,
       ConversionStatus::kOutputWriteFailed,
       EFBIG},
      {"a full file at the central directory",
       UINT64_MAX,
       {},
       (5u << 20) + 40,
       ConversionStatus::kOutputWriteFailed,
       EFBIG},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    LimitedOutput output(c.outputLimit, EFBIG);
    StoredZipArchive archive(&output, 0);
    ASSERT_TRUE(archive.AddText("first", "text"));
    ASSERT_TRUE(
        archive.AddEntry("data", std::make_unique<PatternProducer>(
                                     "data", 5u << 20, 65536, c.failAfter, c.producerFailure)));
    const ConversionResult result = archive.Close();
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.systemError, c.systemError);
  }
}

}  // namespace
}  // namespace korvane
#endif
