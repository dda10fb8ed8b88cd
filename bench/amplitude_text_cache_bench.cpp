// ns per 32-bit amplitude text ("%e" of the legacy table): formatted each
// time against looked up in an AmplitudeTextCache first, on samples as a
// converter of 8 or 12 bits gives them (codes at the top of the word), on a
// full-range sine where nearly every value is new, and on random samples,
// where the cache must cost next to nothing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "conversion/number_text/amplitude_text_cache.h"
#include "conversion/input/derived_quantities.h"
#include "conversion/number_text/number_format.h"

namespace {

constexpr std::size_t kSamples = 1 << 20;
constexpr std::size_t kBlockRows = 32768;
constexpr double kAmplitudeStep = 0.2 * 10.0 / 25.0 / 65536.0 / 65536.0;

enum Kind { kConverter8, kConverter12, kFullRangeSine, kRandom };

std::vector<std::int32_t> Samples(Kind kind) {
  std::vector<std::int32_t> samples(kSamples);
  std::mt19937 random(7);
  for (std::size_t i = 0; i < kSamples; ++i) {
    const double wave = std::sin(static_cast<double>(i) * 1e-4);
    const int noise = static_cast<int>(random() % 4) - 1;
    switch (kind) {
      case kConverter8:
        samples[i] = static_cast<std::int32_t>((std::lround(wave * 110) + noise) * (1 << 24));
        break;
      case kConverter12:
        samples[i] = static_cast<std::int32_t>((std::lround(wave * 1800) + noise) * (1 << 20));
        break;
      case kFullRangeSine:
        samples[i] = static_cast<std::int32_t>(std::llround(wave * 2e9) + noise * 17);
        break;
      case kRandom: samples[i] = static_cast<std::int32_t>(random()); break;
    }
  }
  return samples;
}

char* FormatAmplitude(std::int32_t sample, char* out) {
  return korvane::FormatExponential(korvane::AmplitudeOf32(sample, kAmplitudeStep), out);
}

void BM_AmplitudeTexts(benchmark::State& state) {
  const std::vector<std::int32_t> samples = Samples(static_cast<Kind>(state.range(0)));
  // As the writers use it: one lease per block of rows.
  const korvane::AmplitudeTextCachePool caches(state.range(1) != 0);
  std::vector<char> text(kSamples * 16 + korvane::AmplitudeTextCache::kCopyLength);
  for (auto _ : state) {
    char* out = text.data();
    for (std::size_t first = 0; first < kSamples; first += kBlockRows) {
      const korvane::AmplitudeTextCachePool::Lease lease = caches.Borrow();
      korvane::AmplitudeTextCache* const cache = lease.cache();
      for (std::size_t i = first; i < first + kBlockRows; ++i) {
        out = cache != nullptr ? cache->Append(samples[i], out, FormatAmplitude)
                               : FormatAmplitude(samples[i], out);
      }
    }
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSamples));
}
// Args: samples (0: 8-bit converter, 1: 12-bit, 2: full-range sine,
// 3: random), then 0 to format each time or 1 to go through the cache.
BENCHMARK(BM_AmplitudeTexts)
    ->ArgsProduct({{kConverter8, kConverter12, kFullRangeSine, kRandom}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
