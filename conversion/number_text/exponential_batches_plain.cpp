// The plain backend of exponential_batches.h: one value after the other,
// with the operations each lane of the wide backend does, in ordinary
// registers, so that it runs on every processor.
#include <array>
#include <cassert>
#include <cmath>
#include <cstring>

#include "conversion/input/derived_quantities.h"
#include "conversion/input/wave_record.h"
#include "conversion/number_text/exponential_batches.h"
#include "conversion/number_text/number_format_detail.h"

namespace korvane {

namespace {

using namespace format_detail;

int TimeDigitBatchPlain(std::int64_t firstRow, int count, double step, double scale, TimeRuns runs,
                        std::uint64_t* digits) {
  assert(count >= 0 && count <= kExponentialBatchSize);
  const auto number = [step, scale](std::int64_t row) {
    return QuickSevenDigitNumber(std::fabs(static_cast<double>(row) * step) * scale);
  };
  const std::int64_t lastRow = firstRow + count - 1;
  int left = 0;
  for (int k = 0; k < count;) {
    const std::int64_t row = firstRow + k;
    const std::uint32_t printed = number(row);
    if (printed == 0) {
      digits[k++] = 0;
      ++left;
      continue;
    }
    const std::uint64_t text = SevenDigitText(printed);
    digits[k++] = text;
    if (runs == TimeRuns::kShort) continue;
    // The scaled times grow with the row and the quick path is exact where
    // it decides: two rows that print the same digits enclose only rows
    // that print them too. The run's end is predicted from its rounding
    // boundary and used only where its last row confirms it.
    const double boundary = (printed + 0.5) / (std::fabs(step) * scale);
    if (!(boundary < 9e15)) continue;
    std::int64_t runLast = static_cast<std::int64_t>(boundary) - 1;
    if (runLast > lastRow) runLast = lastRow;
    if (runLast <= row || number(runLast) != printed) continue;
    for (; firstRow + k <= runLast; ++k) digits[k] = text;
  }
  return left;
}

// QuickExponentWord(exponent, false) for every decimal exponent of the quick
// range, from kLowestExponent up.
constexpr int kLowestExponent = 6 - kQuickMaxScale;
constexpr int kExponentWordCount = 2 * kQuickMaxScale + 2;
constexpr std::array<std::uint64_t, kExponentWordCount> MakeExponentWords() {
  std::array<std::uint64_t, kExponentWordCount> words{};
  for (int i = 0; i < kExponentWordCount; ++i) {
    words[static_cast<std::size_t>(i)] = QuickExponentWord(kLowestExponent + i, false);
  }
  return words;
}
constexpr std::array<std::uint64_t, kExponentWordCount> kExponentWords = MakeExponentWords();

// Whether a x b is exactly c, without a fused multiply-add (which processors
// without it, and their libraries, do not all give exactly): Dekker's
// product splits a and b into halves of 26 bits whose products are exact,
// so their sum less the rounded product is the exact error. No operand
// here comes near overflow or the subnormals.
bool ExactProductIs(double a, double b, double c) {
  const double product = a * b;
  if (product != c) return false;
  constexpr double kSplitter = 134217729.0;  // 2^27 + 1
  const double aParts = a * kSplitter;
  const double aHigh = aParts - (aParts - a);
  const double aLow = a - aHigh;
  const double bParts = b * kSplitter;
  const double bHigh = bParts - (bParts - b);
  const double bLow = b - bHigh;
  const double error = ((aHigh * bHigh - product) + aHigh * bLow + aLow * bHigh) + aLow * bLow;
  return error == 0.0;
}

// The digits and exponent word of one amplitude, as AmplitudeLanes of the
// wide backend makes them; digits 0 where the quick path cannot decide.
void QuickAmplitude(double amplitude, std::uint64_t* digits, std::uint64_t* exponentWord) {
  *digits = 0;
  *exponentWord = 0;
  const double magnitude = std::fabs(amplitude);
  // Zero, subnormals, Inf and NaN all fall outside the quick range.
  if (!(magnitude > 0.0) || !std::isfinite(magnitude)) return;
  const int top = std::ilogb(magnitude);
  if (top < kQuickMinTopBit || top > kQuickMaxTopBit) return;
  // The decade of |a| or the one below; a tenth more where that overshoots.
  const int estimate = FloorLog10Pow2(top);
  const double lowScaled = magnitude * QuickPow10(6 - estimate);
  const bool above = lowScaled >= 1e7;
  const double scaled = above ? lowScaled * QuickPow10(-1) : lowScaled;
  const int exponent = estimate + (above ? 1 : 0);
  std::uint32_t printed = QuickSevenDigitNumber(scaled);
  if (printed == 0 && scaled >= 1e6 && scaled < 1e7) {
    // A scaled value ending in exactly .5 is a tie when it is |a| x 10^(6
    // - exponent) without rounding: the legacy runtime rounds it away from
    // zero.
    const auto whole = static_cast<std::uint32_t>(scaled);
    const int e = exponent - 6;
    const bool tie =
        scaled - whole == 0.5 && (e >= 0 ? ExactProductIs(scaled, QuickPow10(e), magnitude)
                                         : ExactProductIs(magnitude, QuickPow10(-e), scaled));
    if (tie && whole + 1 < 10000000u) printed = whole + 1;
  }
  if (printed == 0) return;
  *digits = SevenDigitText(printed);
  *exponentWord = kExponentWords[static_cast<std::size_t>(exponent - kLowestExponent)] |
                  std::uint64_t{amplitude < 0.0 ? 1u : 0u} << 56;
}

void AmplitudeTextBatch32Plain(const unsigned char* samples, int count, double amplitudeStep,
                               std::uint64_t* digits, std::uint64_t* exponents) {
  assert(count >= 0 && count <= kExponentialBatchSize);
  for (int k = 0; k < count; ++k) {
    QuickAmplitude(AmplitudeOf32(Sample32At(samples, k), amplitudeStep), &digits[k], &exponents[k]);
  }
}

// A row ",,,<time>,<amplitude>,\n" is 32 bytes, or 33 with a '-' before the
// amplitude: four 64-bit words and, for the longer row, a last '\n'.
int AppendQuickRowsPlain(const std::uint64_t* timeDigits, std::uint64_t timeExponent,
                         const std::uint64_t* amplitudeDigits,
                         const std::uint64_t* amplitudeExponents, int count, char** out) {
  constexpr std::uint64_t kFiveBytes = 0xFFFFFFFFFF;
  const std::uint64_t timeWord = (timeExponent & kFiveBytes) << 24;
  char* o = *out;
  int k = 0;
  for (; count - k >= 8; k += 8) {
    bool quick = true;
    for (int r = k; r < k + 8; ++r) quick = quick && timeDigits[r] != 0 && amplitudeDigits[r] != 0;
    if (!quick) break;
    for (int r = k; r < k + 8; ++r) {
      const std::uint64_t time = timeDigits[r];
      const std::uint64_t digits = amplitudeDigits[r];
      const std::uint64_t exponent = amplitudeExponents[r];
      const std::uint64_t exponentText = exponent & kFiveBytes;
      const bool negative = exponent >> 56 != 0;
      std::uint64_t words[4];
      words[0] = std::uint64_t{0x2C2C2C} | time << 24;  // ",,," and five digits
      words[1] = time >> 40 | timeWord;
      if (negative) {
        words[2] = std::uint64_t{','} | std::uint64_t{'-'} << 8 | digits << 16;
        words[3] = digits >> 48 | exponentText << 16 | std::uint64_t{','} << 56;
      } else {
        words[2] = std::uint64_t{','} | digits << 8;
        words[3] =
            digits >> 56 | exponentText << 8 | std::uint64_t{','} << 48 | std::uint64_t{'\n'} << 56;
      }
      std::memcpy(o, words, sizeof words);
      o[32] = '\n';
      o += 32 + (negative ? 1 : 0);
    }
  }
  *out = o;
  return k;
}

constexpr ExponentialBatches kPlainBatches = {"plain", false, &TimeDigitBatchPlain,
                                              &AmplitudeTextBatch32Plain, &AppendQuickRowsPlain};

}  // namespace

const ExponentialBatches& PlainExponentialBatches() { return kPlainBatches; }

}  // namespace korvane
