#include "export/mat_level5_writer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "conversion/output/writer_output.h"
#include "export/amplitude_stream.h"
#include "export/mat_level5_settings.h"
#include "export/conversion_time.h"
#include "export/piece_writer.h"
#include "export/record_settings.h"
#include "export/sample_values.h"

namespace korvane {

namespace {

// The pieces handed to the writing thread, as the zip writer's: the values
// are made straight into a 128 KiB piece while the pieces before it are
// written, over a ring of 32 (4 MiB).
constexpr std::size_t kPieceBytes = 1 << 17;
constexpr std::size_t kPieces = 32;

// A column's element up to its values: the matrix tag, the head of an
// N x 1 array and the values' tag.
std::string ColumnHead(MatClass arrayClass, MatDataType valueType, std::uint32_t valueBytes,
                       std::int64_t count, const char* name) {
  const std::string head =
      MatArrayHead(arrayClass, false, static_cast<std::uint32_t>(count), 1, name);
  std::string bytes;
  AppendMatTag(&bytes, MatDataType::kMatrix,
               static_cast<std::uint32_t>(head.size() + 8 + valueBytes * count +
                                          MatPadding(valueBytes * count)));
  bytes += head;
  AppendMatTag(&bytes, valueType, static_cast<std::uint32_t>(valueBytes * count));
  return bytes;
}

// The bytes of the file, put into the writer's pieces one after the other.
class PieceFiller {
 public:
  PieceFiller(PieceWriter* writer, std::uint64_t totalBytes, const ProgressSink& progress)
      : writer_(writer), totalBytes_(totalBytes), progress_(progress) {}

  void Put(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const std::size_t count = std::min(bytes.size() - done, Room());
      std::memcpy(writer_->piece() + used_, bytes.data() + done, count);
      used_ += count;
      done += count;
    }
  }

  // The times of the whole record's samples first .. first + count - 1;
  // false when cancelled.
  bool PutTimes(double timeStep, std::int64_t first, std::int64_t count,
                const std::atomic<bool>* cancel) {
    std::int64_t done = 0;
    while (done < count && !failed_) {
      if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) return false;
      // Whole values only: the column starts on a multiple of 8, as pieces do.
      const std::int64_t part = std::min<std::int64_t>(count - done, Room() / 8);
      PutSampleTimes(timeStep, first + done, part, writer_->piece() + used_);
      used_ += static_cast<std::size_t>(8 * part);
      done += part;
    }
    return true;
  }

  // The next `bytes` amplitude bytes of stream; false after setting *failure.
  bool PutAmplitudes(AmplitudeStream* stream, std::uint64_t bytes, ConversionResult* failure) {
    AmplitudeEntry entry(stream, bytes);
    std::uint64_t done = 0;
    while (done < bytes && !failed_) {
      // Room() first: it may hand the full piece over and start the next.
      const auto room = static_cast<std::size_t>(std::min<std::uint64_t>(Room(), bytes - done));
      const std::int64_t count = entry.Read(writer_->piece() + used_, room, failure);
      if (count < 0) return false;
      used_ += static_cast<std::size_t>(count);
      done += static_cast<std::uint64_t>(count);
    }
    return true;
  }

  // Hands the last piece over.
  void Flush() {
    if (used_ > 0) Hand();
  }

 private:
  // Room left in the current piece, handing the full one over first.
  std::size_t Room() {
    if (used_ == writer_->pieceBytes()) Hand();
    return writer_->pieceBytes() - used_;
  }

  void Hand() {
    handed_ += used_;
    writer_->Write(used_);
    used_ = 0;
    // After a failed write the rest is not made: Finish tells the failure.
    failed_ = writer_->error() != 0;
    progress_.Advance(static_cast<std::int64_t>(handed_), static_cast<std::int64_t>(totalBytes_));
  }

  PieceWriter* writer_;
  std::uint64_t totalBytes_;
  const ProgressSink& progress_;
  std::size_t used_ = 0;      // of the current piece
  std::uint64_t handed_ = 0;  // bytes handed over
  bool failed_ = false;
};

}  // namespace

bool MatLevel5Holds(std::int64_t sampleCount, std::uint64_t variableLimit) {
  // The time column's element: the array head (flags, dimensions, the name
  // "time" in its small form), the values' tag and the values.
  constexpr std::uint64_t kOverhead = 16 + 16 + 8 + 8;
  const auto count = static_cast<std::uint64_t>(sampleCount < 0 ? 0 : sampleCount);
  return variableLimit >= kOverhead && count <= (variableLimit - kOverhead) / 8;
}

ConversionResult WriteMatLevel5File(const WaveRecord& record, const char* outputPath,
                                    const ConversionOptions& options) {
  const std::int64_t count = record.samples.count;
  if (!MatLevel5Holds(count)) {
    ConversionResult refused;
    refused.status = ConversionStatus::kTooLargeForFormat;
    return refused;
  }
  const RecordSettingsRequest settingsRequest{options.inputName, options.samplesTruncated,
                                              ConversionTime(options)};
  std::string head = MatFileHeader(
      std::string("MATLAB 5.0 MAT-file, Created by: korvane-convert ") + KORVANE_VERSION);
  head +=
      MatLevel5Settings(DescribeRecordSettings(record, settingsRequest), record.quantities.unit);
  head += ColumnHead(MatClass::kDouble, MatDataType::kDouble, 8, count, "time");
  // Doubles need no padding; the floats of an odd count do.
  const std::string amplitudeHead =
      ColumnHead(MatClass::kSingle, MatDataType::kSingle, 4, count, "amplitude");
  const std::string amplitudePadding(static_cast<std::size_t>(MatPadding(4 * count)), '\0');
  const auto samples = static_cast<std::uint64_t>(count);
  const std::uint64_t total =
      head.size() + amplitudeHead.size() + 12 * samples + amplitudePadding.size();

  WriterOutput output(outputPath, options);
  if (!output.OpenNewForWrites()) return output.result();
  ConversionResult made;
  int error = 0;
  {
    AmplitudeStream amplitudes(record, options.cancel);
    PieceWriter writer(&output.output(), kPieceBytes, kPieces);
    PieceFiller filler(&writer, total, output.progress());
    filler.Put(head);
    if (!filler.PutTimes(record.quantities.timeStep, record.window.first, count, options.cancel)) {
      made.status = ConversionStatus::kCancelled;
    } else {
      filler.Put(amplitudeHead);
      if (filler.PutAmplitudes(&amplitudes, 4 * samples, &made)) {
        filler.Put(amplitudePadding);
        filler.Flush();
      }
    }
    error = writer.Finish();
  }
  if (made.ok() && error != 0) {
    made.status = ConversionStatus::kOutputWriteFailed;
    made.systemError = error;
  }
  if (!made.ok()) {
    output.Fail(made.status, made.systemError);
    return output.result();
  }
  // Finish checks the cancel flag, gives the file its name and reports 100.
  ConversionResult result = output.Finish(static_cast<std::int64_t>(total));
  if (result.ok()) result.rowsWritten = count;
  return result;
}

}  // namespace korvane
