#include "conversion/processor/processor_features.h"

#include <array>
#include <cstring>

namespace korvane {

namespace {

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))

struct Feature {
  const char* name;
  int present;  // nonzero when the processor has it
};

// The features the sets in the header are made of, asked of the processor
// (and of the system, which must save the wide registers).
std::array<Feature, 7> AskProcessor() {
  __builtin_cpu_init();
  return {{{"avx2", __builtin_cpu_supports("avx2")},
           {"avx512f", __builtin_cpu_supports("avx512f")},
           {"avx512dq", __builtin_cpu_supports("avx512dq")},
           {"avx512bw", __builtin_cpu_supports("avx512bw")},
           {"avx512vl", __builtin_cpu_supports("avx512vl")},
           {"vpclmulqdq", __builtin_cpu_supports("vpclmulqdq")},
           {"pclmul", __builtin_cpu_supports("pclmul")}}};
}

bool Has(const char* name, std::size_t length) {
  // Asked once; the only state the fast paths keep.
  static const std::array<Feature, 7> features = AskProcessor();
  for (const Feature& feature : features) {
    if (std::strlen(feature.name) == length && std::memcmp(feature.name, name, length) == 0) {
      return feature.present != 0;
    }
  }
  return false;
}

#else

bool Has(const char*, std::size_t) { return false; }

#endif

}  // namespace

bool ProcessorHas(const char* features) {
  for (const char* name = features;;) {
    const char* end = std::strchr(name, ',');
    const std::size_t length =
        end != nullptr ? static_cast<std::size_t>(end - name) : std::strlen(name);
    if (length == 0 || !Has(name, length)) return false;
    if (end == nullptr) return true;
    name = end + 1;
  }
}

}  // namespace korvane
