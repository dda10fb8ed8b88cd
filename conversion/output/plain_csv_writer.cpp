/*
 * Turns a record's samples into CSV text, one row per sample or, above a row limit, one row per
 * bucket of consecutive samples. The constructor settles the mode, the header and how amplitudes
 * become text; WriteRecord then asks for the layout and has FormatBlock fill each block. A
 * per-sample block depends only on its index and samples, so several threads can format at once.
 * Summaries run through one shared summariser and need their blocks in order.
 */
#include "conversion/output/plain_csv_writer.h"

#include <charconv>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "conversion/number_text/amplitude_text_cache.h"
#include "conversion/number_text/sample_time_text.h"
#include "conversion/output/record_writer.h"
#include "conversion/table/sample_summary.h"

namespace korvane {

namespace {

// Counted in samples, also for summaries, where a block yields a row only for each bucket that
// closes in it.
constexpr std::int64_t kRowsPerBlock = 32768;
// The longest shortest text of a double ("-2.2250738585072014e-308") and of
// a float ("-1.17549435e-38"), with room to spare.
constexpr std::size_t kMaxDoubleLength = 25;
constexpr std::size_t kMaxFloatLength = 16;
constexpr std::size_t kMaxHeaderLength = 96;

// to_chars without a format gives the shortest text that reads back to the same value, and adds no
// terminating null. The limit is above the longest such text, so only the end pointer matters.
char* AppendDouble(double value, char* out) {
  return std::to_chars(out, out + kMaxDoubleLength, value).ptr;
}

char* AppendFloat(float value, char* out) {
  return std::to_chars(out, out + kMaxFloatLength, value).ptr;
}

// A remembered amplitude text is copied as a whole slot into the
// amplitude's room in the row.
static_assert(AmplitudeTextCache::kCopyLength <= kMaxFloatLength &&
                  Amplitude16Texts::kCopyLength <= kMaxFloatLength,
              "a slot copy overruns its row");

class PlainCsvFormat final : public RecordFormat {
 public:
  // Samples of 4 bytes use the cache pool and samples of 2 bytes the prebuilt texts, both only
  // from kAmplitudeCacheThreshold samples on; otherwise each amplitude is formatted afresh. The
  // pool is left off for summaries, which print no single samples.
  PlainCsvFormat(const WaveRecord& record, std::int64_t maxRows)
      : record_(record),
        times_(record.quantities.timeStep),
        amplitudeCaches_(record.samples.width == 4 &&
                         record.samples.count >= kAmplitudeCacheThreshold &&
                         !(maxRows > 0 && record.samples.count > maxRows)) {
    if (record.samples.width == 2 && record.samples.count >= kAmplitudeCacheThreshold) {
      amplitudeTexts_.Build(record.quantities.amplitudeStep, [](double amplitude, char* out) {
        return AppendFloat(static_cast<float>(amplitude), out);
      });
    }
    summarised_ = maxRows > 0 && record.samples.count > maxRows;
    // A row limit equal to the sample count does not summarise. The plain plan has buckets of one
    // sample, so RowsOf needs no case of its own.
    plan_ = summarised_ ? PlanBuckets(record.samples.count, maxRows)
                        : BucketPlan{1, record.samples.count};
    if (summarised_) summariser_ = std::make_unique<BucketSummariser>(record, plan_);
    const std::string column = AmplitudeColumnName(record.quantities);
    header_ = "time_s," + column;
    if (summarised_) header_ += "_min," + column + "_max," + column + "_mean";
    header_ += "\n";
  }

  BlockLayout layout() const override {
    BlockLayout layout;
    layout.sampleCount = record_.samples.count;
    layout.samplesPerBlock = kRowsPerBlock;
    // With buckets of 1000 samples, a full block can inherit 999 and close (999 + 32768) / 1000 =
    // 33 buckets; the unfinished one at the end of the table makes 34, which is 32768 / 1000 + 2.
    const std::int64_t samples =
        layout.sampleCount < kRowsPerBlock ? layout.sampleCount : kRowsPerBlock;
    // A block of summaries closes the buckets that end in it, and the one
    // it ends in when it is the last.
    const std::int64_t rows = summarised_ ? samples / plan_.samplesPerBucket + 2 : samples;
    // The 4 is three commas and the newline, the 2 one comma and the newline.
    const std::size_t rowLength = summarised_ ? 2 * kMaxDoubleLength + 2 * kMaxFloatLength + 4
                                              : kMaxDoubleLength + kMaxFloatLength + 2;
    // Room for the header is in every block's capacity, although only block 0 writes it, because
    // all buffers have one size.
    layout.blockCapacity = kMaxHeaderLength + static_cast<std::size_t>(rows) * rowLength;
    // Summaries carry a bucket over from one block to the next.
    layout.inOrder = summarised_;
    return layout;
  }

  char* FormatBlock(std::int64_t index, const SampleView& samples, char* out) const override {
    if (index == 0) {
      std::memcpy(out, header_.data(), header_.size());
      out += header_.size();
    }
    // Borrowed for the whole block, so threads formatting other blocks do not share it. cache()
    // may be null, which AppendAmplitude handles.
    const AmplitudeTextCachePool::Lease lease = amplitudeCaches_.Borrow();
    const std::int64_t first = index * kRowsPerBlock;
    if (!summarised_) {
      for (std::int64_t i = 0; i < samples.count; ++i) {
        out = times_.Append(WholeRecordIndex(record_, first + i), out);
        *out++ = ',';
        out = AppendAmplitude(samples, i, lease.cache(), out);
        *out++ = '\n';
      }
      return out;
    }
    // Captures out by reference: the rows written during Add and the one after Finish continue at
    // the same position.
    const auto appendSummary = [&out](std::int64_t, const BucketSummary& summary) {
      out = AppendDouble(summary.firstTime, out);
      *out++ = ',';
      out = AppendFloat(summary.minimum, out);
      *out++ = ',';
      out = AppendFloat(summary.maximum, out);
      *out++ = ',';
      out = AppendDouble(summary.mean, out);
      *out++ = '\n';
    };
    // Changes the summariser although this method is const; only layout().inOrder keeps two blocks
    // from doing so at once.
    summariser_->Add(samples, appendSummary);
    // A short block is the last even when the input ended early. A full one is recognised by its
    // end: of 65536 samples, block 1 starts at 32768 and reaches 65536. Finishing any sooner would
    // split a bucket that runs into the next block.
    std::int64_t bucket = 0;
    BucketSummary rest;
    const bool lastBlock =
        samples.count < kRowsPerBlock || first + samples.count >= record_.samples.count;
    if (lastBlock && summariser_->Finish(&bucket, &rest)) appendSummary(bucket, rest);
    return out;
  }

  // Rounds up, since a partly filled last bucket still gets a row: 2500 samples in buckets of 1000
  // give 3499 / 1000 = 3 rows, and no samples give 0.
  std::int64_t RowsOf(std::int64_t samples) const override {
    return (samples + plan_.samplesPerBucket - 1) / plan_.samplesPerBucket;
  }

 private:
  // The order of the tests matters: a cache exists only for 4-byte samples, so Sample32At fits
  // there, and the prebuilt texts are filled only for 2-byte ones.
  char* AppendAmplitude(const SampleView& samples, std::int64_t i, AmplitudeTextCache* cache,
                        char* out) const {
    if (cache != nullptr) {
      const double step = record_.quantities.amplitudeStep;
      const auto format = [step](std::int32_t sample, char* at) {
        return AppendFloat(static_cast<float>(AmplitudeOf32(sample, step)), at);
      };
      return cache->Append(Sample32At(samples.bytes, i), out, format);
    }
    if (amplitudeTexts_.empty()) {
      return AppendFloat(AmplitudeAt(samples, i, record_.quantities.amplitudeStep), out);
    }
    return amplitudeTexts_.Append(Sample16At(samples.bytes, i), out);
  }

  // Held by reference: the record must outlive the format.
  const WaveRecord& record_;
  SampleTimeText times_;
  Amplitude16Texts amplitudeTexts_;
  AmplitudeTextCachePool amplitudeCaches_;
  bool summarised_ = false;
  BucketPlan plan_;
  // Blocks of summaries come one at a time, in order (layout().inOrder).
  std::unique_ptr<BucketSummariser> summariser_;
  std::string header_;
};

}  // namespace

ConversionResult WritePlainCsvRecord(const WaveRecord& record, const char* outputPath,
                                     std::int64_t maxRows, const ConversionOptions& options) {
  const PlainCsvFormat format(record, maxRows);
  return WriteRecord(record, format, outputPath, options);
}

}  // namespace korvane
