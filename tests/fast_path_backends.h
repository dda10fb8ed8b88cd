// What a test of a fast path's twins does where this processor cannot run
// the wide twin: it says so (skips, with the feature set it lacks) and the
// plain twin's test runs. Where the processor has the features, the wide
// twin is tested: a build for x86-64 without it fails, as a wrong one does.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "conversion/number_text/exponential_batches.h"
#include "conversion/processor/processor_features.h"

// In a test (or its SetUp) of path's wide twin: returns, skipped with the
// reason, where the twin cannot run here; fails where it should.
#define KORVANE_REQUIRE_WIDE_TWIN(path, what)                                          \
  do {                                                                                 \
    if (!::korvane::ProcessorHas((path).wideNeeds)) {                                  \
      GTEST_SKIP() << what << ": this processor lacks " << (path).wideNeeds            \
                   << "; the plain twin is tested";                                    \
    }                                                                                  \
    if ((path).wide == nullptr) {                                                      \
      if (KORVANE_WIDE_TWINS) FAIL() << what << " is missing from this build";         \
      GTEST_SKIP() << what << ": a build for this processor family has no wide twins"; \
    }                                                                                  \
  } while (false)

namespace korvane::testing {

enum class Twin { kPlain, kWide };

// The fixture of a test that runs once with each twin of a fast path and
// calls it through twin():
//   INSTANTIATE_TEST_SUITE_P(Twins, Suite, ::testing::ValuesIn(Suite::Twins()), Suite::TwinName);
// Where the plain way is the caller's own (the path's plain is null), the
// plain instance tests Reference, the wide twin's reference, in its place.
// The wide instance is skipped or fails as KORVANE_REQUIRE_WIDE_TWIN says.
template <typename Backend, const FastPath<Backend>& (*Path)(),
          const Backend& (*Reference)() = nullptr>
class FastPathTwinTest : public ::testing::TestWithParam<Twin> {
 public:
  static std::vector<Twin> Twins() { return {Twin::kPlain, Twin::kWide}; }
  static std::string TwinName(const ::testing::TestParamInfo<Twin>& twin) {
    return twin.param == Twin::kWide ? "wide" : Plain().name;
  }

 protected:
  void SetUp() override {
    if (GetParam() == Twin::kWide) KORVANE_REQUIRE_WIDE_TWIN(Path(), "the wide twin");
  }
  const Backend& twin() const { return GetParam() == Twin::kWide ? *Path().wide : Plain(); }

 private:
  static const Backend& Plain() { return Path().plain != nullptr ? *Path().plain : Reference(); }
};

// The ways a table's rows can be made, for a test that loops over them: one
// row after the other (null, production's way without the wide batches), in
// batches with the reference, and in batches with the wide backend where it
// runs. Where this processor lacks its features the test says so and goes
// on without it; where it has them, a build without it fails the test.
inline std::vector<const ExponentialBatches*> RowBatchWays() {
  const FastPath<ExponentialBatches>& path = ExponentialBatchPath();
  std::vector<const ExponentialBatches*> ways{nullptr, &ReferenceExponentialBatches()};
  if (!ProcessorHas(path.wideNeeds)) {
    static const bool said =
        std::printf("[   NOTE   ] rows in wide batches untested: this processor lacks %s\n",
                    path.wideNeeds) > 0;
    static_cast<void>(said);
  } else if (path.wide != nullptr) {
    ways.push_back(path.wide);
  } else if (KORVANE_WIDE_TWINS) {
    ADD_FAILURE() << "the wide batches are missing from this build";
  }
  return ways;
}

inline std::string RowBatchWayName(const ExponentialBatches* batches) {
  return batches != nullptr ? std::string(batches->name) + " batches" : "one row after another";
}

}  // namespace korvane::testing
