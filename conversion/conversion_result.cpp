/*
 * Words a status as a short phrase for messages. It holds neither the file name nor the system
 * error, which the caller has to add. The phrases are string literals, valid for the whole run and
 * not to be freed.
 */
#include "conversion/conversion_result.h"

namespace korvane {

const char* DescribeStatus(ConversionStatus status) {
  switch (status) {
    case ConversionStatus::kOk: return "converted";
    case ConversionStatus::kInputOpenFailed: return "cannot open";
    case ConversionStatus::kInputReadFailed: return "cannot read";
    case ConversionStatus::kInputTooShort: return "shorter than the 200-byte header";
    case ConversionStatus::kNoSamples: return "no samples after the header";
    case ConversionStatus::kBufferUnavailable: return "not enough memory for the 256 MiB sample buffer";
    case ConversionStatus::kOutputOpenFailed: return "cannot open the output";
    case ConversionStatus::kOutputWriteFailed: return "cannot write the output";
    case ConversionStatus::kCancelled: return "interrupted";
  }
  return "unknown failure";
}

}  // namespace korvane
