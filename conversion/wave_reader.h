// The one loader of waveform files: the 200-byte header and up to
// kSampleCapacity bytes of samples after it, with the failures a conversion
// reports. The conversion, --info and --plot all read through it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "conversion/conversion_result.h"
#include "conversion/wave_record.h"

namespace korvane {

// The most sample bytes one conversion reads (256 MiB).
inline constexpr std::size_t kSampleCapacity = 0x10000000;

// Reads the file at path (opened for reading only, without locking it): its
// header, and its samples into samples (kSampleCapacity bytes), which record
// then views. The status is kOk, kInputOpenFailed, kInputReadFailed or
// kInputTooShort; inputBytes is the file's size (-1 when the system cannot
// tell), sampleBytesRead the sample bytes loaded and samplesTruncated whether
// the file holds more than kSampleCapacity of them. A header with no sample
// after it is loaded without complaint: whether that is a failure is the
// caller's to say.
ConversionResult LoadWave(const char* path, unsigned char* samples, WaveRecord* record);

// The same reading and failures without loading the samples:
// sampleBytesRead and samplesTruncated tell what LoadWave would load, and the
// size of a stream the system cannot measure (a pipe) is counted.
ConversionResult LoadWaveHeader(const char* path, WaveRecord* record);

}  // namespace korvane

// The documented reader entry: the number of sample bytes read (0 to
// kSampleCapacity), or -1 when the file cannot be opened or read, or holds
// fewer bytes than the header. header receives kHeaderSize bytes.
int ReadWaveFile(const char* path, unsigned char* samples, unsigned char* header);
