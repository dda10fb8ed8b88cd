// The values the plain table and the workbook are built from: each sample's
// time and amplitude as the legacy table has them before it rounds them, and
// summaries of equal buckets of consecutive samples (first time, minimum,
// maximum, mean), so a table of at most N rows still shows every peak.
#pragma once

#include <cstdint>

#include "conversion/input/wave_record.h"

namespace korvane {

// The time of sample i: its index in the whole record x time step, in
// double, as the legacy table computes it before printing seven digits.
inline double SampleTime(const WaveRecord& record, std::int64_t i) {
  return static_cast<double>(WholeRecordIndex(record, i)) * record.quantities.timeStep;
}

// The amplitude of sample i of samples: the float the legacy table prints.
float AmplitudeAt(const SampleView& samples, std::int64_t i, double amplitudeStep);

// The amplitude of sample i of a record held in memory.
inline float SampleAmplitude(const WaveRecord& record, std::int64_t i) {
  return AmplitudeAt(record.samples, i, record.quantities.amplitudeStep);
}

// Consecutive samples cut into buckets of equal size; the last may be shorter.
struct BucketPlan {
  std::int64_t samplesPerBucket = 1;
  std::int64_t bucketCount = 0;
};

// The plan for count samples in at most maxRows rows (maxRows > 0): buckets of
// ceil(count / maxRows) samples, one per sample when they fit.
BucketPlan PlanBuckets(std::int64_t count, std::int64_t maxRows);

// Non-finite amplitudes (a NaN or infinite amplitude step): the minimum and
// maximum leave NaN out and are NaN only when every sample is; infinities
// take part. The mean is plain double arithmetic: NaN when the bucket holds a
// NaN or both infinities, an infinity when it holds infinities of one sign.
struct BucketSummary {
  double firstTime = 0;
  float minimum = 0;
  float maximum = 0;
  double mean = 0;  // the sum of the bucket's floats, in double, over its size
};

// Summarises the buckets of plan over samples that arrive in order, block
// by block, without holding more than one bucket's running figures.
class BucketSummariser {
 public:
  BucketSummariser(const WaveRecord& record, const BucketPlan& plan);

  // Takes the next samples; calls done(index, summary) for each bucket they
  // complete.
  template <typename Done>
  void Add(const SampleView& samples, Done&& done) {
    for (std::int64_t i = 0; i < samples.count; ++i) {
      Take(AmplitudeAt(samples, i, amplitudeStep_));
      if (taken_ == plan_.samplesPerBucket) done(bucket_ - 1, Close());
    }
  }
  // The bucket begun but not completed when the samples end; false when none.
  bool Finish(std::int64_t* index, BucketSummary* summary);

 private:
  void Take(float value);
  BucketSummary Close();

  double timeStep_;
  std::int64_t firstIndex_;  // the whole record's index of the first sample
  double amplitudeStep_;
  BucketPlan plan_;
  std::int64_t bucket_ = 0;  // the bucket being filled, counting from 1
  std::int64_t taken_ = 0;   // its samples so far
  float minimum_ = 0;
  float maximum_ = 0;
  double sum_ = 0;
};

// The summary of bucket `index` of plan over the samples of a record held
// in memory.
BucketSummary SummariseBucket(const WaveRecord& record, const BucketPlan& plan, std::int64_t index);

// The name of the amplitude column in data tools: "voltage_V" or "current_A".
const char* AmplitudeColumnName(const DerivedQuantities& quantities);
// The quantity in words for headings: "Voltage" or "Current".
const char* AmplitudeQuantityName(const DerivedQuantities& quantities);

}  // namespace korvane
