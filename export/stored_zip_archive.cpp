/*
 * Writes a zip of stored entries front to back, without ever seeking in the output. Adding an
 * entry only queues its producer and size; closing the archive pulls the bytes from each producer
 * in turn, then writes the central directory from the offsets and checksums gathered on the way.
 * Everything goes through one current piece of a PieceWriter, filled up to used_, while offset_
 * counts the archive's bytes and writeError_ keeps the first output failure. WriteNewZipFile ties
 * this to an output file: open, add entries, close, then finish or fail the output.
 */
#include "export/stored_zip_archive.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "conversion/output/writer_output.h"
#include "export/crc32.h"

namespace korvane {

namespace {

// The pieces handed to the output: entry bytes are made straight into one,
// checksummed there while still in the cache, and written by the writer's
// thread once it is full while the next is made. 128 KiB writes measured a
// little faster than 1 MiB ones (docs/performance.md); a ring of 32 (4 MiB)
// wakes the threads seldom.
constexpr std::size_t kPieceBytes = 1 << 17;
constexpr std::size_t kPieces = 32;

constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr std::uint32_t kDataDescriptorSignature = 0x08074b50;
constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
// Bit 3: CRC-32 and sizes follow the data; bit 11: names are UTF-8.
constexpr std::uint16_t kFlags = 1u << 3 | 1u << 11;
// Version needed to extract, times ten: 2.0 for plain entries, 4.5 for those with ZIP64 fields.
constexpr std::uint16_t kVersionClassic = 20;
constexpr std::uint16_t kVersionZip64 = 45;
constexpr std::uint16_t kMadeByUnix = 3 << 8;
// Unix mode of a regular file, rw-r--r--, in the upper 16 bits of the external attributes. Readers
// take it as a mode because the made-by field names Unix.
constexpr std::uint32_t kRegularFileMode = 0100644u << 16;
// The classic 16-bit count uses this value as its ZIP64 mark, so an archive of exactly 65535
// entries already needs the ZIP64 end record.
constexpr std::uint64_t kEntryCountLimit = 0xffff;

class TextProducer final : public ZipEntryProducer {
 public:
  explicit TextProducer(std::string bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t size() const override { return bytes_.size(); }
  // Hands out the text from sent_ on, so an entry may be read in as many calls as the free room in
  // the pieces requires. Once everything is sent it returns 0.
  std::int64_t Read(unsigned char* out, std::size_t capacity, ConversionResult*) override {
    const std::size_t count = std::min(capacity, bytes_.size() - sent_);
    std::memcpy(out, bytes_.data() + sent_, count);
    sent_ += count;
    return static_cast<std::int64_t>(count);
  }

 private:
  std::string bytes_;
  std::size_t sent_ = 0;
};

// Little-endian fields of a header, gathered before it goes out.
class Fields {
 public:
  Fields& U16(std::uint64_t value) { return Little(value, 2); }
  Fields& U32(std::uint64_t value) { return Little(value, 4); }
  Fields& U64(std::uint64_t value) { return Little(value, 8); }
  Fields& Bytes(const std::string& text) {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return *this;
  }
  const unsigned char* data() const { return bytes_.data(); }
  std::size_t size() const { return bytes_.size(); }

 private:
  // Lowest byte first, whatever the processor's own order: 0x04034b50 goes out as 50 4b 03 04.
  // Bits above count bytes are dropped, so callers pass oversized values through Classic first.
  Fields& Little(std::uint64_t value, int count) {
    for (int i = 0; i < count; ++i) bytes_.push_back(static_cast<unsigned char>(value >> (8 * i)));
    return *this;
  }
  std::vector<unsigned char> bytes_;
};

// A 32-bit field's value, or the mark that it is in the ZIP64 extra field.
std::uint64_t Classic(std::uint64_t value, bool inZip64) { return inZip64 ? 0xffffffffu : value; }

}  // namespace

StoredZipArchive::StoredZipArchive(TableOutput* output, std::uint64_t totalBytes,
                                   std::uint64_t zip64Threshold)
    : output_(output), totalBytes_(totalBytes), zip64Threshold_(zip64Threshold) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  const bool known = localtime_s(&local, &now) == 0;
#else
  const bool known = localtime_r(&now, &local) != nullptr;
#endif
  // The DOS format counts years from 1980 in the bits above the month and stores seconds halved.
  // 2024-03-15 13:45:30 gives the date 44 << 9 | 3 << 5 | 15 = 22639 and the time 13 << 11 | 45 <<
  // 5 | 15 = 28079.
  if (known && local.tm_year >= 80) {
    dosDate_ = static_cast<std::uint16_t>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 |
                                          local.tm_mday);
    dosTime_ =
        static_cast<std::uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
  } else {
    dosDate_ = 1 << 5 | 1;  // 1980-01-01
  }
}

StoredZipArchive::~StoredZipArchive() = default;

bool StoredZipArchive::AddEntry(const std::string& name,
                                std::unique_ptr<ZipEntryProducer> producer) {
  // The headers hold the name's length in 16 bits.
  if (name.size() > 0xffff) return false;
  Entry entry;
  entry.name = name;
  // Asked once, here: the header layout, the read loop and the central directory all rely on this
  // one number.
  entry.size = producer->size();
  entry.producer = std::move(producer);
  entries_.push_back(std::move(entry));
  return true;
}

bool StoredZipArchive::AddText(const std::string& name, std::string bytes) {
  return AddEntry(name, std::make_unique<TextProducer>(std::move(bytes)));
}

// Hands the filled part of the piece to the writer and starts the next at 0. Pointers into the old
// piece must not be used afterwards, so bytes in it have to be checksummed first.
void StoredZipArchive::Flush() {
  if (used_ > 0) writer_->Write(used_);
  used_ = 0;
  if (writeError_ == 0) writeError_ = writer_->error();
}

void StoredZipArchive::PutCrc(const Entry& entry) {
  unsigned char bytes[4];
  for (int byte = 0; byte < 4; ++byte)
    bytes[byte] = static_cast<unsigned char>(entry.crc >> (8 * byte));
  Put(bytes, sizeof bytes);
}

void StoredZipArchive::Put(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  // Advances by the whole size at once, so a caller needing the offset of what it puts must take
  // offset_ beforehand.
  offset_ += size;
  while (size > 0) {
    // A full piece is flushed only when more bytes come, so the last one stays until the final
    // Flush in Close.
    if (used_ == kPieceBytes) Flush();
    const std::size_t count = std::min(size, kPieceBytes - used_);
    std::memcpy(piece() + used_, bytes, count);
    used_ += count;
    bytes += count;
    size -= count;
  }
}

ConversionResult StoredZipArchive::WriteEntry(Entry& entry) {
  ConversionResult result;
  entry.headerOffset = offset_;
  // The sizes are known, but a reader of a ZIP64 entry with a data
  // descriptor expects them there, as 8-byte fields announced by a ZIP64
  // extra field in the local header, all else zero.
  const bool sizesZip64 = entry.size >= zip64Threshold_;
  Fields header;
  header.U32(kLocalHeaderSignature)
      .U16(sizesZip64 ? kVersionZip64 : kVersionClassic)
      .U16(kFlags)
      .U16(0)  // stored
      .U16(dosTime_)
      .U16(dosDate_)
      .U32(0)
      .U32(Classic(0, sizesZip64))
      .U32(Classic(0, sizesZip64))
      .U16(entry.name.size())
      .U16(sizesZip64 ? 20 : 0)
      .Bytes(entry.name);
  // The extra field takes 20 bytes: 2 for its id, 2 for its length and 16 for the two sizes.
  if (sizesZip64) header.U16(kZip64ExtraId).U16(16).U64(0).U64(0);
  Put(header.data(), header.size());

  // The CRC of the entry's bytes so far, and from where in the piece the
  // bytes are not yet checksummed.
  std::uint32_t crc = 0;
  // Taken after the header is put, since header bytes do not count towards the CRC and putting
  // them may have moved on to a new piece.
  std::size_t from = used_;
  std::uint64_t left = entry.size;
  while (left > 0) {
    if (used_ == kPieceBytes) {
      crc = Crc32(crc, piece() + from, used_ - from);
      Flush();
      from = 0;
    }
    if (writeError_ != 0) break;
    // Never past the end of the piece. With 1000 bytes used, an unstaged entry of 300000 bytes
    // fills at most 130072, then 131072, then 38856.
    const std::size_t room =
        static_cast<std::size_t>(std::min<std::uint64_t>(left, kPieceBytes - used_));
    unsigned char* out = staged_ ? stage_ : piece() + used_;
    const std::int64_t count =
        entry.producer->Read(out, staged_ ? std::min(room, kStageBytes) : room, &result);
    if (count < 0) return result;
    if (count == 0) {
      result.status = ConversionStatus::kInputShrank;
      return result;
    }
    const auto made = static_cast<std::size_t>(count);
    if (staged_) {
      crc = Crc32(crc, stage_, made);
      std::memcpy(piece() + used_, stage_, made);
      // Staged bytes are already in the CRC. Moving from past them leaves the checksums over the
      // piece, at a flush and after the loop, nothing to count twice.
      from = used_ + made;
    }
    used_ += made;
    offset_ += made;
    left -= made;
    entryBytes_ += made;
    if (totalBytes_ > 0) {
      // Capped, so that entries larger than the expected total cannot push progress past its end.
      const std::uint64_t done = std::min(entryBytes_, totalBytes_);
      progress_.Advance(static_cast<std::int64_t>(done), static_cast<std::int64_t>(totalBytes_));
    }
  }
  entry.producer.reset();  // what it holds is no longer needed
  entry.crc = Crc32(crc, piece() + from, used_ - from);

  Fields signature;
  signature.U32(kDataDescriptorSignature);
  Put(signature.data(), signature.size());
  PutCrc(entry);
  Fields sizes;
  // The descriptor's sizes are 8 bytes wide exactly when the local header carried the ZIP64 extra
  // field; both follow from sizesZip64.
  if (sizesZip64) {
    sizes.U64(entry.size).U64(entry.size);
  } else {
    sizes.U32(entry.size).U32(entry.size);
  }
  Put(sizes.data(), sizes.size());
  return result;
}

void StoredZipArchive::WriteCentralDirectory() {
  const std::uint64_t start = offset_;
  for (Entry& entry : entries_) {
    // The same test as in WriteEntry, so both headers of an entry agree on its layout.
    const bool sizesZip64 = entry.size >= zip64Threshold_;
    const bool offsetZip64 = entry.headerOffset >= zip64Threshold_;
    Fields extra;
    // Holds only the values whose classic fields are marked, sizes before offset. With both the
    // data is 24 bytes, and the length field below says 28 with the id and length.
    if (sizesZip64) extra.U64(entry.size).U64(entry.size);
    if (offsetZip64) extra.U64(entry.headerOffset);
    const std::uint16_t version = sizesZip64 || offsetZip64 ? kVersionZip64 : kVersionClassic;
    Fields header;
    header.U32(kCentralHeaderSignature)
        .U16(kMadeByUnix | kVersionZip64)
        .U16(version)
        .U16(kFlags)
        .U16(0)
        .U16(dosTime_)
        .U16(dosDate_);
    Put(header.data(), header.size());
    PutCrc(entry);
    Fields rest;
    rest.U32(Classic(entry.size, sizesZip64))
        .U32(Classic(entry.size, sizesZip64))
        .U16(entry.name.size())
        .U16(extra.size() > 0 ? 4 + extra.size() : 0)
        .U16(0)  // comment
        .U16(0)  // disk
        .U16(0)  // internal attributes
        .U32(kRegularFileMode)
        .U32(Classic(entry.headerOffset, offsetZip64))
        .Bytes(entry.name);
    if (extra.size() > 0) rest.U16(kZip64ExtraId).U16(extra.size());
    Put(rest.data(), rest.size());
    if (extra.size() > 0) Put(extra.data(), extra.size());
  }
  const std::uint64_t size = offset_ - start;
  const std::uint64_t count = entries_.size();
  const bool zip64 =
      count >= kEntryCountLimit || size >= zip64Threshold_ || start >= zip64Threshold_;
  Fields end;
  if (zip64) {
    const std::uint64_t recordOffset = offset_;
    // The 44 bytes are 2 + 2 for the versions, 4 + 4 for the disk numbers and four 8-byte values.
    // The locator after the record lets a reader working back from the archive's end find it.
    end.U32(kZip64EndSignature)
        .U64(44)  // the record's size after this field
        .U16(kMadeByUnix | kVersionZip64)
        .U16(kVersionZip64)
        .U32(0)
        .U32(0)
        .U64(count)
        .U64(count)
        .U64(size)
        .U64(start);
    end.U32(kZip64LocatorSignature).U32(0).U64(recordOffset).U32(1);
  }
  // Once a ZIP64 record exists, count, size and start are all marked here, even those that would
  // fit.
  const std::uint64_t countField = zip64 ? kEntryCountLimit : count;
  end.U32(kEndSignature)
      .U16(0)
      .U16(0)
      .U16(countField)
      .U16(countField)
      .U32(Classic(size, zip64))
      .U32(Classic(start, zip64))
      .U16(0);
  Put(end.data(), end.size());
}

// Runs once per archive, as each producer is dropped when its entry is written. The writer lives
// only in this call, and Put, Flush and piece() work only while writer_ points to it.
ConversionResult StoredZipArchive::Close() {
  ConversionResult result;
  PieceWriter writer(output_, kPieceBytes, kPieces);
  writer_ = &writer;
  for (Entry& entry : entries_) {
    result = WriteEntry(entry);
    if (!result.ok() || writeError_ != 0) break;
  }
  if (result.ok() && writeError_ == 0) WriteCentralDirectory();
  if (result.ok()) Flush();
  // Reached on failure too, before the writer goes out of scope. A producer's failure is reported
  // ahead of an output error, and an error seen earlier ahead of the one Finish returns.
  const int written = writer.Finish();
  writer_ = nullptr;
  if (!result.ok()) return result;
  if (writeError_ == 0) writeError_ = written;
  if (writeError_ != 0) {
    result.status = ConversionStatus::kOutputWriteFailed;
    result.systemError = writeError_;
  }
  return result;
}

ConversionResult WriteNewZipFile(const char* outputPath, const ConversionOptions& options,
                                 std::uint64_t totalBytes,
                                 const std::function<bool(StoredZipArchive&)>& addEntries) {
  WriterOutput output(outputPath, options);
  if (!output.OpenNewForWrites()) return output.result();
  auto archive = std::make_unique<StoredZipArchive>(&output.output(), totalBytes);
  archive->ReportProgressTo(options.progress);
  if (!addEntries(*archive)) {
    archive.reset();
    return output.Fail(ConversionStatus::kOutputWriteFailed, ENOMEM);
  }
  const ConversionResult closed = archive->Close();
  // Read before the archive is destroyed, for Finish below.
  const std::uint64_t size = archive->bytesWritten();
  archive.reset();  // the producers' threads end here
  if (!closed.ok()) {
    output.Fail(closed.status, closed.systemError);
    return closed;
  }
  return output.Finish(static_cast<std::int64_t>(size));
}

}  // namespace korvane
