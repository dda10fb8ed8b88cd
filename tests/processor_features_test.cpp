// The one probe of the processor: each feature set the fast paths are
// compiled for is checked feature by feature, as the compiler's own probe
// sees this processor, and a list with a name the probe does not know is
// never taken as present; a fast path takes its wide twin exactly where
// that twin exists and runs.
#include "conversion/processor/processor_features.h"

#include <gtest/gtest.h>

#include <string>

namespace korvane {
namespace {

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
TEST(ProcessorFeatures, EverySetIsWhatTheCompilersProbeSees) {
  __builtin_cpu_init();
  const bool avx512f = __builtin_cpu_supports("avx512f");
  const struct {
    const char* features;
    bool present;
  } cases[] = {
      {KORVANE_AVX2, __builtin_cpu_supports("avx2") != 0},
      {KORVANE_AVX512, avx512f && __builtin_cpu_supports("avx512dq") &&
                           __builtin_cpu_supports("avx512bw") &&
                           __builtin_cpu_supports("avx512vl")},
      {KORVANE_AVX512_CLMUL,
       avx512f && __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("pclmul")},
      {"pclmul", __builtin_cpu_supports("pclmul") != 0},
      {"avx512vl", __builtin_cpu_supports("avx512vl") != 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ProcessorHas(c.features), c.present) << c.features;
}
#endif

TEST(ProcessorFeatures, AListWithANameNotKnownIsNeverPresent) {
  for (const char* features : {"", ",", "avx2,", ",avx2", "avx2,avx", "avx2x", "avx", "sse9"}) {
    EXPECT_FALSE(ProcessorHas(features)) << '"' << features << '"';
  }
}

TEST(ProcessorFeatures, APathTakesItsWideTwinOnlyWhereItExistsAndRuns) {
  static const int plain = 0;
  static const int wide = 1;
  // Features every processor is taken to lack, and the features of this one.
  const std::string here = ProcessorHas(KORVANE_AVX2) ? KORVANE_AVX2 : "none";
  EXPECT_EQ(FastPath<int>({&plain, &wide, "none"}).InUse(), &plain);
  EXPECT_EQ(FastPath<int>({&plain, nullptr, here.c_str()}).InUse(), &plain);
  EXPECT_EQ(FastPath<int>({nullptr, nullptr, "none"}).InUse(), nullptr);
  if (ProcessorHas(KORVANE_AVX2)) {
    EXPECT_EQ(FastPath<int>({&plain, &wide, KORVANE_AVX2}).InUse(), &wide);
  }
}

}  // namespace
}  // namespace korvane
