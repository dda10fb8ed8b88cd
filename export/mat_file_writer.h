// The MATLAB/Octave MAT 7.3 file: variables time (double column), amplitude (single column) and the
// struct settings.
#pragma once

#include "conversion/job/conversion_result.h"
#include "conversion/job/conversion_options.h"
#include "conversion/input/wave_record.h"

namespace korvane {

// Writes record to outputPath (options: cancel, progress, replaceOutput,
// inputName, samplesTruncated); reports as WriteRecord does.
// In MATLAB or Octave, s = load(FILE) gives
//   s.time       N x 1 double, sample i at (i - 1) x the time step
//   s.amplitude  N x 1 single, the values the legacy table prints
//   s.settings   1 x 1 struct: each setting of DescribeRecordSettings under
//                its name made an identifier ("Record Length" ->
//                RecordLength, "Samples Truncated" -> SamplesTruncated):
//                numbers as doubles, texts as char rows, flags as logicals;
//                s.settings.units.NAME the unit of each that has one ('s',
//                'Points', 'V/grid'), and of the columns too (units.time
//                's', units.amplitude 'V' or 'A'); s.settings.text.NAME
//                each value as the table prints it ('1.000000e-06').
// A time step of zero, below zero or not finite is stored as it is.
ConversionResult WriteMatFile(const WaveRecord& record, const char* outputPath,
                              const ConversionOptions& options);

}  // namespace korvane
