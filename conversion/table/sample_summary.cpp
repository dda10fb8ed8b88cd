#include "conversion/table/sample_summary.h"

#include <cstring>
#include <limits>

namespace korvane {

namespace {

bool IsCurrent(const DerivedQuantities& quantities) {
  return std::strcmp(quantities.unit, "A") == 0;
}

}  // namespace

float AmplitudeAt(const SampleView& samples, std::int64_t i, double amplitudeStep) {
  // AmplitudeOf16/32 end in a float widened to double: narrowing is exact.
  if (samples.width == 4) {
    return static_cast<float>(AmplitudeOf32(Sample32At(samples.bytes, i), amplitudeStep));
  }
  return static_cast<float>(AmplitudeOf16(Sample16At(samples.bytes, i), amplitudeStep));
}

BucketPlan PlanBuckets(std::int64_t count, std::int64_t maxRows) {
  BucketPlan plan;
  if (count <= 0) return plan;
  plan.samplesPerBucket = count <= maxRows ? 1 : (count + maxRows - 1) / maxRows;
  plan.bucketCount = (count + plan.samplesPerBucket - 1) / plan.samplesPerBucket;
  return plan;
}

BucketSummariser::BucketSummariser(const WaveRecord& record, const BucketPlan& plan)
    : timeStep_(record.quantities.timeStep),
      firstIndex_(record.window.first),
      amplitudeStep_(record.quantities.amplitudeStep),
      plan_(plan) {}

void BucketSummariser::Take(float value) {
  if (taken_ == 0) {
    ++bucket_;
    // From the empty range, which a NaN never enters (no comparison takes
    // it): a bucket that opens with a NaN (0 x an infinite step) must not
    // hide the peaks after it, as fmin and fmax leave NaN out.
    minimum_ = std::numeric_limits<float>::infinity();
    maximum_ = -std::numeric_limits<float>::infinity();
    sum_ = value;
  } else {
    sum_ += value;
  }
  if (value < minimum_) minimum_ = value;
  if (value > maximum_) maximum_ = value;
  ++taken_;
}

BucketSummary BucketSummariser::Close() {
  BucketSummary summary;
  const std::int64_t first = (bucket_ - 1) * plan_.samplesPerBucket;
  summary.firstTime = static_cast<double>(firstIndex_ + first) * timeStep_;
  if (minimum_ > maximum_) {
    // Every sample was NaN, and so is their sum: the bucket's NaN.
    minimum_ = maximum_ = static_cast<float>(sum_);
  }
  summary.minimum = minimum_;
  summary.maximum = maximum_;
  summary.mean = sum_ / static_cast<double>(taken_);
  // Rounding can put the mean of equal values a hair outside them.
  if (summary.mean < minimum_) summary.mean = minimum_;
  if (summary.mean > maximum_) summary.mean = maximum_;
  taken_ = 0;
  return summary;
}

bool BucketSummariser::Finish(std::int64_t* index, BucketSummary* summary) {
  if (taken_ == 0) return false;
  *index = bucket_ - 1;
  *summary = Close();
  return true;
}

BucketSummary SummariseBucket(const WaveRecord& record, const BucketPlan& plan,
                              std::int64_t index) {
  const std::int64_t first = index * plan.samplesPerBucket;
  std::int64_t end = first + plan.samplesPerBucket;
  if (end > record.samples.count) end = record.samples.count;
  BucketSummariser summariser(record, plan);
  SampleView bucket = record.samples;
  bucket.bytes = record.samples.bytes + first * record.samples.width;
  bucket.count = end - first;
  BucketSummary summary;
  std::int64_t unused = 0;
  summariser.Add(bucket, [&](std::int64_t, const BucketSummary& done) { summary = done; });
  summariser.Finish(&unused, &summary);
  summary.firstTime = SampleTime(record, first);
  return summary;
}

const char* AmplitudeColumnName(const DerivedQuantities& quantities) {
  return IsCurrent(quantities) ? "current_A" : "voltage_V";
}

const char* AmplitudeQuantityName(const DerivedQuantities& quantities) {
  return IsCurrent(quantities) ? "Current" : "Voltage";
}

}  // namespace korvane
