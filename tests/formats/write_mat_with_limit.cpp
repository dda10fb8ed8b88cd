// A test's way to the MAT 7.3 file korvane-convert writes only past Level 5's
// limit (a column of 2 GiB, --whole): the same choice of version with the
// limit lowered, so that a small input takes the 7.3 path.
//   write-mat-with-limit INPUT OUTPUT LEVEL5_VARIABLE_BYTES
// Exits 0 when the file was written, 1 otherwise (the status on stderr).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "conversion/pipeline/convert.h"
#include "export/mat_file_writer.h"
#include "export/mat_version_choice.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: write-mat-with-limit INPUT OUTPUT LEVEL5_VARIABLE_BYTES\n", stderr);
    return 2;
  }
  const std::uint64_t limit = std::strtoull(argv[3], nullptr, 10);
  const std::string input = argv[1];
  korvane::ConversionOptions options;
  options.inputName = input.substr(input.find_last_of('/') + 1);
  options.streams = korvane::StreamHandling::kCountFirst;
  const korvane::ConversionResult result = korvane::ConvertWaveFileWith(
      argv[1], argv[2],
      [&](const korvane::WaveRecord& record, const char* output,
          const korvane::ConversionOptions& given) {
        return korvane::WriteMatVersionFor(record, output, given, &korvane::WriteMatFile, limit);
      },
      options);
  if (!result.ok()) {
    std::fprintf(stderr, "write-mat-with-limit: status %d, error %d\n",
                 static_cast<int>(result.status), result.systemError);
    return 1;
  }
  return 0;
}
