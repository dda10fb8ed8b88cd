// ns per "%e" number: the formatter's fast and exact paths against the C
// runtime's snprintf, on the kinds of values the table writer prints.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "conversion/number_text/number_format.h"

namespace {

constexpr std::size_t kSampleCount = 4096;  // a power of two, cache-resident

// Draws until kSampleCount finite values are kept, so the index mask in the timing loops stays in
// bounds. Infinities and NaNs, which random bits can form, are dropped; a draw that gave nothing
// else would never end.
template <typename Draw>
std::vector<double> FiniteSample(Draw draw) {
  std::vector<double> values;
  while (values.size() < kSampleCount) {
    const double value = draw();
    if (std::isfinite(value)) values.push_back(value);
  }
  return values;
}

// Sample times: index x interval, up to 10^7 samples of 10 us.
std::vector<double> TimeColumnValues() {
  // The seed is fixed and the generator made anew on each call, so the formatters under comparison
  // get the same values.
  std::mt19937_64 random(1);
  std::uniform_int_distribution<int> index(0, 10000000);
  return FiniteSample([&] { return index(random) * 1e-5; });
}

// Amplitudes are floats widened to double.
std::vector<double> WidenedFloats() {
  std::mt19937_64 random(2);
  return FiniteSample([&] {
    const std::uint32_t bits = static_cast<std::uint32_t>(random());
    // Copying the bytes reinterprets them as a float without breaking the aliasing rules.
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return static_cast<double>(value);
  });
}

// Every exponent equally likely: mostly outside the fast path's range.
std::vector<double> RandomBitPatterns() {
  std::mt19937_64 random(3);
  return FiniteSample([&] {
    const std::uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  });
}

// The formatter is a template argument, so the compiler can call it directly instead of through a
// pointer. The values are made before the timed loop.
template <char* (*kFormat)(double, char*)>
void FormatEach(benchmark::State& state, std::vector<double> (*make)()) {
  const std::vector<double> values = make();
  char text[korvane::kMaxExponentialLength];
  std::size_t i = 0;
  for (auto _ : state) {
    char* end = kFormat(values[i], text);
    // Together these two keep the compiler from dropping the text as never read.
    benchmark::DoNotOptimize(end);
    benchmark::ClobberMemory();
    // The mask wraps without a division: after 4095, 4096 & 4095 is 0.
    i = (i + 1) & (kSampleCount - 1);
  }
  state.SetItemsProcessed(state.iterations());
}

void FormatExponential(benchmark::State& state, std::vector<double> (*make)()) {
  FormatEach<korvane::FormatExponential>(state, make);
}

void FormatExponentialExact(benchmark::State& state, std::vector<double> (*make)()) {
  FormatEach<korvane::FormatExponentialExact>(state, make);
}

// Has its own loop because snprintf does not fit FormatEach's signature; indexing and barriers are
// the same, to keep the times comparable.
void Snprintf(benchmark::State& state, std::vector<double> (*make)()) {
  const std::vector<double> values = make();
  char text[32];
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%e", values[i]));
    benchmark::ClobberMemory();
    i = (i + 1) & (kSampleCount - 1);
  }
  state.SetItemsProcessed(state.iterations());
}

// The second argument names the case in the report, as in FormatExponential/TimeColumn; the third
// is passed as make.
BENCHMARK_CAPTURE(FormatExponential, TimeColumn, TimeColumnValues);
BENCHMARK_CAPTURE(FormatExponential, WidenedFloats, WidenedFloats);
BENCHMARK_CAPTURE(FormatExponential, RandomBits, RandomBitPatterns);
BENCHMARK_CAPTURE(FormatExponentialExact, TimeColumn, TimeColumnValues);
BENCHMARK_CAPTURE(FormatExponentialExact, WidenedFloats, WidenedFloats);
BENCHMARK_CAPTURE(FormatExponentialExact, RandomBits, RandomBitPatterns);
BENCHMARK_CAPTURE(Snprintf, TimeColumn, TimeColumnValues);
BENCHMARK_CAPTURE(Snprintf, WidenedFloats, WidenedFloats);
BENCHMARK_CAPTURE(Snprintf, RandomBits, RandomBitPatterns);

}  // namespace
