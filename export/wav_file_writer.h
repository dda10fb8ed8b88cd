// The 32-bit float mono WAV at the sample rate of the time step (RF64 past 4 GiB of data), with the
// settings beside the samples.
#pragma once

#include <cstdint>

#include "conversion/job/conversion_result.h"
#include "conversion/job/conversion_options.h"
#include "conversion/input/wave_record.h"

namespace korvane {

// Writes record to outputPath (options: cancel, progress, replaceOutput,
// inputName, samplesTruncated); reports as WriteRecord does.
// The samples are 32-bit floats, one channel, at SampleRateOf the time step:
// kNoSampleRate when it gives none, or one past what the header's 32-bit
// byte rate holds (1073741823 Hz). The settings are in the INFO chunk: the
// comment (ICMT) holds RecordSettingsJson of them with "Sample Rate" and
// "Sample Rate Rounded" added, the title (INAM) the input's name, the
// software (ISFT) "korvane-convert VERSION" and libsndfile's own name.
ConversionResult WriteWavFile(const WaveRecord& record, const char* outputPath,
                              const ConversionOptions& options);

// Whether sampleCount float samples and stringBytes of INFO strings pass
// what a RIFF file's 32-bit sizes hold, so that the file must be RF64.
bool WavNeedsRf64(std::int64_t sampleCount, std::int64_t stringBytes);

}  // namespace korvane
