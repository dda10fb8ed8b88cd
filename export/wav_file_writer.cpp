#include "export/wav_file_writer.h"

#include <sndfile.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "conversion/output/writer_output.h"
#include "export/conversion_time.h"
#include "export/converted_blocks.h"
#include "export/library_file_name.h"
#include "export/record_settings.h"
#include "export/sample_rate.h"
#include "export/sample_values.h"

namespace korvane {

namespace {

// Samples per write: 256 KiB of floats (or of 32-bit counts), eight such
// blocks (2 MiB) between the reading thread and the writing one.
constexpr std::int64_t kSamplesPerBlock = 1 << 16;
constexpr std::size_t kBlocksInFlight = 8;
constexpr std::int64_t kMostBytesPerSample = 4;
// The header's fields are 32 bits: the sample rate, and the byte rate (the
// rate x 4 bytes at most) beside it; libsndfile takes the rate as an int.
constexpr std::int64_t kMostHertz = 0xFFFFFFFFll / kMostBytesPerSample;
// A RIFF file's sizes are 32 bits; past them the data go into RF64. What
// libsndfile puts before the data besides the strings is a few hundred bytes.
constexpr std::int64_t kMostRiffBytes = 0xFFFFFFFFll;
constexpr std::int64_t kHeaderAllowance = 4096;

struct SoundFileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};
using SoundFile = std::unique_ptr<SNDFILE, SoundFileCloser>;

int SystemErrorAfterFailure() { return errno != 0 ? errno : EIO; }

// The output opened for libsndfile (mode SFM_WRITE or SFM_READ); null with
// errno set when it cannot be. On POSIX the new file, unnamed where the
// system has such files (nothing is left after a kill), is given as a copy
// of its descriptor, which libsndfile closes (on a failed open too); the
// file is not truncated at its open, as sf_open would (ext4 then writes back
// the whole file at the close, its guard for programs that replace a file in
// place). On Windows libsndfile opens the temporary file's name, given wide.
SoundFile OpenOutputSound(const WriterOutput& output, int mode, SF_INFO* format) {
  errno = 0;
#ifdef _WIN32
  return SoundFile(sf_wchar_open(LibraryWideName(output.nameToWrite()).c_str(), mode, format));
#else
  const int descriptor = ::fcntl(output.descriptor(), F_DUPFD_CLOEXEC, 0);
  if (descriptor < 0) return nullptr;
  // A copy shares the offset: reading starts at the file's start.
  if (mode == SFM_READ && ::lseek(descriptor, 0, SEEK_SET) != 0) {
    ::close(descriptor);
    return nullptr;
  }
  return SoundFile(sf_open_fd(descriptor, mode, format, SF_TRUE));
#endif
}

// Whether the output is a file that can be read back (not a device).
bool CanReadBack(const WriterOutput& output) {
#ifdef _WIN32
  return output.writesTemporaryFile();
#else
  struct stat status {};
  return ::fstat(output.descriptor(), &status) == 0 && S_ISREG(status.st_mode);
#endif
}

// Whether the finished output opens as a WAV of frames frames with comment
// in its INFO chunk.
bool ReadsBack(const WriterOutput& output, std::int64_t frames, const std::string& comment) {
  SF_INFO format{};
  const SoundFile file = OpenOutputSound(output, SFM_READ, &format);
  if (!file || format.frames != frames) return false;
  const char* stored = sf_get_string(file.get(), SF_STR_COMMENT);
  return stored != nullptr && comment == stored;
}

// The strings of the INFO chunk: the comment holds the settings' JSON, the
// title the input's name, the software this converter (libsndfile adds its
// own name and version to it).
struct WavStrings {
  std::string comment;
  std::string software;
  std::string title;
};

WavStrings DescribeWav(const WaveRecord& record, const SampleRate& rate,
                       const ConversionOptions& options) {
  RecordSettingsRequest settingsRequest;
  settingsRequest.fileName = options.inputName;
  settingsRequest.samplesTruncated = options.samplesTruncated;
  settingsRequest.now = ConversionTime(options);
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
  AppendSampleValueSettings(record, !options.wavVolts, &settings);
  return WavStrings{RecordSettingsJson(settings), std::string("korvane-convert ") + KORVANE_VERSION,
                    options.inputName};
}

// Opens the output for libsndfile with the format and the strings set
// before the first sample; null with errno set when it cannot.
// The samples are the raw counts as integer PCM of their own width (exact,
// never clipped, the ADC's full scale), or with volts the amplitudes as
// floats. sox warns of every float file libsndfile writes ("wave header
// missing extended part of fmt chunk"): it wants a cbSize field, which
// libsndfile's plain header has not and its extensible one (WAVEX) is not
// taken for; the plain header stays, as most readers know it.
SoundFile OpenSoundFile(const WriterOutput& output, const WaveRecord& record,
                        const SampleRate& rate, const WavStrings& strings, bool volts) {
  SF_INFO format{};
  format.samplerate = static_cast<int>(rate.hertz);
  format.channels = 1;
  const std::int64_t stringBytes = static_cast<std::int64_t>(
      strings.comment.size() + strings.software.size() + strings.title.size());
  const int bytesPerSample = volts ? 4 : record.samples.width;
  const bool rf64 = WavNeedsRf64(record.samples.count, bytesPerSample, stringBytes);
  format.format =
      (rf64 ? SF_FORMAT_RF64 : SF_FORMAT_WAV) | (volts                       ? SF_FORMAT_FLOAT
                                                 : record.samples.width == 2 ? SF_FORMAT_PCM_16
                                                                             : SF_FORMAT_PCM_32);
  SoundFile file = OpenOutputSound(output, SFM_WRITE, &format);
  if (!file) return file;
  // The PEAK chunk carries the time it was written: without it the same
  // input gives the same file.
  sf_command(file.get(), SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  // Set before the samples, the strings go into an INFO chunk ahead of
  // them, where readers that stop at the data find them too.
  if (sf_set_string(file.get(), SF_STR_COMMENT, strings.comment.c_str()) != 0 ||
      sf_set_string(file.get(), SF_STR_SOFTWARE, strings.software.c_str()) != 0 ||
      (!strings.title.empty() &&
       sf_set_string(file.get(), SF_STR_TITLE, strings.title.c_str()) != 0)) {
    file.reset();
    errno = EINVAL;
  }
  return file;
}

// The samples, read (and made floats for volts) on a thread of their own
// while libsndfile writes the blocks before them (host values as they are,
// one write per call). sampleBytesRead of the result: the samples walked.
ConversionResult WriteWavSamples(SNDFILE* file, const WaveRecord& record, bool volts,
                                 const ConversionOptions& options) {
  const std::int64_t count = record.samples.count;
  const int width = record.samples.width;
  ConvertedBlocks blocks(
      record, kSamplesPerBlock, static_cast<std::size_t>(kSamplesPerBlock * kMostBytesPerSample),
      kBlocksInFlight,
      [&record, volts](std::int64_t, const SampleView& block, unsigned char* out) {
        if (volts) {
          FillSampleAmplitudes(record, block, reinterpret_cast<float*>(out));
        } else {
          // Little-endian counts, as the host's (x86 and ARM alike).
          std::memcpy(out, block.bytes, static_cast<std::size_t>(block.count * block.width));
        }
      },
      options.cancel);
  const auto write = [&](const ConvertedBlocks::Block& block) {
    if (volts)
      return sf_write_float(file, reinterpret_cast<const float*>(block.bytes), block.count);
    if (width == 2)
      return sf_write_short(file, reinterpret_cast<const short*>(block.bytes), block.count);
    return sf_write_int(file, reinterpret_cast<const int*>(block.bytes), block.count);
  };
  ConvertedBlocks::Block block;
  while (blocks.Next(&block)) {
    errno = 0;
    if (write(block) != block.count) {
      ConversionResult failed;
      failed.status = ConversionStatus::kOutputWriteFailed;
      failed.systemError = SystemErrorAfterFailure();
      return failed;
    }
    options.progress.Advance(block.first + block.count, count);
  }
  return blocks.walked();
}

}  // namespace

bool WavNeedsRf64(std::int64_t sampleCount, int bytesPerSample, std::int64_t stringBytes) {
  return sampleCount * bytesPerSample + stringBytes + kHeaderAllowance > kMostRiffBytes;
}

ConversionResult WriteWavFile(const WaveRecord& record, const char* outputPath,
                              const ConversionOptions& options) {
  const SampleRate rate = SampleRateOf(record.quantities.timeStep);
  if (!rate.valid || rate.hertz > kMostHertz) {
    ConversionResult refused;
    refused.status = ConversionStatus::kNoSampleRate;
    return refused;
  }
  WriterOutput output(outputPath, options);
#ifdef _WIN32
  if (!output.OpenForLibrary()) return output.result();
#else
  if (!output.OpenForDescriptor()) return output.result();
#endif
  const WavStrings strings = DescribeWav(record, rate, options);
  SoundFile file = OpenSoundFile(output, record, rate, strings, options.wavVolts);
  if (!file) return output.Fail(ConversionStatus::kOutputWriteFailed, SystemErrorAfterFailure());
  const ConversionResult visited = WriteWavSamples(file.get(), record, options.wavVolts, options);
  if (!visited.ok()) {
    file.reset();
    return output.Fail(visited.status, visited.systemError);
  }
  // The close writes the header's final sizes but reports only the close
  // itself: a failure there shows when the file is read back (a device
  // written directly cannot be).
  const std::int64_t frames = visited.sampleBytesRead / record.samples.width;
  // Without a sample written, libsndfile writes its header only at the
  // close, with the RIFF size of a file that ends at the fmt chunk: written
  // now, the close rewrites it with the file's real size.
  if (frames == 0) sf_command(file.get(), SFC_UPDATE_HEADER_NOW, nullptr, 0);
  errno = 0;
  if (sf_close(file.release()) != 0 ||
      (CanReadBack(output) && !ReadsBack(output, frames, strings.comment))) {
    return output.Fail(ConversionStatus::kOutputWriteFailed, SystemErrorAfterFailure());
  }
#ifdef _WIN32
  ConversionResult result = output.Finish();
#else
  struct stat written {};
  const bool measured = ::fstat(output.descriptor(), &written) == 0 && S_ISREG(written.st_mode);
  ConversionResult result =
      output.Finish(measured ? static_cast<std::int64_t>(written.st_size) : 0);
#endif
  if (!result.ok()) return result;
  result.rowsWritten = frames;
  return result;
}

}  // namespace korvane
