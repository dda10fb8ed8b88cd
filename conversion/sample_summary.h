// The values the plain table and the workbook are built from: each sample's
// time and amplitude as the legacy table has them before it rounds them, and
// summaries of equal buckets of consecutive samples (first time, minimum,
// maximum, mean), so a table of at most N rows still shows every peak.
#pragma once

#include <cstdint>

#include "conversion/wave_record.h"

namespace korvane {

// The time of sample i: i x time step, in double, as the legacy table
// computes it before printing seven digits.
inline double SampleTime(const WaveRecord& record, std::int64_t i) {
  return static_cast<double>(i) * record.quantities.timeStep;
}

// The amplitude of sample i: the float the legacy table prints.
float SampleAmplitude(const WaveRecord& record, std::int64_t i);

// Consecutive samples cut into buckets of equal size; the last may be shorter.
struct BucketPlan {
  std::int64_t samplesPerBucket = 1;
  std::int64_t bucketCount = 0;
};

// The plan for count samples in at most maxRows rows (maxRows > 0): buckets of
// ceil(count / maxRows) samples, one per sample when they fit.
BucketPlan PlanBuckets(std::int64_t count, std::int64_t maxRows);

struct BucketSummary {
  double firstTime = 0;
  float minimum = 0;
  float maximum = 0;
  double mean = 0;  // the sum of the bucket's floats, in double, over its size
};

// The summary of bucket `index` of plan over record's samples.
BucketSummary SummariseBucket(const WaveRecord& record, const BucketPlan& plan, std::int64_t index);

// The name of the amplitude column in data tools: "voltage_V" or "current_A".
const char* AmplitudeColumnName(const DerivedQuantities& quantities);
// The quantity in words for headings: "Voltage" or "Current".
const char* AmplitudeQuantityName(const DerivedQuantities& quantities);

}  // namespace korvane
