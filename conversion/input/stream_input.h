// Inputs whose size the system cannot tell (pipes) are read once, in order.
// Two ways to know before writing what such a stream holds: look at its
// first sample byte (is there any sample at all), or copy it whole into an
// unnamed temporary file (how many samples there are, for writers that need
// the count before their first byte).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "conversion/job/conversion_result.h"
#include "conversion/job/wave_input.h"

namespace korvane {

// The stream with its next byte already read: *empty tells whether it had
// none. Reads then start with that byte. Null and *error on a read error.
std::unique_ptr<WaveInput> LookAhead(std::unique_ptr<WaveInput> stream, bool* empty, int* error);

// Writes the `skipped` bytes already read (the header) into an unnamed
// temporary file, removed when it is closed, and after them up to
// byteLimit + 1 more bytes of the stream (all of it when there is no limit).
// Returns that file, of a known size, positioned after the skipped bytes, as
// the stream was. Null, with failure's status and systemError, when the
// stream cannot be read (kInputReadFailed), the file cannot be made or
// written (kStreamCopyFailed), or cancel (when given) was set meanwhile
// (kCancelled): without a limit an endless stream is copied until then.
std::unique_ptr<WaveInput> CopyToTemporaryFile(std::unique_ptr<WaveInput> stream,
                                               const unsigned char* skipped,
                                               std::size_t skippedSize, std::int64_t byteLimit,
                                               const std::atomic<bool>* cancel,
                                               ConversionResult* failure);

}  // namespace korvane
