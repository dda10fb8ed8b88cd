/*
 * Turns stored samples into amplitudes and condenses runs of them into summaries. PlanBuckets
 * fixes the bucket size, and SummariseBucket takes that plan with an index to find its samples, so
 * both must be given the same sample count.
 */
#include "conversion/sample_summary.h"

#include <cstring>

namespace korvane {

namespace {

// Any unit other than exactly "A" is named as voltage.
bool IsCurrent(const DerivedQuantities& quantities) {
  return std::strcmp(quantities.unit, "A") == 0;
}

}  // namespace

float SampleAmplitude(const WaveRecord& record, std::int64_t i) {
  const double step = record.quantities.amplitudeStep;
  // AmplitudeOf16/32 end in a float widened to double: narrowing is exact.
  if (record.samples.width == 4) {
    return static_cast<float>(AmplitudeOf32(Sample32At(record.samples.bytes, i), step));
  }
  return static_cast<float>(AmplitudeOf16(Sample16At(record.samples.bytes, i), step));
}

BucketPlan PlanBuckets(std::int64_t count, std::int64_t maxRows) {
  BucketPlan plan;
  if (count <= 0) return plan;
  // Both divisions round up: 10 samples in at most 4 rows give buckets of 3, hence 4 buckets, the
  // last with one sample.
  plan.samplesPerBucket = count <= maxRows ? 1 : (count + maxRows - 1) / maxRows;
  plan.bucketCount = (count + plan.samplesPerBucket - 1) / plan.samplesPerBucket;
  return plan;
}

// index must lie below plan.bucketCount, because the bucket's first sample is read without a
// check.
BucketSummary SummariseBucket(const WaveRecord& record, const BucketPlan& plan,
                              std::int64_t index) {
  const std::int64_t first = index * plan.samplesPerBucket;
  std::int64_t end = first + plan.samplesPerBucket;
  if (end > record.samples.count) end = record.samples.count;
  BucketSummary summary;
  summary.firstTime = SampleTime(record, first);
  // Starting from the first sample spares an artificial starting value and keeps a one-sample
  // bucket correct.
  float minimum = SampleAmplitude(record, first);
  float maximum = minimum;
  double sum = minimum;
  for (std::int64_t i = first + 1; i < end; ++i) {
    const float value = SampleAmplitude(record, i);
    if (value < minimum) minimum = value;
    if (value > maximum) maximum = value;
    sum += value;
  }
  summary.minimum = minimum;
  summary.maximum = maximum;
  summary.mean = sum / static_cast<double>(end - first);
  // Rounding can put the mean of equal values a hair outside them.
  if (summary.mean < minimum) summary.mean = minimum;
  if (summary.mean > maximum) summary.mean = maximum;
  return summary;
}

const char* AmplitudeColumnName(const DerivedQuantities& quantities) {
  return IsCurrent(quantities) ? "current_A" : "voltage_V";
}

const char* AmplitudeQuantityName(const DerivedQuantities& quantities) {
  return IsCurrent(quantities) ? "Current" : "Voltage";
}

}  // namespace korvane
