// The formatter's fast path against its exact slow path, on arbitrary doubles
// and on floats widened to double; the texts of 32-bit amplitudes that the
// writers take from an AmplitudeTextCache (the legacy "%e" and the shortest
// float text) against the exact path, on a hit, a miss, and after an
// eviction by another sample of the same slot; and the time and amplitude
// texts made eight at a time in wide registers, where this processor has
// them, and the rows joined from them, against the exact path.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "conversion/number_text/amplitude_text_cache.h"
#include "conversion/input/derived_quantities.h"
#include "conversion/number_text/exponential_batches.h"
#include "conversion/number_text/number_format.h"
#include "conversion/table/time_column.h"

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

// The inverse of the cache's slot multiplier modulo 2^32 (Newton's method).
constexpr std::uint32_t InverseModulo2To32(std::uint32_t odd) {
  std::uint32_t inverse = odd;
  for (int i = 0; i < 5; ++i) inverse *= 2u - odd * inverse;
  return inverse;
}
constexpr std::uint32_t kInverseOfSlotMultiplier =
    InverseModulo2To32(korvane::AmplitudeTextCache::kSlotMultiplier);

[[noreturn]] void CacheMismatch(const char* what, std::int32_t sample, double step,
                                const std::string& cached, const std::string& exact) {
  std::fprintf(stderr, "formatter fuzzer: %s of sample %d, step %a: cached %s / exact %s\n", what,
               static_cast<int>(sample), step, cached.c_str(), exact.c_str());
  std::abort();
}

// The samples through one cache per text kind, each looked up twice, then
// each after a sample of its slot took the slot.
void CompareCachedAmplitudes(const std::int32_t* samples, std::size_t count, double step) {
  korvane::AmplitudeTextCache legacyCache;
  korvane::AmplitudeTextCache floatCache;
  const auto legacy = [step](std::int32_t sample, char* out) {
    return korvane::FormatExponential(korvane::AmplitudeOf32(sample, step), out);
  };
  const auto shortest = [step](std::int32_t sample, char* out) {
    const float value = static_cast<float>(korvane::AmplitudeOf32(sample, step));
    return std::to_chars(out, out + korvane::AmplitudeTextCache::kMaxTextLength, value).ptr;
  };
  const auto check = [&](std::int32_t sample) {
    char text[korvane::AmplitudeTextCache::kCopyLength];
    char exact[korvane::kMaxFixedLength + 8];
    const double amplitude = korvane::AmplitudeOf32(sample, step);
    const std::string cachedE(text, legacyCache.Append(sample, text, legacy));
    const std::string exactE(exact, korvane::FormatExponentialExact(amplitude, exact));
    if (cachedE != exactE) CacheMismatch("\"%e\"", sample, step, cachedE, exactE);
    const std::string cachedF(text, floatCache.Append(sample, text, shortest));
    char* exactEnd = std::to_chars(exact, exact + sizeof exact, static_cast<float>(amplitude)).ptr;
    const std::string exactF(exact, exactEnd);
    if (cachedF != exactF) CacheMismatch("float text", sample, step, cachedF, exactF);
  };
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i < count; ++i) check(samples[i]);
  }
  for (std::size_t i = 0; i < count; ++i) {
    // sample +- 1 / multiplier moves sample x multiplier by one: the same
    // top bits, so the same slot, one way or the other.
    const std::uint32_t bits = static_cast<std::uint32_t>(samples[i]);
    auto other = static_cast<std::int32_t>(bits + kInverseOfSlotMultiplier);
    if (korvane::AmplitudeTextCache::SlotOf(other) !=
        korvane::AmplitudeTextCache::SlotOf(samples[i])) {
      other = static_cast<std::int32_t>(bits - kInverseOfSlotMultiplier);
    }
    if (korvane::AmplitudeTextCache::SlotOf(other) !=
        korvane::AmplitudeTextCache::SlotOf(samples[i])) {
      std::fprintf(stderr, "formatter fuzzer: no sample of the slot of %d\n",
                   static_cast<int>(samples[i]));
      std::abort();
    }
    check(other);
    check(samples[i]);
  }
}

[[noreturn]] void BatchMismatch(const char* what, double value, const std::string& batched,
                                const std::string& exact) {
  std::fprintf(stderr, "formatter fuzzer: %s %a: batch %s / exact %s\n", what, value,
               batched.c_str(), exact.c_str());
  std::abort();
}

// The samples through one amplitude batch, and the rows from `row` (the
// samples' bits again, as a row number) through one time batch of the
// decade of that row, with the step.
void CompareBatches(const korvane::ExponentialBatches& batches, const std::int32_t* samples,
                    std::size_t count, double step) {
  if (count == 0) return;
  char text[korvane::kMaxFixedLength + 8];
  char exact[korvane::kMaxFixedLength + 8];
  std::uint64_t digits[korvane::kExponentialBatchSize];
  std::uint64_t exponents[korvane::kExponentialBatchSize];
  unsigned char bytes[4 * 64];
  std::memcpy(bytes, samples, 4 * count);  // little-endian, as in a file
  batches.amplitudeTextBatch32(bytes, static_cast<int>(count), step, digits, exponents);
  for (std::size_t i = 0; i < count; ++i) {
    if (digits[i] == 0) continue;
    const double amplitude = korvane::AmplitudeOf32(samples[i], step);
    const std::string batched(
        text, korvane::format_detail::AppendQuickText(digits[i], exponents[i], text));
    const std::string exactE(exact, korvane::FormatExponentialExact(amplitude, exact));
    if (batched != exactE) BatchMismatch("amplitude", amplitude, batched, exactE);
  }
  // Rows up to 2^53, where row numbers stop being exact doubles.
  const std::int64_t row = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(static_cast<std::uint32_t>(samples[0])) << 21) ^
      static_cast<std::uint32_t>(samples[count - 1]));
  const korvane::DecadeTimeTexts decade(step, row);
  if (!decade.usable()) return;
  std::uint64_t times[korvane::kExponentialBatchSize];
  for (const korvane::TimeRuns runs : {korvane::TimeRuns::kShort, korvane::TimeRuns::kLong}) {
    batches.timeDigitBatch(row, static_cast<int>(count), step, decade.scale(), runs, times);
    for (std::size_t i = 0; i < count; ++i) {
      const std::int64_t r = row + static_cast<std::int64_t>(i);
      const double time = static_cast<double>(r) * step;
      const std::string batched(text, decade.AppendDigits(times[i], r, text));
      const std::string exactE(exact, korvane::FormatExponentialExact(time, exact));
      if (batched != exactE) BatchMismatch("time", time, batched, exactE);
    }
  }
  // The rows made of both, where the times are not negative.
  if (step < 0) return;
  char rows[64 * 34 + 8];
  char* end = rows;
  const int written = batches.appendQuickRows(times, decade.exponentWord(), digits, exponents,
                                              static_cast<int>(count), &end);
  std::string expected;
  for (int i = 0; i < written; ++i) {
    expected += ",,,";
    expected.append(text,
                    korvane::format_detail::AppendQuickText(times[i], decade.exponentWord(), text));
    expected += ',';
    expected.append(text, korvane::format_detail::AppendQuickText(digits[i], exponents[i], text));
    expected += ",\n";
  }
  if (std::string(rows, end) != expected) {
    BatchMismatch("rows", step, std::string(rows, end), expected);
  }
}

// Each backend of the batches that runs here.
void CompareBatches(const std::int32_t* samples, std::size_t count, double step) {
  CompareBatches(korvane::PlainExponentialBatches(), samples, count, step);
  if (korvane::WideExponentialBatches() != nullptr && korvane::WideExponentialBatchesRunHere()) {
    CompareBatches(*korvane::WideExponentialBatches(), samples, count, step);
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
  // Then an amplitude step (8 bytes) and up to 64 samples (4 bytes each).
  if (size >= 12) {
    double step;
    std::memcpy(&step, data, 8);
    data += 8;
    size -= 8;
    std::int32_t samples[64];
    std::size_t count = 0;
    for (; count < 64 && size >= 4; ++count, data += 4, size -= 4) {
      std::memcpy(&samples[count], data, 4);
    }
    CompareCachedAmplitudes(samples, count, step);
    CompareBatches(samples, count, step);
    // Steps of a few significant bits, which make amplitudes that end in
    // .5 at their seventh digit (exact ties) and times in long runs.
    constexpr double kShortSteps[] = {0.5, 0.25, 1.0, 0.04, 0.125, 2e-9, 1e-10, 0.025};
    if (count > 0) {
      CompareBatches(samples, count, kShortSteps[static_cast<std::uint32_t>(samples[0]) % 8]);
    }
  }
  return 0;
}
