// korvane-convert INPUT -o OUTPUT: appends the CSV table of a waveform file to
// OUTPUT, exactly as the dialog program does, and says why when it cannot.
#include <cstdio>
#include <cstring>
#include <string>

#include "conversion/convert.h"

namespace {

void PrintFailure(const char* input, const char* output, const korvane::ConversionResult& r) {
  using korvane::ConversionStatus;
  std::string reason = korvane::DescribeStatus(r.status);
  switch (r.status) {
    case ConversionStatus::kInputTooShort:
      reason = std::to_string(r.inputBytes) + " bytes, shorter than the 200-byte header";
      break;
    case ConversionStatus::kOutputOpenFailed:
      reason = std::string("cannot open ") + output;
      break;
    case ConversionStatus::kOutputWriteFailed:
      reason = std::string("cannot write ") + output;
      break;
    default:
      break;
  }
  if (r.systemError != 0) reason += std::string(": ") + std::strerror(r.systemError);
  if (r.status == ConversionStatus::kOutputWriteFailed) reason += " (nothing was appended)";
  std::fprintf(stderr, "korvane-convert: %s: %s\n", input, reason.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || std::strcmp(argv[2], "-o") != 0) {
    std::fprintf(stderr, "usage: korvane-convert INPUT -o OUTPUT\n");
    return 2;
  }
  const korvane::ConversionResult result = korvane::ConvertWaveFileDetailed(argv[1], argv[3]);
  if (!result.ok()) {
    PrintFailure(argv[1], argv[3], result);
    return 1;
  }
  return 0;
}
