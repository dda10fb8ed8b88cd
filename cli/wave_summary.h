// A waveform file's header and how many sample bytes follow it, read without
// loading the samples: enough for --info and for the progress bar's totals.
#pragma once

#include <cstdint>
#include <string>

#include "conversion/conversion_result.h"
#include "conversion/wave_header.h"

namespace korvane::cli {

struct WaveSummary {
  // kOk, or kInputOpenFailed / kInputReadFailed / kInputTooShort with
  // systemError and inputBytes set, as the conversion would report them.
  ConversionResult problem;
  WaveHeader header{};
  std::int64_t fileBytes = 0;
  std::int64_t sampleAreaBytes = 0;  // every byte after the header

  // Sample bytes one conversion uses, and the whole samples among them.
  std::int64_t usedSampleBytes() const;
  std::int64_t usedSamples() const;
  bool truncated() const;
};

WaveSummary ReadWaveSummary(const std::string& path);

}  // namespace korvane::cli
