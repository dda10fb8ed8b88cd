/*
 * Writes a record as a zip of three .npy entries, with the times computed as they are read rather
 * than held in memory. WriteNpzArchive first builds the array headers and the whole settings
 * entry, because their lengths go into the total it passes to WriteNewZipFile. The callback then
 * adds the entries in order; NpyEntry puts a header in front of the bytes that TimeData or
 * AmplitudeEntry supplies through Read.
 */
#include "export/npz_archive_writer.h"

#include <string>

#include "export/amplitude_stream.h"
#include "export/conversion_time.h"
#include "export/record_settings.h"
#include "export/sample_values.h"
#include "export/stored_zip_archive.h"

namespace korvane {

namespace {

// The .npy header (format 1.0) of a C-ordered array: magic, version, the
// header's length, and the dictionary numpy reads, padded with spaces to a
// multiple of 64 bytes so the data that follows is aligned.
std::string NpyHeader(const std::string& descr, const std::string& shape) {
  std::string dictionary =
      "{'descr': '" + descr + "', 'fortran_order': False, 'shape': " + shape + ", }";
  constexpr std::size_t kPrefix = 10;  // magic (6), version (2), length (2)
  // The 1 is the closing newline. For "<f8" and "(1000,)" the dictionary has 60 characters, so
  // unpadded is 71, 57 spaces follow and the header ends at 128. The outer % 64 adds nothing when
  // the length already fits.
  const std::size_t unpadded = kPrefix + dictionary.size() + 1;
  dictionary.append((64 - unpadded % 64) % 64, ' ');
  dictionary += '\n';
  // The length is given because the version ends in a zero byte, at which a plain C string would
  // stop.
  std::string header("\x93NUMPY\x01\x00", 8);
  header += static_cast<char>(dictionary.size() & 0xff);
  header += static_cast<char>(dictionary.size() >> 8);
  return header + dictionary;
}

// The comma makes it a one-element tuple in Python: 5 gives (5,), while (5) would be a plain
// integer.
std::string VectorShape(std::int64_t count) { return "(" + std::to_string(count) + ",)"; }

// UTF-8 text (valid: the settings JSON replaces what is not) as code points.
std::u32string CodePoints(const std::string& text) {
  std::u32string points;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte tells how many bytes follow, and the mask keeps its payload bits: for C3 A9
    // extra is 1, 0xC3 & 0x1f is 3, and 3 << 6 | 0x29 is 0xE9.
    const int extra = lead < 0x80 ? 0 : lead < 0xe0 ? 1 : lead < 0xf0 ? 2 : 3;
    char32_t point = extra == 0 ? lead : lead & (0x3f >> extra);
    for (int k = 1; k <= extra && i + k < text.size(); ++k) {
      point = point << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3f);
    }
    points += point;
    i += 1 + extra;
  }
  return points;
}

// A 0-d Unicode array holding text: numpy stores it as UTF-32LE.
std::string UnicodeScalarNpy(const std::string& text) {
  const std::u32string points = CodePoints(text);
  // The width after U counts code points, not UTF-8 bytes, and the empty shape means one element.
  std::string npy = NpyHeader("<U" + std::to_string(points.size()), "()");
  for (const char32_t point : points) {
    for (int i = 0; i < 4; ++i) npy += static_cast<char>(point >> (8 * i) & 0xff);
  }
  return npy;
}

// A header, then the bytes of another producer.
class NpyEntry final : public ZipEntryProducer {
 public:
  NpyEntry(std::string header, std::unique_ptr<ZipEntryProducer> data)
      : header_(std::move(header)), data_(std::move(data)) {}
  std::uint64_t size() const override { return header_.size() + data_->size(); }
  std::int64_t Read(unsigned char* out, std::size_t capacity, ConversionResult* failure) override {
    // A read that reaches the end of the header returns just what was left of it, so the caller
    // must accept short counts and ask again for the data.
    if (sent_ < header_.size()) {
      const std::size_t count = std::min(capacity, header_.size() - sent_);
      std::memcpy(out, header_.data() + sent_, count);
      sent_ += count;
      return static_cast<std::int64_t>(count);
    }
    return data_->Read(out, capacity, failure);
  }

 private:
  std::string header_;
  std::unique_ptr<ZipEntryProducer> data_;
  std::size_t sent_ = 0;
};

// The times i x time step as float64 little-endian, made as they are asked
// for, of the whole record's samples first .. first + count - 1.
class TimeData final : public ZipEntryProducer {
 public:
  TimeData(std::int64_t first, std::int64_t count, double timeStep, const std::atomic<bool>* cancel)
      : first_(first), count_(count), timeStep_(timeStep), cancel_(cancel) {}
  std::uint64_t size() const override { return 8 * static_cast<std::uint64_t>(count_); }
  std::int64_t Read(unsigned char* out, std::size_t capacity, ConversionResult* failure) override {
    if (cancel_ != nullptr && cancel_->load(std::memory_order_relaxed)) {
      failure->status = ConversionStatus::kCancelled;
      return -1;
    }
    std::size_t done = 0;
    while (done < capacity && position_ < size()) {
      const auto index = static_cast<std::int64_t>(position_ / 8);
      const std::size_t within = position_ % 8;
      // Whole times go straight into out. With capacity 20 from position 0, two times fill 16
      // bytes and the other branch puts 4 bytes of the third; the next Read starts at position 20,
      // index 2, within 4, and copies the other 4.
      if (within == 0 && capacity - done >= 8) {
        const std::int64_t count = std::min<std::int64_t>(
            static_cast<std::int64_t>((capacity - done) / 8), count_ - index);
        PutSampleTimes(timeStep_, first_ + index, count, out + done);
        done += static_cast<std::size_t>(8 * count);
        position_ += static_cast<std::uint64_t>(8 * count);
      } else {
        // A time split across two reads.
        unsigned char one[8];
        PutSampleTimes(timeStep_, first_ + index, 1, one);
        const std::size_t count = std::min(8 - within, capacity - done);
        std::memcpy(out + done, one + within, count);
        done += count;
        position_ += count;
      }
    }
    return static_cast<std::int64_t>(done);
  }

 private:
  std::int64_t first_;
  std::int64_t count_;
  double timeStep_;
  const std::atomic<bool>* cancel_;
  std::uint64_t position_ = 0;
};

}  // namespace

ConversionResult WriteNpzArchive(const WaveRecord& record, const char* outputPath,
                                 const ConversionOptions& options) {
  const std::int64_t count = record.samples.count;
  const LocalDateTime now = ConversionTime(options);
  const std::string settings = UnicodeScalarNpy(RecordSettingsJson(DescribeRecordSettings(
      record, RecordSettingsRequest{options.inputName, options.samplesTruncated, now})));
  std::string timeHeader = NpyHeader("<f8", VectorShape(count));
  std::string amplitudeHeader = NpyHeader("<f4", VectorShape(count));
  const std::uint64_t samples = static_cast<std::uint64_t>(count);
  // 12 is 8 bytes of time plus 4 of amplitude per sample. The sum is taken before the headers are
  // moved into their entries, after which their sizes can't be relied on.
  const std::uint64_t total =
      timeHeader.size() + amplitudeHeader.size() + 12 * samples + settings.size();

  AmplitudeStream amplitudes(record, options.cancel);
  ConversionResult result =
      WriteNewZipFile(outputPath, options, total, [&](StoredZipArchive& archive) {
        // Times count from the whole record's start: a window whose first is 500 begins at 500 x
        // time step. The && chain stops at the first entry that fails.
        return archive.AddEntry("time.npy", std::make_unique<NpyEntry>(
                                                std::move(timeHeader),
                                                std::make_unique<TimeData>(
                                                    record.window.first, count,
                                                    record.quantities.timeStep, options.cancel))) &&
               archive.AddEntry("amplitude.npy",
                                std::make_unique<NpyEntry>(
                                    std::move(amplitudeHeader),
                                    std::make_unique<AmplitudeEntry>(&amplitudes, 4 * samples))) &&
               archive.AddText("settings.npy", settings);
      });
  if (result.ok()) result.rowsWritten = count;
  return result;
}

}  // namespace korvane
