// Arbitrary bytes as a waveform file through the whole conversion. Whatever
// the header says, the conversion must succeed or fail cleanly, and a
// success must append a well-formed table: a title row and one row per whole
// sample, each of six fields.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "conversion/pipeline/convert.h"

namespace {

// The conversion owns and destroys its output object, so the text is kept here, where the checks
// can still read it afterwards.
std::string g_table;

class MemoryOutput final : public korvane::TableOutput {
 public:
  int Write(const char* data, std::size_t size) override {
    g_table.append(data, size);
    return 0;
  }
  int Finish() override { return 0; }
  void Discard() override { g_table.clear(); }
};

std::unique_ptr<korvane::TableOutput> OpenMemory(const char*, int*) {
  return std::make_unique<MemoryOutput>();
}

// A constant time makes the same input give the same table on every run, so a failure can be
// replayed.
bool FixedClock(korvane::LocalDateTime* now) {
  *now = korvane::LocalDateTime{2024, 5, 6, 14, 7};
  return true;
}

// The abort is what libFuzzer records as a crash, together with the input that caused it.
void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "conversion fuzzer: %s\n", what);
    std::abort();
  }
}

// The input file: one without a name (in memory), opened by the conversion
// through /proc, so that no run, however it ends, leaves a file behind.
int InputFile() {
  static const int fd = memfd_create("korvane-fuzz.wfm", 0);
  Check(fd >= 0, "no memory file for the input");
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = "/proc/self/fd/" + std::to_string(InputFile());
  Check(ftruncate(InputFile(), 0) == 0 &&
            pwrite(InputFile(), data, size, 0) == static_cast<ssize_t>(size),
        "the input could not be written");

  g_table.clear();
  korvane::ConversionOptions options;
  options.clock = &FixedClock;
  options.openOutput = &OpenMemory;
  const korvane::ConversionResult result =
      korvane::ConvertWaveFileDetailed(path.c_str(), "memory", options);

  if (size < 200) {
    Check(result.status == korvane::ConversionStatus::kInputTooShort, "short input accepted");
    return 0;
  }
  if (size == 200) {
    Check(result.status == korvane::ConversionStatus::kNoSamples, "header-only input accepted");
    return 0;
  }
  Check(result.ok(), "conversion of a readable file failed");
  Check(ConversionProgress.load() == 100, "progress did not reach 100");
  const std::size_t width =
      data[120] == 32 && data[121] == 0 && data[122] == 0 && data[123] == 0 ? 4 : 2;
  const std::size_t rows = (size - 200) / width;
  Check(result.rowsWritten == static_cast<std::int64_t>(rows), "row count");
  std::size_t lines = 0;
  std::size_t commas = 0;
  for (char c : g_table) {
    if (c == ',') ++commas;
    if (c == '\n') {
      Check(commas == 5, "a row without six fields");
      commas = 0;
      ++lines;
    }
  }
  Check(!g_table.empty() && g_table.back() == '\n', "table does not end with a line feed");
  Check(lines == rows + 1, "line count");
  return 0;
}
