// The plain CSV table for data tools: a header row "time_s,voltage_V" (or
// "current_A"), then one row per sample with the time as a double and the
// amplitude as a float, each as the shortest text that reads back to the same
// value. With a row limit, consecutive samples are summarised in equal
// buckets: "time_s,voltage_V_min,voltage_V_max,voltage_V_mean", the bucket's
// first time, its minimum and maximum, and its mean (computed in double).
#pragma once

#include <cstdint>

#include "conversion/input/wave_record.h"
#include "conversion/job/conversion_options.h"
#include "conversion/job/conversion_result.h"

namespace korvane {

// Writes the plain table of record to outputPath through options.openOutput,
// as WriteRecord does. maxRows > 0 summarises when the samples exceed it;
// 0 keeps one row per sample.
ConversionResult WritePlainCsvRecord(const WaveRecord& record, const char* outputPath,
                                     std::int64_t maxRows, const ConversionOptions& options);

}  // namespace korvane
