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

#include "conversion/conversion_options.h"
#include "conversion/conversion_result.h"
#include "conversion/progress_sink.h"
#include "conversion/table_output.h"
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

  // Every nth piece wholly of one entry's bytes is checksummed by the writing
  // thread rather than the one making the bytes (0, the default: none), for
  // an archive whose bytes are cheap to make: the two threads then have
  // about as much to do. The CRC fields of such an entry are filled in by
  // the writing thread too.
  void ChecksumOnWritingThread(std::size_t everyNthPiece) { writerChecksumEvery_ = everyNthPiece; }

  // Entry bytes are made a few kilobytes at a time into a buffer that stays
  // in the first-level cache, checksummed there and copied into the piece,
  // rather than made in the piece itself; every CRC is then the making
  // thread's. For bytes that are cheap to make: the sr export took a fifth
  // less time so (docs/performance.md).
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
    std::uint32_t crc = 0;  // when known to the making thread
    // Some of its pieces are checksummed by the writing thread, which then
    // fills in its CRC fields; writerCrc is that thread's, the CRC of the
    // entry's parts it has seen.
    bool checksumLater = false;
    std::uint32_t writerCrc = 0;
  };

  // What the writing thread does with a piece before writing it, in order.
  struct ChecksumStep {
    enum Kind { kMadePart, kPiecePart, kCrcByte } kind;
    Entry* entry;
    std::uint32_t crc;     // kMadePart: the CRC the making thread found
    std::uint64_t length;  // kMadePart, kPiecePart: bytes of the part
    std::size_t offset;    // kPiecePart: where in the piece; kCrcByte: the byte to fill in
    int byte;              // kCrcByte: which byte of the CRC, 0 the lowest
  };

  ConversionResult WriteEntry(Entry& entry);
  void WriteCentralDirectory();
  void Put(const void* data, std::size_t size);
  void PutCrc(Entry& entry);
  // Checksums the entry's bytes from `from` to the end of the piece so far:
  // into *run (of *runLength bytes), or by the writing thread.
  void ChecksumPart(Entry& entry, std::size_t from, std::uint32_t* run, std::uint64_t* runLength);
  void Flush();
  void BeforeWrite(std::size_t number, unsigned char* piece);
  unsigned char* piece() const { return writer_->piece(); }
  std::vector<ChecksumStep>& steps() { return steps_[pieceNumber_ % steps_.size()]; }

  TableOutput* output_;
  std::uint64_t totalBytes_;
  std::uint64_t zip64Threshold_;
  std::vector<Entry> entries_;
  PieceWriter* writer_ = nullptr;  // while Close writes
  std::size_t used_ = 0;           // of the writer's current piece
  std::uint64_t offset_ = 0;       // of the next byte in the archive
  std::uint64_t entryBytes_ = 0;   // entry data written, for progress
  int writeError_ = 0;             // the first failure of the output
  std::size_t pieceNumber_ = 0;    // of the current piece, from 0
  std::size_t writerChecksumEvery_ = 0;
  bool staged_ = false;
  // Entry bytes made at a time when staged: 8 KiB, beside the samples they
  // are made of in the first-level cache.
  static constexpr std::size_t kStageBytes = 1 << 13;
  alignas(64) unsigned char stage_[kStageBytes];
  std::uint32_t pieceShift_ = 0;  // Crc32LengthShift of a whole piece
  // For each piece of the writer's ring: the steps before it is written.
  std::vector<std::vector<ChecksumStep>> steps_;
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
