// The one reader of waveform files: the 200-byte header and the samples
// after it (at most kSampleCapacity bytes of them unless asked for more),
// with the failures a conversion reports. The conversion, --info and --plot
// all read through it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "conversion/input/wave_record.h"
#include "conversion/job/conversion_options.h"
#include "conversion/job/conversion_result.h"
#include "conversion/job/wave_input.h"

namespace korvane {

// Opens the file at path (through open; the real file when null) and reads
// its header; record then reads its samples from the open file as they are
// needed (record.source), at most sampleByteLimit bytes of them. The status
// is kOk, kInputOpenFailed, kInputReadFailed or kInputTooShort; inputBytes is
// the file's size (-1 when the system cannot tell), sampleBytesRead the
// sample bytes there are to read and samplesTruncated whether the file holds
// more than the limit. A stream of unknown size (a pipe) is handled as
// `streams` says: read as it comes, sampleBytesRead is the limit (or 0 when
// no byte follows the header); counted first, it is a file of known size
// from then on, unless it went on past the limit: then inputBytes is -1,
// as nobody knows how far it goes. A header with no sample after it is
// opened without complaint: whether that is a failure is the caller's to
// say. Counting a stream first ends as kCancelled once cancel (when given)
// is set, and as kStreamCopyFailed when its temporary copy cannot be written.
ConversionResult OpenWave(const char* path, std::int64_t sampleByteLimit,
                          OpenWaveInputFunction open, WaveRecord* record,
                          StreamHandling streams = StreamHandling::kReadAsItComes,
                          const std::atomic<bool>* cancel = nullptr);

// Reads the file at path whole: its header, and up to kSampleCapacity bytes
// of samples into samples (kSampleCapacity bytes), which record then views.
// Statuses as OpenWave's.
ConversionResult LoadWave(const char* path, unsigned char* samples, WaveRecord* record);

// The same reading and failures without the samples: sampleBytesRead and
// samplesTruncated tell what a conversion with this limit would read, and
// the size of a stream the system cannot measure (a pipe) is counted, as
// far as a conversion would read it: one that goes on past the limit has
// inputBytes -1. Without a limit an endless stream is counted until cancel
// (when given) is set, kCancelled. open as OpenWave's.
ConversionResult LoadWaveHeader(const char* path, WaveRecord* record,
                                std::int64_t sampleByteLimit = kDefaultSampleByteLimit,
                                OpenWaveInputFunction open = nullptr,
                                const std::atomic<bool>* cancel = nullptr);

}  // namespace korvane

// The documented reader entry: the number of sample bytes read (0 to
// kSampleCapacity), or -1 when the file cannot be opened or read, or holds
// fewer bytes than the header. header receives kHeaderSize bytes.
int ReadWaveFile(const char* path, unsigned char* samples, unsigned char* header);
