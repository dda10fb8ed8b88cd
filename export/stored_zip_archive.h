// An uncompressed zip whose entries are produced on demand while the archive
// is written, so that an entry of gigabytes never sits in memory. The archive
// is only ever appended to (never sought in): each local header is followed
// by the entry's bytes and a data descriptor holding the CRC-32 computed as
// the bytes went out; the central directory comes last. ZIP64 fields and end
// records are written where sizes, offsets or the entry count need them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "conversion/job/conversion_options.h"
#include "conversion/job/conversion_result.h"
#include "conversion/job/progress_sink.h"
#include "conversion/job/table_output.h"
#include "export/piece_writer.h"

namespace korvane {

// The bytes of one entry, asked for from first to last.
class ZipEntryProducer {
 public:
  virtual ~ZipEntryProducer() = default;
  // The entry's size in bytes, known before its first byte.
  virtual std::uint64_t size() const = 0;
  // Fills out with the next bytes, at most capacity; returns how many (0 only
  // at the end), or -1 after setting *failure (cancelled, the input failed).
  virtual std::int64_t Read(unsigned char* out, std::size_t capacity,
                            ConversionResult* failure) = 0;
};

// The largest value the classic 32-bit fields hold; at or above it a size or
// offset goes into a ZIP64 field.
constexpr std::uint64_t kZip64Threshold = 0xffffffffu;

class StoredZipArchive {
 public:
  // Writes into output, which must outlive the archive. totalBytes, the
  // expected size of all entries, moves the progress (ReportProgressTo) from
  // 10 toward 100 as they are written. zip64Threshold is lowered only by tests, to exercise
  // the ZIP64 layout with small entries.
  StoredZipArchive(TableOutput* output, std::uint64_t totalBytes,
                   std::uint64_t zip64Threshold = kZip64Threshold);
  ~StoredZipArchive();

  // Where progress goes: ConversionProgress unless set.
  void ReportProgressTo(const ProgressSink& progress) { progress_ = progress; }

  // Adds an entry (stored, not compressed). Entries are written in the order
  // they are added, at Close.
  bool AddEntry(const std::string& name, std::unique_ptr<ZipEntryProducer> producer);
  bool AddText(const std::string& name, std::string bytes);

  // Entry bytes are made a few kilobytes at a time into a buffer that stays
  // in the first-level cache, checksummed there and copied into the piece,
  // rather than made in the piece itself. For bytes that are cheap to make,
  // such as the sr export's (docs/performance.md).
  void StageEntryBytes() { staged_ = true; }

  // Writes every entry and the central directory. Returns kOk; a producer's
  // failure as it set it; kInputReadFailed (ENODATA) should a producer end
  // before its size; or kOutputWriteFailed with the system's reason. After a
  // failure the output holds no usable archive: the caller discards it.
  ConversionResult Close();

  // The archive's bytes written so far.
  std::uint64_t bytesWritten() const { return offset_; }

  StoredZipArchive(const StoredZipArchive&) = delete;
  StoredZipArchive& operator=(const StoredZipArchive&) = delete;

 private:
  struct Entry {
    std::string name;
    std::unique_ptr<ZipEntryProducer> producer;
    std::uint64_t size = 0;
    std::uint64_t headerOffset = 0;
    std::uint32_t crc = 0;  // once its bytes are written
  };

  ConversionResult WriteEntry(Entry& entry);
  void WriteCentralDirectory();
  void Put(const void* data, std::size_t size);
  void PutCrc(const Entry& entry);
  void Flush();
  unsigned char* piece() const { return writer_->piece(); }

  TableOutput* output_;
  std::uint64_t totalBytes_;
  std::uint64_t zip64Threshold_;
  std::vector<Entry> entries_;
  PieceWriter* writer_ = nullptr;  // while Close writes
  std::size_t used_ = 0;           // of the writer's current piece
  std::uint64_t offset_ = 0;       // of the next byte in the archive
  std::uint64_t entryBytes_ = 0;   // entry data written, for progress
  int writeError_ = 0;             // the first failure of the output
  bool staged_ = false;
  // Entry bytes made at a time when staged: 8 KiB, beside the samples they
  // are made of in the first-level cache.
  static constexpr std::size_t kStageBytes = 1 << 13;
  alignas(64) unsigned char stage_[kStageBytes];
  ProgressSink progress_;
  std::uint16_t dosTime_ = 0;
  std::uint16_t dosDate_ = 0;
};

// Writes an archive as a new output at outputPath that appears under its
// name only when complete (WriterOutput::OpenNewForWrites; options:
// openOutput, replaceOutput, cancel, progress): addEntries adds the entries
// (false: out of memory). Reports as WriteRecord does, with bytesWritten the
// archive's size; on any failure outputPath is as it was.
ConversionResult WriteNewZipFile(const char* outputPath, const ConversionOptions& options,
                                 std::uint64_t totalBytes,
                                 const std::function<bool(StoredZipArchive&)>& addEntries);

}  // namespace korvane
