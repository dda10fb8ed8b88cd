#include "export/wav_file_writer.h"

#include <fcntl.h>
#include <sndfile.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "conversion/table_output.h"
#include "export/converted_blocks.h"
#include "export/library_file_name.h"
#include "export/named_file.h"
#include "export/record_settings.h"
#include "export/sample_rate.h"
#include "export/sample_values.h"

namespace korvane {

namespace {

// Samples per write: 256 KiB of floats, eight such blocks (2 MiB) between
// the converting thread and the writing one.
constexpr std::int64_t kSamplesPerBlock = 1 << 16;
constexpr std::size_t kBlocksInFlight = 8;
constexpr std::int64_t kBytesPerSample = 4;
// The header's fields are 32 bits: the sample rate, and the byte rate (the
// rate x 4 bytes) beside it; libsndfile takes the rate as an int.
constexpr std::int64_t kMostHertz = 0xFFFFFFFFll / kBytesPerSample;
// A RIFF file's sizes are 32 bits; past them the data go into RF64. What
// libsndfile puts before the data besides the strings is a few hundred bytes.
constexpr std::int64_t kMostRiffBytes = 0xFFFFFFFFll;
constexpr std::int64_t kHeaderAllowance = 4096;

struct SoundFileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};
using SoundFile = std::unique_ptr<SNDFILE, SoundFileCloser>;

int SystemErrorAfterFailure() { return errno != 0 ? errno : EIO; }

// Whether the finished file at path opens as a WAV of frames frames with
// comment in its INFO chunk.
bool ReadsBack(const std::string& path, std::int64_t frames, const std::string& comment) {
  SF_INFO format{};
#ifdef _WIN32
  const SoundFile file(sf_wchar_open(LibraryWideName(path).c_str(), SFM_READ, &format));
#else
  const SoundFile file(sf_open(path.c_str(), SFM_READ, &format));
#endif
  if (!file || format.frames != frames) return false;
  const char* stored = sf_get_string(file.get(), SF_STR_COMMENT);
  return stored != nullptr && comment == stored;
}

}  // namespace

bool WavNeedsRf64(std::int64_t sampleCount, std::int64_t stringBytes) {
  return sampleCount * kBytesPerSample + stringBytes + kHeaderAllowance > kMostRiffBytes;
}

ConversionResult WriteWavFile(const WaveRecord& record, const char* outputPath,
                              const ExportRequest& request, const ConversionOptions& options) {
  ConversionResult result;
  const SampleRate rate = SampleRateOf(record.quantities.timeStep);
  if (!rate.valid || rate.hertz > kMostHertz) {
    result.status = ConversionStatus::kNoSampleRate;
    return result;
  }
  int error = 0;
  std::unique_ptr<NewFileOutput> output = OpenNewFileOutput(outputPath, request.replace, &error);
  if (!output) {
    result.status = ConversionStatus::kOutputOpenFailed;
    result.systemError = error;
    return result;
  }
  const std::string target = NameToWrite(*output, outputPath);

  const LocalDateTime now = ConversionTime(options);
  RecordSettingsRequest settingsRequest;
  settingsRequest.fileName = request.fileName;
  settingsRequest.samplesTruncated = request.samplesTruncated;
  settingsRequest.now = now;
  std::vector<RecordSetting> settings = DescribeRecordSettings(record, settingsRequest);
  RecordSetting hertz;
  hertz.name = "Sample Rate";
  hertz.type = SettingType::kNumber;
  hertz.number = static_cast<double>(rate.hertz);
  hertz.text = std::to_string(rate.hertz);
  hertz.unit = "Hz";
  settings.push_back(hertz);
  RecordSetting rounded;
  rounded.name = "Sample Rate Rounded";
  rounded.type = SettingType::kFlag;
  rounded.flag = rate.rounded;
  rounded.text = rate.rounded ? "yes" : "no";
  settings.push_back(rounded);
  // The settings go into the INFO chunk: the comment holds their JSON, the
  // title the input's name, the software this converter (libsndfile adds its
  // own name and version to it).
  const std::string comment = RecordSettingsJson(settings);
  const std::string software = std::string("korvane-convert ") + KORVANE_VERSION;
  const std::string& title = request.fileName;

  SF_INFO format{};
  format.samplerate = static_cast<int>(rate.hertz);
  format.channels = 1;
  const std::int64_t stringBytes =
      static_cast<std::int64_t>(comment.size() + software.size() + title.size());
  format.format =
      (WavNeedsRf64(record.samples.count, stringBytes) ? SF_FORMAT_RF64 : SF_FORMAT_WAV) |
      SF_FORMAT_FLOAT;
  // Opened by us without O_TRUNC (sf_open truncates): ext4 writes back a
  // file that was truncated at its open when it is closed, its guard for
  // programs that replace a file in place, which would make the close wait
  // for the whole file. The temporary file is new and empty anyway.
  // On Windows no write-back waits at the close: libsndfile opens the name.
  errno = 0;
#ifdef _WIN32
  SoundFile file(sf_wchar_open(LibraryWideName(target).c_str(), SFM_WRITE, &format));
#else
  const int descriptor = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
  // libsndfile owns the descriptor from here, and closes it on a failed open too.
  SoundFile file(descriptor >= 0 ? sf_open_fd(descriptor, SFM_WRITE, &format, SF_TRUE) : nullptr);
#endif
  const auto fail = [&](ConversionStatus status, int systemError) {
    file.reset();
    output->Discard();
    result.status = status;
    result.systemError = systemError;
    return result;
  };
  if (!file) return fail(ConversionStatus::kOutputWriteFailed, SystemErrorAfterFailure());
  // The PEAK chunk carries the time it was written: without it the same
  // input gives the same file.
  sf_command(file.get(), SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  // Set before the samples, the strings go into an INFO chunk ahead of
  // them, where readers that stop at the data find them too.
  if (sf_set_string(file.get(), SF_STR_COMMENT, comment.c_str()) != 0 ||
      sf_set_string(file.get(), SF_STR_SOFTWARE, software.c_str()) != 0 ||
      (!title.empty() && sf_set_string(file.get(), SF_STR_TITLE, title.c_str()) != 0)) {
    return fail(ConversionStatus::kOutputWriteFailed, EINVAL);
  }

  const std::int64_t count = record.samples.count;
  // Converted on a thread of their own while libsndfile writes the blocks
  // before them (it writes host floats as they are, one write per call).
  ConvertedBlocks blocks(
      record, kSamplesPerBlock, static_cast<std::size_t>(kSamplesPerBlock * kBytesPerSample),
      kBlocksInFlight,
      [&record](std::int64_t, const SampleView& block, unsigned char* out) {
        FillSampleAmplitudes(record, block, reinterpret_cast<float*>(out));
      },
      options.cancel);
  ConvertedBlocks::Block block;
  while (blocks.Next(&block)) {
    errno = 0;
    if (sf_write_float(file.get(), reinterpret_cast<const float*>(block.bytes), block.count) !=
        block.count) {
      return fail(ConversionStatus::kOutputWriteFailed, SystemErrorAfterFailure());
    }
    request.progress->store(static_cast<int>(10 + 85 * (block.first + block.count) / count),
                            std::memory_order_relaxed);
  }
  const ConversionResult& visited = blocks.walked();
  if (!visited.ok()) return fail(visited.status, visited.systemError);

  // The close writes the header's final sizes but reports only the close
  // itself: a failure there shows when the file is read back (a device
  // written directly cannot be).
  errno = 0;
  if (sf_close(file.release()) != 0 ||
      (!output->temporaryPath().empty() &&
       !ReadsBack(target, visited.sampleBytesRead / record.samples.width, comment))) {
    return fail(ConversionStatus::kOutputWriteFailed, SystemErrorAfterFailure());
  }
  const ConversionStatus finished =
      FinishNamedFile(*output, target, options, request.progress, &result.bytesWritten, &error);
  if (finished != ConversionStatus::kOk) return fail(finished, error);
  result.sampleBytesRead = visited.sampleBytesRead;
  result.rowsWritten = visited.sampleBytesRead / record.samples.width;
  return result;
}

}  // namespace korvane
