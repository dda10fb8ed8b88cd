#include "conversion/number_text/exponential_batches.h"

#include <cassert>

#include "conversion/number_text/number_format_detail.h"
#include "conversion/processor/processor_features.h"

// The wide backend of exponential_batches.h. Every x86-64 build carries it.
// (Windows' x64 ABI aligns the stack to 16 bytes only: the Windows build
// assembles aligned vector moves as unaligned ones, so that 512-bit values
// the compiler spills there do not fault; see the x64 toolchain file.)
#if KORVANE_WIDE_TWINS
#include <immintrin.h>
#endif

namespace korvane {

#if KORVANE_WIDE_TWINS

// GCC 12's 512-bit intrinsics start some results from a deliberately
// undefined register, which its flow analysis reports as uninitialised.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace {

using namespace format_detail;

#define KORVANE_WIDE KORVANE_TARGET(KORVANE_AVX512)

// A constant the compiler cannot see: it would turn a multiplication by 100
// or by 10 into a chain of shifts and additions, longer than the multiply.
template <class Vector>
KORVANE_WIDE inline Vector Hidden(Vector value) {
  __asm__("" : "+v"(value));
  return value;
}

// QuickSevenDigits in each lane: 0 also in every lane not in `usable`.
// Lanes in exactTies hold the exact value ddddddd.5 (the caller has shown
// it): the legacy runtime rounds such a tie away from zero, so they round
// up instead of being left to the full path.
KORVANE_WIDE inline __m512i SevenDigitLanes(__m512d scaled, __mmask8 usable,
                                            __mmask8 exactTies = 0) {
  const __m512d low = _mm512_set1_pd(1e6);
  const __m512d half = _mm512_set1_pd(0.5);
  const __mmask8 inside = usable & _mm512_cmp_pd_mask(scaled, low, _CMP_GE_OQ) &
                          _mm512_cmp_pd_mask(scaled, _mm512_set1_pd(1e7), _CMP_LT_OQ);
  const __m512d y = _mm512_mask_blend_pd(inside, low, scaled);
  const __m256i whole = _mm512_cvttpd_epi32(y);
  const __m512d fraction = _mm512_sub_pd(y, _mm512_cvtepi32_pd(whole));  // exact
  const __mmask8 up = _mm512_cmp_pd_mask(fraction, half, _CMP_GT_OQ) | exactTies;
  const __mmask8 far = _mm512_cmp_pd_mask(_mm512_abs_pd(_mm512_sub_pd(fraction, half)),
                                          _mm512_set1_pd(kQuickRoundingMargin), _CMP_GE_OQ) |
                       exactTies;
  const __m256i printed = _mm256_mask_add_epi32(whole, up, whole, _mm256_set1_epi32(1));
  // 9999999.5 and above carry into a new digit: left to the full path.
  const __mmask8 quick =
      inside & far & _mm256_cmplt_epi32_mask(printed, _mm256_set1_epi32(10000000));
  // SevenDigitText in each 64-bit lane, with the same multiplications.
  const __m512i n = _mm512_cvtepu32_epi64(printed);
  const __m512i high = _mm512_srli_epi64(
      _mm512_mul_epu32(n, _mm512_set1_epi64(kDivideBy10Pow4Multiplier)), kDivideBy10Pow4Shift);
  const __m512i rest = _mm512_sub_epi64(n, _mm512_mul_epu32(high, _mm512_set1_epi64(10000)));
  const __m512i fours = _mm512_or_si512(high, _mm512_slli_epi64(rest, 32));
  const __m512i hundreds = _mm512_srli_epi32(
      _mm512_mullo_epi32(fours, _mm512_set1_epi32(kDivideBy100Multiplier)), kDivideBy100Shift);
  const __m512i twos = _mm512_or_si512(
      hundreds,
      _mm512_slli_epi32(
          _mm512_sub_epi32(fours, _mm512_mullo_epi32(hundreds, Hidden(_mm512_set1_epi32(100)))),
          16));
  const __m512i tens = _mm512_srli_epi16(
      _mm512_mullo_epi16(twos, _mm512_set1_epi16(kDivideBy10Multiplier16)), kDivideBy10Shift16);
  const __m512i digits = _mm512_or_si512(
      tens,
      _mm512_slli_epi16(
          _mm512_sub_epi16(twos, _mm512_mullo_epi16(tens, Hidden(_mm512_set1_epi16(10)))), 8));
  const __m512i text = _mm512_add_epi8(digits, _mm512_set1_epi8('0'));
  // Per 64-bit lane: the first digit to byte 0, the point to byte 1 (the
  // byte shuffle indexes within each 128-bit quarter).
  const __m512i order = _mm512_set_epi64(0x0F0E0D0C0B0A0809, 0x0706050403020001, 0x0F0E0D0C0B0A0809,
                                         0x0706050403020001, 0x0F0E0D0C0B0A0809, 0x0706050403020001,
                                         0x0F0E0D0C0B0A0809, 0x0706050403020001);
  const __m512i shaped = _mm512_mask_blend_epi8(
      0x0202020202020202u, _mm512_shuffle_epi8(text, order), _mm512_set1_epi8('.'));
  return _mm512_maskz_mov_epi64(quick, shaped);
}

// The digits of the times of rows row .. row + 7.
KORVANE_WIDE inline __m512i TimeDigitLanes(std::int64_t row, double step, double scale,
                                           __mmask8 lanes) {
  // Row numbers below 2^53 are exact doubles, and so are their sums.
  const __m512d rows = _mm512_add_pd(_mm512_set1_pd(static_cast<double>(row)),
                                     _mm512_set_pd(7, 6, 5, 4, 3, 2, 1, 0));
  const __m512d magnitudes = _mm512_abs_pd(_mm512_mul_pd(rows, _mm512_set1_pd(step)));
  return SevenDigitLanes(_mm512_mul_pd(magnitudes, _mm512_set1_pd(scale)), lanes);
}

KORVANE_WIDE int TimeDigitBatchWide(std::int64_t firstRow, int count, double step, double scale,
                                    TimeRuns runs, std::uint64_t* digits) {
  assert(count >= 0 && count <= kExponentialBatchSize);
  const auto number = [step, scale](std::int64_t row) {
    return QuickSevenDigitNumber(std::fabs(static_cast<double>(row) * step) * scale);
  };
  // In long runs, rows below sameUntil print sameText. The scaled times
  // grow with the row and the quick path is exact where it decides: two
  // rows that print the same digits enclose only rows that print them too.
  std::int64_t sameUntil = 0;
  std::uint64_t sameText = 0;
  const std::int64_t lastRow = firstRow + count - 1;
  int left = 0;
  int k = 0;
  if (runs == TimeRuns::kShort) {
    // Two groups at a time: their long chains of dependent operations overlap.
    for (; count - k >= 16; k += 16) {
      const __m512i text = TimeDigitLanes(firstRow + k, step, scale, 0xFF);
      const __m512i next = TimeDigitLanes(firstRow + k + 8, step, scale, 0xFF);
      _mm512_storeu_si512(digits + k, text);
      _mm512_storeu_si512(digits + k + 8, next);
      left += __builtin_popcount(_mm512_testn_epi64_mask(text, text)) +
              __builtin_popcount(_mm512_testn_epi64_mask(next, next));
    }
  }
  for (; count - k >= 8; k += 8) {
    const std::int64_t row = firstRow + k;
    if (runs == TimeRuns::kLong && row + 8 > sameUntil) {
      const std::uint32_t first = number(row);
      // Where the run of `row` ends: predicted from its rounding boundary
      // and confirmed at its last row, or else at the end of this group.
      const double boundary = (first + 0.5) / (std::fabs(step) * scale);
      std::int64_t runLast = boundary < 9e15 ? static_cast<std::int64_t>(boundary) - 1 : row;
      if (runLast > lastRow) runLast = lastRow;
      if (first != 0 && runLast >= row + 7) {
        if (number(runLast) != first) runLast = number(row + 7) == first ? row + 7 : row;
        if (runLast >= row + 7) {
          sameUntil = runLast + 1;
          sameText = SevenDigitText(first);
        }
      }
    }
    if (runs == TimeRuns::kLong && row + 8 <= sameUntil) {
      _mm512_storeu_si512(digits + k, _mm512_set1_epi64(static_cast<std::int64_t>(sameText)));
      continue;
    }
    const __m512i text = TimeDigitLanes(firstRow + k, step, scale, 0xFF);
    _mm512_storeu_si512(digits + k, text);
    left += __builtin_popcount(_mm512_testn_epi64_mask(text, text));
  }
  if (k < count) {
    const auto lanes = static_cast<__mmask8>((1u << (count - k)) - 1);
    const __m512i text = TimeDigitLanes(firstRow + k, step, scale, lanes);
    _mm512_mask_storeu_epi64(digits + k, lanes, text);
    left += __builtin_popcount(_mm512_mask_testn_epi64_mask(lanes, text, text));
  }
  return left;
}

// For entry i of kQuickPow10, 10^(6 - decade) for the decade
// 6 + kQuickMaxScale - i: the exponent words of that decade and of the one
// above it (where the scaled value overshoots).
struct ExponentWords {
  std::uint64_t ofDecade[2 * kQuickMaxScale + 1];
  std::uint64_t ofDecadeAbove[2 * kQuickMaxScale + 1];
};
constexpr ExponentWords MakeExponentWords() {
  ExponentWords words{};
  for (int i = 0; i < 2 * kQuickMaxScale + 1; ++i) {
    words.ofDecade[i] = QuickExponentWord(6 + kQuickMaxScale - i, false);
    words.ofDecadeAbove[i] = QuickExponentWord(7 + kQuickMaxScale - i, false);
  }
  return words;
}
constexpr ExponentWords kExponentWords = MakeExponentWords();

// What a group of amplitudes needs for its decades: the powers 10^(6 -
// decade) and the exponent words, from sixteen neighbouring entries of the
// tables held in registers (one permutation each, where a gather from the
// whole table costs several times more). The window moves to the lowest
// entry a group needs when one falls outside it; a group's magnitudes span
// at most ten decades (2^31 is below 10^9.4, and rounding to a float moves
// them by less than a decade), so the window then holds them all. (Were one
// outside, the permutation would take a power a multiple of sixteen decades
// off, the scaled value would fall far outside [10^6, 10^7), and the lane
// would go to the full path: never a wrong text.)
class DecadeWindow {
 public:
  struct Lanes {
    __m512d power;
    __m512i word;       // the exponent word of the decade
    __m512i wordAbove;  // of the decade above
  };

  KORVANE_WIDE DecadeWindow() { Move(0); }

  KORVANE_WIDE Lanes For(__m256i index, __mmask8 lanes) {
    __m256i offset = _mm256_sub_epi32(index, _mm256_set1_epi32(base_));
    if (_mm256_mask_cmpge_epu32_mask(lanes, offset, _mm256_set1_epi32(kWindow)) != 0) {
      const int lowest = _mm512_mask_reduce_min_epi32(lanes, _mm512_castsi256_si512(index));
      Move(lowest < kLastBase ? lowest : kLastBase);
      offset = _mm256_sub_epi32(index, _mm256_set1_epi32(base_));
      assert(_mm256_mask_cmpge_epu32_mask(lanes, offset, _mm256_set1_epi32(kWindow)) == 0);
    }
    const __m512i at = _mm512_cvtepi32_epi64(offset);
    return {_mm512_permutex2var_pd(powers_[0], at, powers_[1]),
            _mm512_permutex2var_epi64(words_[0], at, words_[1]),
            _mm512_permutex2var_epi64(wordsAbove_[0], at, wordsAbove_[1])};
  }

 private:
  static constexpr int kWindow = 16;
  static constexpr int kLastBase = 2 * kQuickMaxScale + 1 - kWindow;
  KORVANE_WIDE void Move(int base) {
    base_ = base;
    for (int half = 0; half < 2; ++half) {
      powers_[half] = _mm512_loadu_pd(kQuickPow10 + base + 8 * half);
      words_[half] = _mm512_loadu_si512(kExponentWords.ofDecade + base + 8 * half);
      wordsAbove_[half] = _mm512_loadu_si512(kExponentWords.ofDecadeAbove + base + 8 * half);
    }
  }
  int base_;
  __m512d powers_[2];
  __m512i words_[2], wordsAbove_[2];
};

// The lanes whose scaled value is exactly |a| x 10^(6 - exponent) and ends
// in .5: true ties, which a float amplitude often is (every float from 2^22
// to 2^23 that is not whole ends in .5). The check is one fused
// multiply-add with an exact power of ten (10^0 .. 10^22 are doubles):
// it computes big x 10^|e| - small without rounding, so it is zero only
// when the two sides are equal.
KORVANE_WIDE inline __mmask8 ExactTies(__m512d magnitude, __m512d scaled, __m256i exponent,
                                       __mmask8 lanes) {
  const __m512d whole = _mm512_roundscale_pd(scaled, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  const __mmask8 halves =
      lanes & _mm512_cmp_pd_mask(_mm512_sub_pd(scaled, whole), _mm512_set1_pd(0.5), _CMP_EQ_OQ);
  if (halves == 0) return 0;
  // e = exponent - 6 lies in [-kQuickMaxScale, kQuickMaxScale] in the quick range.
  const __m256i e = _mm256_sub_epi32(exponent, _mm256_set1_epi32(6));
  const __m512d power = _mm512_mask_i32gather_pd(_mm512_setzero_pd(), halves, _mm256_abs_epi32(e),
                                                 kQuickPow10 + kQuickMaxScale, 8);
  // e >= 0: scaled x 10^e must give |a|; e < 0: |a| x 10^-e must give scaled.
  const __mmask8 downward = _mm256_cmpge_epi32_mask(e, _mm256_setzero_si256());
  const __m512d big = _mm512_mask_blend_pd(downward, magnitude, scaled);
  const __m512d small = _mm512_mask_blend_pd(downward, scaled, magnitude);
  return halves &
         _mm512_cmp_pd_mask(_mm512_fmsub_pd(big, power, small), _mm512_setzero_pd(), _CMP_EQ_OQ);
}

// The digits and exponent words of the amplitudes of eight samples.
KORVANE_WIDE inline void AmplitudeLanes(__m256i sample, __mmask8 lanes, __m512d steps,
                                        DecadeWindow* window, __m512i* text, __m512i* word) {
  // AmplitudeOf32: float(sample), widened, times the step, to float, widened.
  const __m512d widened = _mm512_cvtps_pd(_mm256_cvtepi32_ps(sample));
  const __m512d amplitude = _mm512_cvtps_pd(_mm512_cvtpd_ps(_mm512_mul_pd(widened, steps)));
  const __m512d magnitude = _mm512_abs_pd(amplitude);
  // floor(log2 |a|): -inf for zero, not finite for Inf and NaN, the true
  // exponent for subnormals; each outside the quick range.
  const __m512d top = _mm512_getexp_pd(magnitude);
  const __mmask8 inRange = lanes &
                           _mm512_cmp_pd_mask(top, _mm512_set1_pd(kQuickMinTopBit), _CMP_GE_OQ) &
                           _mm512_cmp_pd_mask(top, _mm512_set1_pd(kQuickMaxTopBit), _CMP_LE_OQ);
  // FloorLog10Pow2 of the top bit: the decade of |a| or the one below.
  const __m512d estimate =
      _mm512_roundscale_pd(_mm512_mul_pd(_mm512_mask_blend_pd(inRange, _mm512_setzero_pd(), top),
                                         _mm512_set1_pd(kLog10Of2)),
                           _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
  const __m256i decade = _mm512_cvttpd_epi32(estimate);
  // 10^(6 - decade), indexed in kQuickPow10 from -kQuickMaxScale, and the
  // exponent words; a tenth more where that overshoots.
  const __m256i index = _mm256_sub_epi32(_mm256_set1_epi32(6 + kQuickMaxScale), decade);
  const DecadeWindow::Lanes decadeLanes = window->For(index, inRange);
  const __m512d lowScaled = _mm512_mul_pd(magnitude, decadeLanes.power);
  const __mmask8 above = _mm512_cmp_pd_mask(lowScaled, _mm512_set1_pd(1e7), _CMP_GE_OQ);
  const __m512d scaled =
      _mm512_mask_mul_pd(lowScaled, above, lowScaled, _mm512_set1_pd(QuickPow10(-1)));
  const __m256i exponent = _mm256_mask_add_epi32(decade, above, decade, _mm256_set1_epi32(1));
  *text = SevenDigitLanes(scaled, inRange, ExactTies(magnitude, scaled, exponent, inRange));
  const __m512i w = _mm512_mask_blend_epi64(above, decadeLanes.word, decadeLanes.wordAbove);
  const __mmask8 negative = _mm512_cmp_pd_mask(amplitude, _mm512_setzero_pd(), _CMP_LT_OQ);
  *word = _mm512_mask_or_epi64(w, negative, w, _mm512_set1_epi64(std::int64_t{1} << 56));
}

KORVANE_WIDE void AmplitudeTextBatch32Wide(const unsigned char* samples, int count,
                                           double amplitudeStep, std::uint64_t* digits,
                                           std::uint64_t* exponents) {
  assert(count >= 0 && count <= kExponentialBatchSize);
  const __m512d steps = _mm512_set1_pd(amplitudeStep);
  DecadeWindow window;
  __m512i text, word;
  int k = 0;
  // Two groups at a time: their long chains of dependent operations overlap.
  for (; count - k >= 16; k += 16) {
    __m512i text2, word2;
    AmplitudeLanes(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples + 4 * k)), 0xFF,
                   steps, &window, &text, &word);
    AmplitudeLanes(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples + 4 * k + 32)), 0xFF,
                   steps, &window, &text2, &word2);
    _mm512_storeu_si512(digits + k, text);
    _mm512_storeu_si512(exponents + k, word);
    _mm512_storeu_si512(digits + k + 8, text2);
    _mm512_storeu_si512(exponents + k + 8, word2);
  }
  for (; count - k >= 8; k += 8) {
    AmplitudeLanes(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples + 4 * k)), 0xFF,
                   steps, &window, &text, &word);
    _mm512_storeu_si512(digits + k, text);
    _mm512_storeu_si512(exponents + k, word);
  }
  if (k < count) {
    const auto lanes = static_cast<__mmask8>((1u << (count - k)) - 1);
    AmplitudeLanes(_mm256_maskz_loadu_epi32(lanes, samples + 4 * k), lanes, steps, &window, &text,
                   &word);
    _mm512_mask_storeu_epi64(digits + k, lanes, text);
    _mm512_mask_storeu_epi64(exponents + k, lanes, word);
  }
}

// A row ",,,<time>,<amplitude>,\n" is 32 bytes, or 33 with a '-' before the
// amplitude: four 64-bit words and, for the longer row, a last '\n'. The
// words of eight rows are made in four registers (word w of row r in lane r
// of register w), turned into one register per two rows, and stored row by
// row.
KORVANE_WIDE int AppendQuickRowsWide(const std::uint64_t* timeDigits, std::uint64_t timeExponent,
                                     const std::uint64_t* amplitudeDigits,
                                     const std::uint64_t* amplitudeExponents, int count,
                                     char** out) {
  constexpr std::int64_t kFiveBytes = 0xFFFFFFFFFF;
  const __m512i rowStart = _mm512_set1_epi64(0x2C2C2C);  // ",,,"
  const __m512i timeWord =
      _mm512_set1_epi64(static_cast<std::int64_t>(timeExponent & kFiveBytes) << 24);
  const __m512i comma = _mm512_set1_epi64(',');
  const __m512i commaMinus = _mm512_set1_epi64(',' | '-' << 8);
  const __m512i rowEnd = _mm512_set1_epi64(std::int64_t{','} << 48 | std::int64_t{'\n'} << 56);
  const __m512i lastComma = _mm512_set1_epi64(std::int64_t{','} << 56);
  const __m512i signByte = _mm512_set1_epi64(static_cast<std::int64_t>(0xFF00000000000000u));
  // Lanes of two registers interleaved, then pairs of those into rows.
  const __m512i firstHalves = _mm512_set_epi64(11, 3, 10, 2, 9, 1, 8, 0);
  const __m512i secondHalves = _mm512_set_epi64(15, 7, 14, 6, 13, 5, 12, 4);
  const __m512i rowsAB = _mm512_set_epi64(11, 10, 3, 2, 9, 8, 1, 0);
  const __m512i rowsCD = _mm512_set_epi64(15, 14, 7, 6, 13, 12, 5, 4);
  char* o = *out;
  int k = 0;
  for (; count - k >= 8; k += 8) {
    const __m512i time = _mm512_loadu_si512(timeDigits + k);
    const __m512i digits = _mm512_loadu_si512(amplitudeDigits + k);
    if ((_mm512_test_epi64_mask(time, time) & _mm512_test_epi64_mask(digits, digits)) != 0xFF) {
      break;
    }
    const __m512i exponent = _mm512_loadu_si512(amplitudeExponents + k);
    const __mmask8 negative = _mm512_test_epi64_mask(exponent, signByte);
    const __m512i exponentText = _mm512_and_si512(exponent, _mm512_set1_epi64(kFiveBytes));
    const __m512i w0 = _mm512_or_si512(rowStart, _mm512_slli_epi64(time, 24));
    const __m512i w1 = _mm512_or_si512(_mm512_srli_epi64(time, 40), timeWord);
    const __m512i w2 =
        _mm512_mask_blend_epi64(negative, _mm512_or_si512(comma, _mm512_slli_epi64(digits, 8)),
                                _mm512_or_si512(commaMinus, _mm512_slli_epi64(digits, 16)));
    const __m512i w3 = _mm512_mask_blend_epi64(
        negative,
        _mm512_or_si512(
            _mm512_or_si512(_mm512_srli_epi64(digits, 56), _mm512_slli_epi64(exponentText, 8)),
            rowEnd),
        _mm512_or_si512(
            _mm512_or_si512(_mm512_srli_epi64(digits, 48), _mm512_slli_epi64(exponentText, 16)),
            lastComma));
    const __m512i front[2] = {_mm512_permutex2var_epi64(w0, firstHalves, w1),
                              _mm512_permutex2var_epi64(w0, secondHalves, w1)};
    const __m512i back[2] = {_mm512_permutex2var_epi64(w2, firstHalves, w3),
                             _mm512_permutex2var_epi64(w2, secondHalves, w3)};
    unsigned longer = negative;
    for (int half = 0; half < 2; ++half) {
      const __m512i pairs[2] = {_mm512_permutex2var_epi64(front[half], rowsAB, back[half]),
                                _mm512_permutex2var_epi64(front[half], rowsCD, back[half])};
      for (const __m512i& pair : pairs) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), _mm512_castsi512_si256(pair));
        o[32] = '\n';
        o += 32 + (longer & 1u);
        longer >>= 1;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), _mm512_extracti64x4_epi64(pair, 1));
        o[32] = '\n';
        o += 32 + (longer & 1u);
        longer >>= 1;
      }
    }
  }
  *out = o;
  return k;
}

constexpr ExponentialBatches kWideBatches = {"wide", &TimeDigitBatchWide, &AmplitudeTextBatch32Wide,
                                             &AppendQuickRowsWide};

}  // namespace

#pragma GCC diagnostic pop

#endif

// Without the wide backend, rows are made one after the other
// (TableRowFormatter): the reference batches are slower than that.
const FastPath<ExponentialBatches>& ExponentialBatchPath() {
  static constexpr FastPath<ExponentialBatches> path{nullptr, KORVANE_WIDE_TWIN(&kWideBatches),
                                                     KORVANE_AVX512};
  return path;
}

}  // namespace korvane
