/*
 * Turns a sample index into the decimal text of its time, using integer arithmetic where that
 * gives the same characters as std::to_chars. The constructor splits the step once into an integer
 * and a power of ten. Append multiplies that integer by the index, checks the result against the
 * floating-point product and lays out the digits itself. A check that fails leads to AppendSlow,
 * so the fast path changes the speed and not the text.
 */
#include "conversion/number_text/sample_time_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace korvane {

namespace {

// 10^k for k = 0..22, each exact in a double.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kLargestExactPower = 22;
constexpr std::uint64_t kMostStepDigits = 99999999;          // step's d: at most 8 digits
constexpr std::uint64_t kMostDigits = 999999999999999;       // 15 significant digits
constexpr double kFirstInexactInteger = 9007199254740992.0;  // 2^53

int DigitCount(std::uint64_t value) {
  int count = 1;
  while (value >= 10) {
    value /= 10;
    ++count;
  }
  return count;
}

}  // namespace

// For 2.5e-07 the loop gathers d = 25 with one fraction digit, and the exponent -7 gives scale 1 +
// 7 = 8. Each early return leaves stepDigits_ at 0, which sends every later Append to to_chars, so
// both members are set only after the last check.
SampleTimeText::SampleTimeText(double step) : step_(step) {
  if (!(std::isfinite(step) && step > 0)) return;
  char text[32];
  const std::to_chars_result done =
      std::to_chars(text, text + sizeof text, step, std::chars_format::scientific);
  // "d.ddde-XX": the digits and the exponent.
  std::uint64_t digits = 0;
  int fractionDigits = 0;
  const char* p = text;
  bool inFraction = false;
  for (; p < done.ptr && *p != 'e'; ++p) {
    if (*p == '.') {
      inFraction = true;
      continue;
    }
    digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
    if (inFraction) ++fractionDigits;
    if (digits > kMostStepDigits) return;
  }
  if (p == done.ptr) return;
  int exponent = 0;
  // from_chars accepts no leading plus sign, so one is skipped here.
  if (std::from_chars(p + 1 + (p[1] == '+'), done.ptr, exponent).ec != std::errc()) return;
  const int scale = fractionDigits - exponent;
  if (scale < 0 || scale > kLargestExactPower) return;
  stepDigits_ = digits;
  stepScale_ = scale;
}

char* SampleTimeText::AppendSlow(double value, char* out) const {
  return std::to_chars(out, out + kMaxLength, value).ptr;
}

char* SampleTimeText::Append(std::int64_t i, char* out) const {
  const double value = static_cast<double>(i) * step_;
  if (stepDigits_ == 0 || i <= 0) {
    if (i == 0 && stepDigits_ != 0) {
      *out = '0';
      return out + 1;
    }
    return AppendSlow(value, out);
  }
  const std::uint64_t index = static_cast<std::uint64_t>(i);
  // Tests the product before forming it, since unsigned overflow would wrap silently; stepDigits_
  // is nonzero by now, so the division is defined.
  if (index > UINT64_MAX / stepDigits_) return AppendSlow(value, out);
  std::uint64_t digits = index * stepDigits_;
  int scale = stepScale_;
  // Ends because both factors are at least 1. With step 2e-09 and i = 500, 1000 at scale 9 becomes
  // 1 at scale 6.
  while (digits % 10 == 0) {
    digits /= 10;
    --scale;
  }
  if (digits > kMostDigits || scale < -kLargestExactPower) return AppendSlow(value, out);
  // From 2^53 on, a fixed text would have to spell the double's exact integer
  // rather than its shortest digits padded with zeros: leave those to to_chars.
  if (value >= kFirstInexactInteger) return AppendSlow(value, out);
  const double candidate = scale >= 0 ? static_cast<double>(digits) / kExactPowers[scale]
                                      : static_cast<double>(digits) * kExactPowers[-scale];
  // The step is itself rounded, which can push the product off the decimal: 3 x 0.1 gives
  // 0.30000000000000004 while 3 / 10 gives 0.3, and the longer digits are then the right text.
  if (candidate != value) return AppendSlow(value, out);

  // value = digits x 10^-scale, n significant digits, scientific exponent x.
  char text[16];
  const int n = DigitCount(digits);
  for (int k = n - 1; k >= 0; --k) {
    text[k] = static_cast<char>('0' + digits % 10);
    digits /= 10;
  }
  const int x = n - 1 - scale;
  const int absX = x < 0 ? -x : x;
  const int scientificLength = n + (n > 1 ? 1 : 0) + 2 + (absX >= 100 ? 3 : 2);
  // With one digit and x = -3, fixed 0.001 and scientific 1e-03 both take 5 characters, and the
  // tie goes to fixed.
  int fixedLength;
  if (x >= n - 1) {
    fixedLength = x + 1;
  } else if (x >= 0) {
    fixedLength = n + 1;
  } else {
    fixedLength = n + 1 - x;
  }
  if (fixedLength <= scientificLength) {
    if (x >= n - 1) {
      std::memcpy(out, text, static_cast<std::size_t>(n));
      std::memset(out + n, '0', static_cast<std::size_t>(x - (n - 1)));
    } else if (x >= 0) {
      std::memcpy(out, text, static_cast<std::size_t>(x + 1));
      out[x + 1] = '.';
      std::memcpy(out + x + 2, text + x + 1, static_cast<std::size_t>(n - x - 1));
    } else {
      out[0] = '0';
      out[1] = '.';
      std::memset(out + 2, '0', static_cast<std::size_t>(-x - 1));
      std::memcpy(out + 1 - x, text, static_cast<std::size_t>(n));
    }
    return out + fixedLength;
  }
  char* p = out;
  *p++ = text[0];
  if (n > 1) {
    *p++ = '.';
    std::memcpy(p, text + 1, static_cast<std::size_t>(n - 1));
    p += n - 1;
  }
  *p++ = 'e';
  *p++ = x < 0 ? '-' : '+';
  if (absX >= 100) *p++ = static_cast<char>('0' + absX / 100);
  *p++ = static_cast<char>('0' + absX / 10 % 10);
  *p++ = static_cast<char>('0' + absX % 10);
  return p;
}

}  // namespace korvane
