// An uncompressed zip written with libzip whose entries are produced on
// demand while the archive is written, so that an entry of gigabytes never
// sits in memory. libzip asks for each entry's bytes in order at Close and
// seeks back to complete each local header, so the archive is written into a
// file opened by name (a new output's temporary file) rather than appended.
// ZIP64 records are written where sizes or offsets need them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "conversion/conversion_result.h"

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

class StoredZipArchive {
 public:
  // Creates path (truncating it) for the archive; null with *error set when
  // it cannot be opened. totalBytes, the expected size of all entries, moves
  // ConversionProgress from 10 to 95 as they are written.
  static std::unique_ptr<StoredZipArchive> Create(const std::string& path, std::uint64_t totalBytes,
                                                  int* error);
  ~StoredZipArchive();

  // Adds an entry (stored, not compressed). Entries are written in the order
  // they are added.
  bool AddEntry(const std::string& name, std::unique_ptr<ZipEntryProducer> producer);
  bool AddText(const std::string& name, std::string bytes);

  // Writes every entry and the central directory and closes the file.
  // Returns kOk; a producer's failure as it set it; or kOutputWriteFailed with
  // the system's reason. After a failure the file holds no usable archive:
  // the caller discards it.
  ConversionResult Close();

  StoredZipArchive(const StoredZipArchive&) = delete;
  StoredZipArchive& operator=(const StoredZipArchive&) = delete;

  struct State;

 private:
  explicit StoredZipArchive(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Writes an archive as a new output at outputPath, under a temporary name
// until complete (see NewFileOutput; replace: an existing file may be
// replaced): addEntries adds the entries (false: out of memory). Reports as
// WriteRecord does, with bytesWritten the archive's size; on any failure
// nothing is left under outputPath's temporary name and outputPath is as it was.
ConversionResult WriteNewZipFile(const char* outputPath, bool replace, std::uint64_t totalBytes,
                                 const std::function<bool(StoredZipArchive&)>& addEntries);

}  // namespace korvane
