#include "export/sigrok_session_writer.h"

#include <string>

#include "export/amplitude_stream.h"
#include "export/conversion_time.h"
#include "export/record_settings.h"
#include "export/sample_rate.h"
#include "export/stored_zip_archive.h"

namespace korvane {

namespace {

// Samples per analog chunk: 4 MiB of floats, the payload sigrok's session
// reader hands on at a time.
constexpr std::int64_t kChunkSamples = 1 << 20;

// The rate as sigrok words it when that is exact ("500 MHz"), else in hertz.
std::string SampleRateText(std::int64_t hertz) {
  struct Prefix {
    std::int64_t factor;
    const char* unit;
  };
  for (const Prefix prefix :
       {Prefix{1000000000, " GHz"}, Prefix{1000000, " MHz"}, Prefix{1000, " kHz"}}) {
    if (hertz % prefix.factor == 0) return std::to_string(hertz / prefix.factor) + prefix.unit;
  }
  return std::to_string(hertz) + " Hz";
}

// The session's description: one device with one analog channel and no
// logic channels. sigrok reads "capturefile", "total probes" and "unitsize"
// as the layout of logic data, so a purely analog session has none of them;
// its samples are read from analog-1-1-1, analog-1-1-2, ... in order.
std::string Metadata(const WaveRecord& record, const SampleRate& rate) {
  const std::string channel =
      record.quantities.sourceName[0] != '\0' ? record.quantities.sourceName : "Signal";
  std::string text =
      // The libsigrok release whose session reader this layout was checked with.
      "[global]\n"
      "sigrok version=0.5.2\n"
      "\n"
      "[device 1]\n";
  if (rate.rounded) {
    text += "# samplerate rounded to whole hertz from 1 / time step (see settings.json)\n";
  }
  text += "samplerate=" + SampleRateText(rate.hertz) +
          "\n"
          "total analog=1\n"
          "analog1=" +
          channel + "\n";
  return text;
}

}  // namespace

ConversionResult WriteSigrokSession(const WaveRecord& record, const char* outputPath,
                                    const ConversionOptions& options) {
  const double timeStep = record.quantities.timeStep;
  const SampleRate rate = SampleRateOf(timeStep);
  if (!rate.valid) {
    ConversionResult refused;
    refused.status = ConversionStatus::kNoSampleRate;
    return refused;
  }
  const LocalDateTime now = ConversionTime(options);
  std::vector<RecordSetting> settings = DescribeRecordSettings(
      record, RecordSettingsRequest{options.inputName, options.samplesTruncated, now});
  AppendSampleRateSettings(timeStep, rate, &settings);
  const std::string settingsJson = RecordSettingsJson(settings);
  const std::string metadata = Metadata(record, rate);
  const std::int64_t count = record.samples.count;
  const std::uint64_t total =
      1 + metadata.size() + settingsJson.size() + 4 * static_cast<std::uint64_t>(count);

  AmplitudeStream amplitudes(record, options.cancel);
  ConversionResult result =
      WriteNewZipFile(outputPath, options, total, [&](StoredZipArchive& archive) {
        // Made and checksummed a few kilobytes at a time in the first-level
        // cache, beside the samples they are made of.
        archive.StageEntryBytes();
        bool added = archive.AddText("version", "2") && archive.AddText("metadata", metadata) &&
                     archive.AddText("settings.json", settingsJson);
        std::int64_t chunk = 1;
        for (std::int64_t first = 0; added && first < count; first += kChunkSamples, ++chunk) {
          const std::int64_t samples = std::min(kChunkSamples, count - first);
          added = archive.AddEntry("analog-1-1-" + std::to_string(chunk),
                                   std::make_unique<AmplitudeEntry>(
                                       &amplitudes, 4 * static_cast<std::uint64_t>(samples)));
        }
        return added;
      });
  if (result.ok()) result.rowsWritten = count;
  return result;
}

}  // namespace korvane
