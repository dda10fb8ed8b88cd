// The formatter's fast path against its exact slow path, on arbitrary doubles
// and on floats widened to double.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "conversion/number_format.h"

namespace {

void Compare(double value) {
  char fast[korvane::kMaxFixedLength + 8];
  char exact[korvane::kMaxFixedLength + 8];
  const std::string fastE(fast, korvane::FormatExponential(value, fast));
  const std::string exactE(exact, korvane::FormatExponentialExact(value, exact));
  const std::string fastF(fast, korvane::FormatFixed(value, fast));
  const std::string exactF(exact, korvane::FormatFixedExact(value, exact));
  if (fastE != exactE || fastF != exactF || fastE.size() > korvane::kMaxExponentialLength) {
    std::fprintf(stderr, "formatter fuzzer: %a: %s / %s, %s / %s\n", value, fastE.c_str(),
                 exactE.c_str(), fastF.c_str(), exactF.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size >= 8) {
    double value;
    std::memcpy(&value, data, 8);
    Compare(value);
    data += 8;
    size -= 8;
  }
  if (size >= 4) {
    float value;
    std::memcpy(&value, data, 4);
    Compare(static_cast<double>(value));
  }
  return 0;
}
