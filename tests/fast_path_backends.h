// What a test of a fast path's backends does where the wide one cannot run
// on this processor. A test calls each backend directly; only the emulated
// run (scripts/test.sh, under a processor model without the wide
// registers) sets KORVANE_WIDE_REGISTERS_HIDDEN, and only there may a wide
// backend go untested while its plain twin runs. Anywhere else a build that
// has a wide backend its processor cannot run fails the test, so that the
// wide checks never vanish silently.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "conversion/number_text/exponential_batches.h"

namespace korvane::testing {

inline bool WideRegistersHidden() {
  return std::getenv("KORVANE_WIDE_REGISTERS_HIDDEN") != nullptr;
}

// The backends of the batches that run here, for a test that loops over
// them: the plain one, and the wide one where the build has it. Where this
// processor cannot run it, the test fails (and goes on with the plain one),
// unless the emulated run hides the registers.
inline std::vector<const ExponentialBatches*> ExponentialBatchBackends() {
  std::vector<const ExponentialBatches*> backends{&PlainExponentialBatches()};
  if (WideExponentialBatches() != nullptr) {
    if (WideExponentialBatchesRunHere()) {
      backends.push_back(WideExponentialBatches());
    } else if (!WideRegistersHidden()) {
      ADD_FAILURE() << "the wide batches do not run on this processor, and nothing said they "
                       "would not (KORVANE_WIDE_REGISTERS_HIDDEN is set by the emulated run)";
    }
  }
  return backends;
}

}  // namespace korvane::testing

// In a test (or its SetUp) of a wide backend: skips where the emulated run
// hides the registers it needs, fails where nothing said so.
#define KORVANE_REQUIRE_WIDE_BACKEND(runsHere, what)                              \
  do {                                                                            \
    if (!(runsHere)) {                                                            \
      if (::korvane::testing::WideRegistersHidden()) {                            \
        GTEST_SKIP() << what << ": the emulated processor hides its registers";   \
      }                                                                           \
      FAIL() << what                                                              \
             << " does not run on this processor, and nothing said it would "     \
                "not (KORVANE_WIDE_REGISTERS_HIDDEN is set by the emulated run)"; \
    }                                                                             \
  } while (false)

namespace korvane::testing {

// The fixture of a test that runs once with each backend of a fast path
// (the plain one, and the wide one where the build has it) and calls it
// through backend():
//   INSTANTIATE_TEST_SUITE_P(Backends, Suite, ::testing::ValuesIn(Suite::Backends()),
//                            Suite::BackendName);
// A wide backend this processor cannot run fails, or is skipped in the
// emulated run, as KORVANE_REQUIRE_WIDE_BACKEND says.
template <typename Backend, const Backend& (*Plain)(), const Backend* (*Wide)(),
          bool (*WideRunsHere)()>
class FastPathBackendTest : public ::testing::TestWithParam<const Backend*> {
 public:
  static std::vector<const Backend*> Backends() {
    std::vector<const Backend*> backends{&Plain()};
    if (Wide() != nullptr) backends.push_back(Wide());
    return backends;
  }
  static std::string BackendName(const ::testing::TestParamInfo<const Backend*>& backend) {
    return backend.param->name;
  }

 protected:
  void SetUp() override {
    if (this->GetParam() == Wide()) {
      KORVANE_REQUIRE_WIDE_BACKEND(WideRunsHere(), "the wide backend");
    }
  }
  const Backend& backend() const { return *this->GetParam(); }
};

}  // namespace korvane::testing
