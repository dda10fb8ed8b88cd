// The cache of 32-bit amplitude texts: every text it hands out is the one
// formatting gives, through collisions, evictions and texts of every length;
// it turns itself off on samples it cannot help and back on; and the long
// tables of both writers that use it print each amplitude exactly (the
// legacy table takes its texts from wide-register batches instead where the
// processor has those, and must print them as exactly).
#include "conversion/number_text/amplitude_text_cache.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "conversion/pipeline/convert.h"
#include "conversion/input/derived_quantities.h"
#include "conversion/number_text/number_format.h"
#include "conversion/output/plain_csv_writer.h"
#include "tests/test_support.h"
#include "tools/wave_file_builder.h"

namespace korvane {
namespace {

using testing::FixedClock;
using testing::ReadWholeFile;
using testing::ScratchDir;
using testing::WriteWholeFile;

// A stand-in format whose text length runs through every length a slot
// holds, 1 to kMaxTextLength, and whose characters depend on the whole
// sample; it counts its calls.
struct LengthfulFormat {
  int* calls;
  char* operator()(std::int32_t sample, char* out) const {
    ++*calls;
    const std::uint32_t bits = static_cast<std::uint32_t>(sample);
    const std::size_t length = 1 + bits % AmplitudeTextCache::kMaxTextLength;
    for (std::size_t i = 0; i < length; ++i) {
      out[i] = static_cast<char>('!' + (bits >> (i % 4 * 8) & 0x3f) + i % 3);
    }
    return out + length;
  }
};

std::string Formatted(std::int32_t sample) {
  int calls = 0;
  char text[AmplitudeTextCache::kMaxTextLength];
  return std::string(text, LengthfulFormat{&calls}(sample, text));
}

// A sample other than `sample` that goes to the same slot.
std::int32_t CollidingWith(std::int32_t sample) {
  for (std::uint32_t other = static_cast<std::uint32_t>(sample) + 1;; ++other) {
    const auto candidate = static_cast<std::int32_t>(other);
    if (AmplitudeTextCache::SlotOf(candidate) == AmplitudeTextCache::SlotOf(sample)) {
      return candidate;
    }
  }
}

TEST(AmplitudeTextCache, HandsOutTheFormattedTextThroughCollisionsAndEvictions) {
  const std::int32_t minimum = INT32_MIN;
  struct Case {
    const char* what;
    std::vector<std::int32_t> samples;
    int formatCalls;  // how many lookups had to format
  };
  std::vector<std::int32_t> everyLength;  // samples 0..15: lengths 1..16, twice
  for (int round = 0; round < 2; ++round) {
    for (std::int32_t sample = 0; sample < 16; ++sample) everyLength.push_back(sample);
  }
  std::vector<std::int32_t> converterCodes;  // 12-bit codes at the top, twice
  for (int round = 0; round < 2; ++round) {
    for (std::int32_t code = -2048; code < 2048; ++code) converterCodes.push_back(code * (1 << 20));
  }
  const Case cases[] = {
      {"every text length, then each again from its slot", everyLength, 16},
      {"a long text evicted by a short one in its slot and back",
       {15, CollidingWith(15), 15, CollidingWith(15)},
       4},
      {"negative values and the extremes",
       {-1, minimum, INT32_MAX, 0, -1, minimum, INT32_MAX, 0, -2, CollidingWith(-1), -1},
       7},
      {"a neighbour of the same slot does not take its text",
       {minimum, CollidingWith(minimum), CollidingWith(minimum), minimum},
       3},
      {"every code of a 12-bit converter keeps its own slot", converterCodes, 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AmplitudeTextCache cache;
    int calls = 0;
    char out[AmplitudeTextCache::kCopyLength];
    for (std::size_t i = 0; i < c.samples.size(); ++i) {
      char* end = cache.Append(c.samples[i], out, LengthfulFormat{&calls});
      ASSERT_EQ(std::string(out, end), Formatted(c.samples[i]))
          << "lookup " << i << ", sample " << c.samples[i];
    }
    EXPECT_EQ(calls, c.formatCalls);
  }
}

// Runs one block of lookups of samples through cache, when it takes the
// block; returns whether it did.
bool RunBlock(AmplitudeTextCache& cache, const std::vector<std::int32_t>& samples) {
  if (!cache.BeginBlock()) return false;
  int calls = 0;
  char out[AmplitudeTextCache::kCopyLength];
  for (const std::int32_t sample : samples) cache.Append(sample, out, LengthfulFormat{&calls});
  cache.EndBlock();
  return true;
}

TEST(AmplitudeTextCache, RestsAfterABlockThatMissedAndTriesAgain) {
  std::mt19937 random(5);
  std::vector<std::int32_t> randomSamples(32768);
  for (std::int32_t& sample : randomSamples) sample = static_cast<std::int32_t>(random());
  std::vector<std::int32_t> fewValues(32768);
  for (std::size_t i = 0; i < fewValues.size(); ++i) {
    fewValues[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(i % 200) << 24);
  }
  const std::vector<std::int32_t> tooFewToJudge(randomSamples.begin(),
                                                randomSamples.begin() + 1000);

  AmplitudeTextCache cache;
  EXPECT_TRUE(RunBlock(cache, randomSamples));
  for (int block = 0; block < AmplitudeTextCache::kBlocksOff; ++block) {
    EXPECT_FALSE(RunBlock(cache, fewValues)) << "block " << block << " of the rest";
  }
  // The next block tries again; samples it can help keep it on.
  EXPECT_TRUE(RunBlock(cache, fewValues));
  EXPECT_TRUE(RunBlock(cache, fewValues));
  EXPECT_TRUE(RunBlock(cache, tooFewToJudge));
  EXPECT_TRUE(RunBlock(cache, fewValues));
}

TEST(AmplitudeTextCachePool, LendsEachCacheToOneBlockAtATime) {
  const AmplitudeTextCachePool unused(false);
  EXPECT_EQ(unused.Borrow().cache(), nullptr);

  const AmplitudeTextCachePool pool(true);
  AmplitudeTextCache* first = nullptr;
  {
    const AmplitudeTextCachePool::Lease one = pool.Borrow();
    const AmplitudeTextCachePool::Lease two = pool.Borrow();
    ASSERT_NE(one.cache(), nullptr);
    ASSERT_NE(two.cache(), nullptr);
    EXPECT_NE(one.cache(), two.cache());
    first = one.cache();
  }
  // Given back, a cache is lent again, with the texts it holds.
  const AmplitudeTextCachePool::Lease again = pool.Borrow();
  const AmplitudeTextCachePool::Lease another = pool.Borrow();
  EXPECT_TRUE(again.cache() == first || another.cache() == first);
}

// 200000 32-bit samples: codes of a 12-bit converter (the cache helps),
// random ones (it turns off), codes again, with negative values throughout.
std::vector<std::int32_t> MixedSamples() {
  std::mt19937 random(9);
  std::vector<std::int32_t> samples;
  for (int i = 0; i < 200000; ++i) {
    if (i >= 70000 && i < 140000) {
      samples.push_back(static_cast<std::int32_t>(random()));
    } else {
      const std::int64_t code = static_cast<std::int64_t>(random() % 4096) - 2048;
      samples.push_back(static_cast<std::int32_t>(code * (1 << 20)));
    }
  }
  return samples;
}

std::vector<std::string> Lines(const std::string& text) {
  std::istringstream stream(text);
  std::vector<std::string> lines;
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

TEST(AmplitudeTextCache, LongTablesOfBothWritersPrintEachAmplitudeExactly) {
  const std::vector<std::int32_t> samples = MixedSamples();
  WaveFileBuilder wave = WaveFileBuilder::WorkedExample();
  wave.sampleBits(32);
  for (const std::int32_t sample : samples) wave.add32(sample);
  WaveHeader header;
  std::memcpy(header.bytes, wave.bytes().data(), kHeaderSize);
  const double step = ComputeDerivedQuantities(header).amplitudeStep;

  ScratchDir dir;
  WriteWholeFile(dir.file("in.wfm"), wave.str());
  ConversionOptions options;
  options.clock = &FixedClock;
  ASSERT_TRUE(
      ConvertWaveFileDetailed(dir.file("in.wfm").c_str(), dir.file("table.csv").c_str(), options)
          .ok());
  const WaveRecord record = MakeWaveRecord(header, wave.bytes().data() + kHeaderSize,
                                           static_cast<std::int64_t>(samples.size() * 4));
  ASSERT_TRUE(WritePlainCsvRecord(record, dir.file("plain.csv").c_str(), 0, {}).ok());

  const std::vector<std::string> table = Lines(ReadWholeFile(dir.file("table.csv")));
  const std::vector<std::string> plain = Lines(ReadWholeFile(dir.file("plain.csv")));
  ASSERT_EQ(table.size(), samples.size() + 1);  // the title row first
  ASSERT_EQ(plain.size(), samples.size() + 1);  // the header row first
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double amplitude = AmplitudeOf32(samples[i], step);
    // Legacy rows end in ",<amplitude>,".
    const std::string& row = table[i + 1];
    const std::size_t end = row.size() - 1;
    const std::size_t start = row.rfind(',', end - 1) + 1;
    char exponential[kMaxExponentialLength];
    ASSERT_EQ(row.substr(start, end - start),
              std::string(exponential, FormatExponentialExact(amplitude, exponential)))
        << "table row " << i << ", sample " << samples[i];
    // Plain rows end in ",<shortest float text>".
    char shortest[32];
    char* shortestEnd =
        std::to_chars(shortest, shortest + sizeof shortest, static_cast<float>(amplitude)).ptr;
    ASSERT_EQ(plain[i + 1].substr(plain[i + 1].rfind(',') + 1), std::string(shortest, shortestEnd))
        << "plain row " << i << ", sample " << samples[i];
  }
}

}  // namespace
}  // namespace korvane
