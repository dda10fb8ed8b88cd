// Rows per second of the table text, without the disk: the converter's row
// formatting with the wide backend of the batches (/1) and the plain one
// (/0), against one snprintf per row.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "conversion/input/derived_quantities.h"
#include "conversion/table/table_rows.h"
#include "tools/wave_file_builder.h"

namespace {

// kRows is 32 whole blocks, so a block starting below kRows never runs past it.
constexpr std::int64_t kRows = 1 << 20;
constexpr std::int64_t kBlockRows = 32768;

// A wave file built in memory, header first and samples after it. The pointer from samples() leads
// into bytes and is good only as long as the fixture lives.
struct Fixture {
  explicit Fixture(int bits) {
    korvane::WaveFileBuilder wave;
    wave.spanFirst(0)
        .spanLast(499)
        .recordLength(10000000)
        .probeAtten(10.0f)
        .sampleRate(2.5e9)
        .sourceCode(1)
        .horizontalScale(2e-3)
        .verticalScale(0.2)
        .sampleBits(bits);
    // Unsigned arithmetic wraps modulo 2^32, and the fixed start gives the same samples on each
    // run.
    std::uint32_t noise = 1;
    for (std::int64_t i = 0; i < kRows; ++i) {
      noise = noise * 1664525u + 1013904223u;
      if (bits == 32) {
        wave.add32(static_cast<std::int32_t>(noise));
      } else {
        // The upper half is taken because the low bits of such a generator repeat quickly: the
        // lowest one merely alternates. The first sample is 1015568748 >> 16 = 15496.
        wave.add16(static_cast<std::int16_t>(noise >> 16));
      }
    }
    bytes = wave.bytes();
    std::memcpy(header.bytes, bytes.data(), korvane::kHeaderSize);
    // Must follow the copy above, since the quantities are computed from the header's bytes.
    quantities = korvane::ComputeDerivedQuantities(header);
  }
  const unsigned char* samples() const { return bytes.data() + korvane::kHeaderSize; }
  std::vector<unsigned char> bytes;
  korvane::WaveHeader header{};
  korvane::DerivedQuantities quantities;
};

// The backend of argument 1 (wide) or 0 (plain); the wide one only where
// this processor runs it (else the benchmark says so and stops).
const korvane::ExponentialBatches* BatchesOf(benchmark::State& state, std::int64_t argument) {
  // Null means the benchmark has been marked as skipped, and the caller must return before its
  // timing loop.
  if (argument == 0) return &korvane::PlainExponentialBatches();
  if (!korvane::WideExponentialBatchesRunHere()) {
    state.SkipWithError("no wide registers on this processor");
    return nullptr;
  }
  return korvane::WideExponentialBatches();
}

void RowsBenchmark(benchmark::State& state, int bits) {
  // Asked before the fixture is built, so a skipped run does not make a million samples first.
  const korvane::ExponentialBatches* batches = BatchesOf(state, state.range(0));
  if (batches == nullptr) return;
  const Fixture fixture(bits);
  const korvane::TableRowFormatter formatter(fixture.quantities, fixture.samples(), kRows,
                                             korvane::LocalDateTime{2024, 1, 1, 0, 0}, *batches);
  // Room for a block of rows of the greatest length; each block overwrites the one before.
  std::vector<char> block(kBlockRows * korvane::TableRowFormatter::kMaxRowLength);
  std::int64_t bytes = 0;
  for (auto _ : state) {
    for (std::int64_t row = 0; row < kRows; row += kBlockRows) {
      char* end = formatter.AppendRows(row, row + kBlockRows, block.data());
      // Rows vary in length, so the bytes are added up as written. The sum already covers all
      // iterations and is not multiplied by them below, unlike the row count.
      bytes += end - block.data();
      benchmark::DoNotOptimize(block.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kRows);
  state.SetBytesProcessed(bytes);
}

void BM_Rows16(benchmark::State& state) { RowsBenchmark(state, 16); }
void BM_Rows32(benchmark::State& state) { RowsBenchmark(state, 32); }

// The straightforward design: one snprintf per row.
void BM_SnprintfRows16(benchmark::State& state) {
  const Fixture fixture(16);
  const korvane::DerivedQuantities& q = fixture.quantities;
  // Two "%e" numbers of at most 14 characters, five commas and the newline make 34 at most, plus
  // the terminator.
  char row[64];
  for (auto _ : state) {
    for (std::int64_t i = 0; i < kRows; ++i) {
      std::int16_t s;
      // Copied because the samples are plain bytes, with no promise of alignment for a 16-bit
      // read.
      std::memcpy(&s, fixture.samples() + 2 * i, 2);
      const int n =
          std::snprintf(row, sizeof row, ",,,%e,%e,\n", static_cast<double>(i) * q.timeStep,
                        korvane::AmplitudeOf16(s, q.amplitudeStep));
      benchmark::DoNotOptimize(n);
    }
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_Rows16)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rows32)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnprintfRows16)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Rows far into the largest record (16-bit, the header of the largest-input
// benchmark), where seven digits repeat the same time for runs of rows.
void BM_RowsFarIntoLargestRecord(benchmark::State& state) {
  // The backend is the second argument here; the first is the row to start from.
  const korvane::ExponentialBatches* batches = BatchesOf(state, state.range(1));
  if (batches == nullptr) return;
  // Static, so the 256 MiB are filled once for all the argument pairs: 134217728 rows of two
  // bytes. All samples are equal, so the rows differ only in their time.
  static const std::vector<unsigned char> samples(268435456, 0);
  korvane::WaveFileBuilder wave;
  wave.spanFirst(0)
      .spanLast(499)
      .recordLength(10000000)
      .probeAtten(10.0f)
      .sampleRate(2.5e9)
      .sourceCode(1)
      .horizontalScale(2e-3)
      .verticalScale(0.2)
      .sampleBits(16);
  korvane::WaveHeader header{};
  // Only the header is taken from the builder, which is given no samples.
  std::memcpy(header.bytes, wave.bytes().data(), korvane::kHeaderSize);
  const korvane::TableRowFormatter formatter(
      korvane::ComputeDerivedQuantities(header), samples.data(), 134217728,
      korvane::LocalDateTime{2024, 1, 1, 0, 0}, *batches);
  const std::int64_t first = state.range(0);
  std::vector<char> block(kBlockRows * korvane::TableRowFormatter::kMaxRowLength);
  for (auto _ : state) {
    for (std::int64_t row = first; row < first + kRows; row += kBlockRows) {
      benchmark::DoNotOptimize(formatter.AppendRows(row, row + kBlockRows, block.data()));
    }
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
// From row 1000000, where one step is a millionth of the time, to row 120000000, where it is less
// than seven digits can show. The last run ends at 121048576, still inside the record.
BENCHMARK(BM_RowsFarIntoLargestRecord)
    ->ArgsProduct({{1000000, 8000000, 30000000, 120000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
