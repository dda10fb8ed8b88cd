#include "export/sample_values.h"

#include <cstring>
#include <type_traits>

#include "conversion/input/derived_quantities.h"
#include "conversion/processor/processor_features.h"
#include "export/past_cache.h"

// The loops below are built twice, for processors with AVX2 and for any,
// and one of the two is chosen (SampleValuePath): the same operations in
// wider registers, so the same values. The compiler's own clones
// (target_clones) would choose through the loader, which the Windows
// toolchain has not; explicit twins work with both.
#if KORVANE_WIDE_TWINS
#define KORVANE_WIDE_LOOPS KORVANE_TARGET(KORVANE_AVX2)
#endif
// What the loops are made of is inlined into each twin, and so compiled
// for that twin's registers.
#if defined(__GNUC__)
#define KORVANE_INLINE inline __attribute__((always_inline))
#else
#define KORVANE_INLINE inline
#endif

namespace korvane {

namespace {

// Where the processor's order is the files' (every machine the exports are
// built for), values and samples are copied as they are, which lets the
// compiler convert several at a time; elsewhere byte by byte.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool kLittleEndian = true;
#else
constexpr bool kLittleEndian = false;
#endif

template <typename T>
KORVANE_INLINE void Store(unsigned char* out, T value) {
  if (kLittleEndian) {
    std::memcpy(out, &value, sizeof value);
  } else {
    std::conditional_t<sizeof value == 8, std::uint64_t, std::uint32_t> bits;
    static_assert(sizeof bits == sizeof value, "IEEE single or double");
    std::memcpy(&bits, &value, sizeof value);
    for (std::size_t i = 0; i < sizeof value; ++i)
      out[i] = static_cast<unsigned char>(bits >> (8 * i));
  }
}

KORVANE_INLINE std::int16_t Load16(const unsigned char* samples, std::int64_t i) {
  if (!kLittleEndian) return Sample16At(samples, i);
  std::int16_t sample;
  std::memcpy(&sample, samples + 2 * i, sizeof sample);
  return sample;
}

KORVANE_INLINE std::int32_t Load32(const unsigned char* samples, std::int64_t i) {
  if (!kLittleEndian) return Sample32At(samples, i);
  std::int32_t sample;
  std::memcpy(&sample, samples + 4 * i, sizeof sample);
  return sample;
}

// SampleTime's i x step, with i = firstSample + k computed in double as
// firstSample + k: exact below 2^53, so the same double, and with k a 32-bit
// integer the processor converts several at a time. put(k, time).
template <typename Put>
KORVANE_INLINE void ForEachTime(double step, std::int64_t firstSample, std::int64_t count,
                                Put put) {
  constexpr std::int64_t kRun = std::int64_t{1} << 30;
  for (std::int64_t done = 0; done < count; done += kRun) {
    const double base = static_cast<double>(firstSample + done);
    const std::int32_t run = static_cast<std::int32_t>(count - done < kRun ? count - done : kRun);
    for (std::int32_t k = 0; k < run; ++k) put(done + k, (base + static_cast<double>(k)) * step);
  }
}

// The loops of SampleAmplitude without its per-sample call and width test:
// the same arithmetic, a block at a time. put(k, amplitude).
template <typename Put>
KORVANE_INLINE void ForEachAmplitude(double step, const SampleView& block, Put put) {
  // Copied, so that the compiler need not fear the output overlapping them.
  const unsigned char* samples = block.bytes;
  const std::int64_t count = block.count;
  if (block.width == 4) {
    for (std::int64_t k = 0; k < count; ++k) {
      put(k, static_cast<float>(AmplitudeOf32(Load32(samples, k), step)));
    }
  } else {
    for (std::int64_t k = 0; k < count; ++k) {
      put(k, static_cast<float>(AmplitudeOf16(Load16(samples, k), step)));
    }
  }
}

// fill(first, count, out) makes values first .. first + count - 1 at out;
// past the cache they are made kStaged at a time into a buffer that stays
// in the first-level cache and copied on from there.
constexpr std::int64_t kStaged = 2048;

template <typename T, typename Fill>
KORVANE_INLINE void FillValues(T* out, std::int64_t count, ValueStores stores, Fill fill) {
  if (stores == ValueStores::kCached) {
    fill(0, count, out);
    return;
  }
  alignas(64) T staged[kStaged];
  for (std::int64_t first = 0; first < count; first += kStaged) {
    const std::int64_t part = count - first < kStaged ? count - first : kStaged;
    fill(first, part, staged);
    CopyPastCache(reinterpret_cast<unsigned char*>(out + first),
                  reinterpret_cast<const unsigned char*>(staged),
                  static_cast<std::size_t>(part) * sizeof(T));
  }
  EndCopiesPastCache();
}

// The four loops, each inlined into both twins below.
KORVANE_INLINE void PutTimes(double timeStep, std::int64_t firstSample, std::int64_t count,
                             unsigned char* out) {
  ForEachTime(timeStep, firstSample, count,
              [out](std::int64_t k, double time) { Store(out + 8 * k, time); });
}

KORVANE_INLINE void PutAmplitudes(double amplitudeStep, const SampleView& block,
                                  unsigned char* out) {
  ForEachAmplitude(amplitudeStep, block,
                   [out](std::int64_t k, float amplitude) { Store(out + 4 * k, amplitude); });
}

KORVANE_INLINE void FillTimes(double step, std::int64_t firstSample, std::int64_t count,
                              double* times, ValueStores stores) {
  FillValues(times, count, stores, [&](std::int64_t first, std::int64_t part, double* values) {
    // Sample firstSample + first + k is exact in double however it is split.
    ForEachTime(step, firstSample + first, part,
                [values](std::int64_t k, double time) { values[k] = time; });
  });
}

KORVANE_INLINE void FillAmplitudes(double step, const SampleView& block, float* amplitudes,
                                   ValueStores stores) {
  FillValues(
      amplitudes, block.count, stores, [&](std::int64_t first, std::int64_t part, float* values) {
        SampleView slice = block;
        slice.bytes += first * block.width;
        slice.count = part;
        ForEachAmplitude(step, slice,
                         [values](std::int64_t k, float amplitude) { values[k] = amplitude; });
      });
}

void PutTimesPlain(double timeStep, std::int64_t firstSample, std::int64_t count,
                   unsigned char* out) {
  PutTimes(timeStep, firstSample, count, out);
}
void PutAmplitudesPlain(double amplitudeStep, const SampleView& block, unsigned char* out) {
  PutAmplitudes(amplitudeStep, block, out);
}
void FillTimesPlain(double step, std::int64_t firstSample, std::int64_t count, double* times,
                    ValueStores stores) {
  FillTimes(step, firstSample, count, times, stores);
}
void FillAmplitudesPlain(double step, const SampleView& block, float* amplitudes,
                         ValueStores stores) {
  FillAmplitudes(step, block, amplitudes, stores);
}
constexpr SampleValueLoops kPlainLoops = {"plain", &PutTimesPlain, &PutAmplitudesPlain,
                                          &FillTimesPlain, &FillAmplitudesPlain};

#if KORVANE_WIDE_TWINS
KORVANE_WIDE_LOOPS void PutTimesWide(double timeStep, std::int64_t firstSample, std::int64_t count,
                                     unsigned char* out) {
  PutTimes(timeStep, firstSample, count, out);
}
KORVANE_WIDE_LOOPS void PutAmplitudesWide(double amplitudeStep, const SampleView& block,
                                          unsigned char* out) {
  PutAmplitudes(amplitudeStep, block, out);
}
KORVANE_WIDE_LOOPS void FillTimesWide(double step, std::int64_t firstSample, std::int64_t count,
                                      double* times, ValueStores stores) {
  FillTimes(step, firstSample, count, times, stores);
}
KORVANE_WIDE_LOOPS void FillAmplitudesWide(double step, const SampleView& block, float* amplitudes,
                                           ValueStores stores) {
  FillAmplitudes(step, block, amplitudes, stores);
}
constexpr SampleValueLoops kWideLoops = {"wide", &PutTimesWide, &PutAmplitudesWide, &FillTimesWide,
                                         &FillAmplitudesWide};
#endif

}  // namespace

const FastPath<SampleValueLoops>& SampleValuePath() {
  static constexpr FastPath<SampleValueLoops> path{&kPlainLoops, KORVANE_WIDE_TWIN(&kWideLoops),
                                                   KORVANE_AVX2};
  return path;
}

void PutSampleTimes(double timeStep, std::int64_t firstSample, std::int64_t count,
                    unsigned char* out) {
  SampleValuePath().InUse()->putTimes(timeStep, firstSample, count, out);
}

void PutSampleAmplitudes(double amplitudeStep, const SampleView& block, unsigned char* out) {
  SampleValuePath().InUse()->putAmplitudes(amplitudeStep, block, out);
}

void FillSampleTimes(const WaveRecord& record, std::int64_t firstSample, std::int64_t count,
                     double* times, ValueStores stores) {
  SampleValuePath().InUse()->fillTimes(record.quantities.timeStep,
                                       WholeRecordIndex(record, firstSample), count, times, stores);
}

void FillSampleAmplitudes(const WaveRecord& record, const SampleView& block, float* amplitudes,
                          ValueStores stores) {
  SampleValuePath().InUse()->fillAmplitudes(record.quantities.amplitudeStep, block, amplitudes,
                                            stores);
}

}  // namespace korvane
