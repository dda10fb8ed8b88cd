// The blocks of values the loops of export/sample_values.h must get right,
// for a test that checks them one by one against the one-sample functions.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "export/sample_values.h"
#include "tests/test_support.h"

namespace korvane::testing {

struct ValueBlock {
  double timeStep;
  std::int64_t first;  // the block's first sample number
  std::int64_t count;
  ValueStores stores;
  std::size_t at;  // the place of the first value in the caller's array
};

// Every block for the steps that stress the time column, far into a long
// record (where the sample number holds most of a time's bits): one short
// block and one of longCount values (longer than the values staged at a
// time), stored through the cache and past it, to an aligned place and to
// the next one. Stops at the first fatal failure, as a loop of ASSERTs in
// the test would.
template <typename Check>
void ForEachValueBlock(std::int64_t longCount, Check check) {
  for (const double step : kTimeColumnSteps) {
    for (const std::int64_t first : {std::int64_t{0}, std::int64_t{1} << 20,
                                     (std::int64_t{1} << 40) + 3, (std::int64_t{1} << 52) - 5}) {
      for (const std::int64_t count : {std::int64_t{8}, longCount}) {
        for (const ValueStores stores : {ValueStores::kCached, ValueStores::kPastCache}) {
          for (const std::size_t at : {std::size_t{0}, std::size_t{1}}) {
            check(ValueBlock{step, first, count, stores, at});
            if (::testing::Test::HasFatalFailure()) return;
          }
        }
      }
    }
  }
}

}  // namespace korvane::testing
