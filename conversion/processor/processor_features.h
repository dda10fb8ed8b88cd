// What this processor can run, asked of it once, and the fast paths that
// choose by it. Each feature set a fast path's wide twin needs is named
// here once, for both of its uses: the target attribute the twin is
// compiled with (KORVANE_TARGET) and the run-time check (ProcessorHas).
#pragma once

// Builds for x86-64 with GCC's target attributes carry the wide twins;
// others (the 32-bit Windows build) have the plain ones alone.
// KORVANE_WIDE_TWIN(twin) is the twin in those, null in the others.
#if defined(__GNUC__) && defined(__x86_64__)
#define KORVANE_WIDE_TWINS 1
#define KORVANE_TARGET(features) __attribute__((target(features)))
#define KORVANE_WIDE_TWIN(twin) (twin)
#else
#define KORVANE_WIDE_TWINS 0
#define KORVANE_WIDE_TWIN(twin) nullptr
#endif

// The feature sets, as GCC's target attribute spells them.
// 256-bit integer and floating-point vectors: the sample value loops.
#define KORVANE_AVX2 "avx2"
// 512-bit vectors of doubles and 64-bit integers, with the byte and word
// forms and the 256-bit forms of the same: the exponential batches.
#define KORVANE_AVX512 "avx512f,avx512dq,avx512bw,avx512vl"
// 512-bit carry-less multiplication: the CRC-32 folding.
#define KORVANE_AVX512_CLMUL "avx512f,vpclmulqdq,pclmul"

namespace korvane {

// Whether this processor has every feature of the comma-separated list
// (GCC's names, as above). The processor is asked once; false for a name
// this unit does not know, and off x86.
bool ProcessorHas(const char* features);

// A fast path: a plain twin for every processor and a wide one with the
// same contract. wide is null in a build without wide twins; plain is null
// where the plain way is not a twin of the same shape but the caller's own
// (the table's rows one after the other).
template <class Twin>
struct FastPath {
  const Twin* plain;
  const Twin* wide;
  const char* wideNeeds;  // the feature set wide is compiled for

  bool WideRunsHere() const { return wide != nullptr && ProcessorHas(wideNeeds); }
  // The one choice: the wide twin where it runs, else the plain one. The
  // processor does not change, so neither does the choice.
  const Twin* InUse() const { return WideRunsHere() ? wide : plain; }
};

}  // namespace korvane
