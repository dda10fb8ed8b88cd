// The --plot picture of one waveform file: its samples read block by block
// and reduced to the columns of the picture (min_max_decimation.h), the
// axes and titles the table's own times and amplitudes give (svg_plot.h),
// and the picture written as a new file.
#pragma once

#include <string>
#include <vector>

#include "application/min_max_decimation.h"
#include "application/sample_window.h"
#include "application/svg_plot.h"
#include "conversion/job/conversion_result.h"
#include "conversion/input/wave_record.h"

namespace korvane::application {

// Opens the input as a conversion does (the same failures), narrows it to
// the window and reduces the window's samples to the points of the
// picture; record->samples.count is then the samples drawn (fewer where the
// file shrank while it was read). A window that gives no sample fails with
// kNoSamples and *windowProblem set, record holding the whole record. "-"
// is standard input when dashIsStandardStream.
ConversionResult ReadPlotPoints(const std::string& path, std::int64_t sampleByteLimit,
                                const SampleWindow& window, WaveRecord* record,
                                std::vector<SamplePoint>* points, WindowProblem* windowProblem,
                                bool dashIsStandardStream = false);

// Times and amplitudes exactly as the table computes them; raw sample
// positions and counts when the header makes those meaningless.
PlotData PlotDataFor(const std::string& input, const WaveRecord& record,
                     const std::vector<SamplePoint>& points);

// Writes the whole picture; an earlier one is refused (EEXIST) unless
// replace, and then replaced only once complete. A failure (its errno-style code; 0 for none)
// leaves the earlier picture, or none, as it was.
int WritePicture(const std::string& path, const std::string& svg, bool replace);

}  // namespace korvane::application
