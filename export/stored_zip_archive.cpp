#include "export/stored_zip_archive.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include <filesystem>

#include "conversion/convert.h"
#include "conversion/table_output.h"

namespace korvane {

namespace {

// The stdio buffer between libzip's 8 KiB writes and the file. Unlike the
// table's 128 KiB pieces, 1 MiB measured faster for archives (less system
// time; docs/performance.md).
constexpr std::size_t kFileBufferBytes = 1 << 20;

class TextProducer final : public ZipEntryProducer {
 public:
  explicit TextProducer(std::string bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t size() const override { return bytes_.size(); }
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

}  // namespace

struct StoredZipArchive::State {
  struct Entry {
    State* archive = nullptr;
    std::unique_ptr<ZipEntryProducer> producer;
    zip_error_t error{};
  };

  std::vector<char> fileBuffer;  // must outlive file
  std::FILE* file = nullptr;
  zip_t* zip = nullptr;
  zip_error_t error{};
  int systemError = 0;  // the first failure of the file itself
  std::uint64_t totalBytes = 0;
  std::uint64_t written = 0;
  bool producerFailed = false;
  ConversionResult failure;  // a producer's, when producerFailed
  std::vector<std::unique_ptr<Entry>> entries;

  ~State() {
    if (zip != nullptr) zip_discard(zip);
    for (std::unique_ptr<Entry>& entry : entries) zip_error_fini(&entry->error);
    zip_error_fini(&error);
    if (file != nullptr) std::fclose(file);
  }

  zip_int64_t FileFailed(int code) {
    if (systemError == 0) systemError = errno != 0 ? errno : EIO;
    zip_error_set(&error, code, systemError);
    return -1;
  }

  // The archive's own source: a new file, written and sought in, never read.
  static zip_int64_t ArchiveCommand(void* userdata, void* data, zip_uint64_t length,
                                    zip_source_cmd_t command) {
    State* state = static_cast<State*>(userdata);
    switch (command) {
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_BEGIN_WRITE,
            ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_COMMIT_WRITE,
            ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_REMOVE, -1);
      case ZIP_SOURCE_STAT:
        // "No such file": libzip then starts a new archive instead of reading one.
        zip_error_set(&state->error, ZIP_ER_READ, ENOENT);
        return -1;
      case ZIP_SOURCE_ERROR: return zip_error_to_data(&state->error, data, length);
      case ZIP_SOURCE_BEGIN_WRITE:
      case ZIP_SOURCE_ROLLBACK_WRITE:  // the caller discards the file
      case ZIP_SOURCE_REMOVE:
      case ZIP_SOURCE_FREE: return 0;
      case ZIP_SOURCE_WRITE: {
        errno = 0;
        if (std::fwrite(data, 1, length, state->file) != length) {
          return state->FileFailed(ZIP_ER_WRITE);
        }
        state->written += length;
        if (state->totalBytes > 0) {
          const std::uint64_t done = std::min(state->written, state->totalBytes);
          ConversionProgress.store(static_cast<int>(10 + 85 * done / state->totalBytes),
                                   std::memory_order_relaxed);
        }
        return static_cast<zip_int64_t>(length);
      }
      case ZIP_SOURCE_SEEK_WRITE: {
        const auto* seek = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &state->error);
        if (seek == nullptr) return -1;
        errno = 0;
        if (fseeko(state->file, static_cast<off_t>(seek->offset), seek->whence) != 0) {
          return state->FileFailed(ZIP_ER_SEEK);
        }
        return 0;
      }
      case ZIP_SOURCE_TELL_WRITE: {
        errno = 0;
        const off_t at = ftello(state->file);
        if (at < 0) return state->FileFailed(ZIP_ER_TELL);
        return static_cast<zip_int64_t>(at);
      }
      case ZIP_SOURCE_COMMIT_WRITE: {
        std::FILE* file = state->file;
        state->file = nullptr;
        errno = 0;
        const bool flushed = std::fflush(file) == 0;
        const int flushError = errno;
        errno = 0;
        const bool closed = std::fclose(file) == 0;
        if (!flushed) errno = flushError;
        if (!flushed || !closed) return state->FileFailed(ZIP_ER_CLOSE);
        return 0;
      }
      default: zip_error_set(&state->error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
  }

  static zip_int64_t EntryCommand(void* userdata, void* data, zip_uint64_t length,
                                  zip_source_cmd_t command) {
    Entry* entry = static_cast<Entry*>(userdata);
    switch (command) {
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              -1);
      case ZIP_SOURCE_OPEN:
      case ZIP_SOURCE_CLOSE:
      case ZIP_SOURCE_FREE: return 0;
      case ZIP_SOURCE_STAT: {
        zip_stat_t* status = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &entry->error);
        if (status == nullptr) return -1;
        zip_stat_init(status);
        status->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        status->size = entry->producer->size();
        status->mtime = std::time(nullptr);
        return sizeof(*status);
      }
      case ZIP_SOURCE_READ: {
        State* archive = entry->archive;
        const std::int64_t count =
            entry->producer->Read(static_cast<unsigned char*>(data), length, &archive->failure);
        if (count < 0) {
          archive->producerFailed = true;
          zip_error_set(&entry->error, ZIP_ER_READ, archive->failure.systemError);
          return -1;
        }
        return count;
      }
      case ZIP_SOURCE_ERROR: return zip_error_to_data(&entry->error, data, length);
      default: zip_error_set(&entry->error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
  }
};

StoredZipArchive::StoredZipArchive(std::unique_ptr<State> state) : state_(std::move(state)) {}

StoredZipArchive::~StoredZipArchive() = default;

std::unique_ptr<StoredZipArchive> StoredZipArchive::Create(const std::string& path,
                                                           std::uint64_t totalBytes, int* error) {
  auto state = std::make_unique<State>();
  zip_error_init(&state->error);
  state->totalBytes = totalBytes;
  errno = 0;
  state->file = std::fopen(path.c_str(), "wb");
  if (state->file == nullptr) {
    *error = errno != 0 ? errno : EIO;
    return nullptr;
  }
  // glibc ignores the size unless it is given the buffer too.
  state->fileBuffer.resize(kFileBufferBytes);
  std::setvbuf(state->file, state->fileBuffer.data(), _IOFBF, kFileBufferBytes);
  zip_error_t openError;
  zip_error_init(&openError);
  zip_source_t* source =
      zip_source_function_create(&State::ArchiveCommand, state.get(), &openError);
  if (source != nullptr) {
    state->zip = zip_open_from_source(source, ZIP_CREATE | ZIP_TRUNCATE, &openError);
    if (state->zip == nullptr) zip_source_free(source);
  }
  if (state->zip == nullptr) {
    *error = zip_error_code_system(&openError) != 0 ? zip_error_code_system(&openError) : ENOMEM;
    zip_error_fini(&openError);
    return nullptr;
  }
  zip_error_fini(&openError);
  return std::unique_ptr<StoredZipArchive>(new StoredZipArchive(std::move(state)));
}

bool StoredZipArchive::AddEntry(const std::string& name,
                                std::unique_ptr<ZipEntryProducer> producer) {
  auto entry = std::make_unique<State::Entry>();
  entry->archive = state_.get();
  entry->producer = std::move(producer);
  zip_error_init(&entry->error);
  zip_source_t* source = zip_source_function(state_->zip, &State::EntryCommand, entry.get());
  if (source == nullptr) {
    zip_error_fini(&entry->error);
    return false;
  }
  const zip_int64_t index = zip_file_add(state_->zip, name.c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(source);
    zip_error_fini(&entry->error);
    return false;
  }
  state_->entries.push_back(std::move(entry));
  return zip_set_file_compression(state_->zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) ==
         0;
}

bool StoredZipArchive::AddText(const std::string& name, std::string bytes) {
  return AddEntry(name, std::make_unique<TextProducer>(std::move(bytes)));
}

ConversionResult StoredZipArchive::Close() {
  ConversionResult result;
  if (zip_close(state_->zip) == 0) {
    state_->zip = nullptr;  // closing freed it
    return result;
  }
  if (state_->producerFailed) return state_->failure;
  result.status = ConversionStatus::kOutputWriteFailed;
  result.systemError = state_->systemError;
  if (result.systemError == 0)
    result.systemError = zip_error_code_system(zip_get_error(state_->zip));
  if (result.systemError == 0) result.systemError = EIO;
  return result;
}

ConversionResult WriteNewZipFile(const char* outputPath, bool replace, std::uint64_t totalBytes,
                                 const std::function<bool(StoredZipArchive&)>& addEntries) {
  ConversionResult result;
  int error = 0;
  std::unique_ptr<NewFileOutput> output = OpenNewFileOutput(outputPath, replace, &error);
  if (!output) {
    result.status = ConversionStatus::kOutputOpenFailed;
    result.systemError = error;
    return result;
  }
  // A device given with --overwrite has no temporary file: write it by name.
  const std::string target =
      output->temporaryPath().empty() ? std::string(outputPath) : output->temporaryPath();
  std::unique_ptr<StoredZipArchive> archive = StoredZipArchive::Create(target, totalBytes, &error);
  if (!archive) {
    output->Discard();
    result.status = ConversionStatus::kOutputWriteFailed;
    result.systemError = error;
    return result;
  }
  if (!addEntries(*archive)) {
    archive.reset();
    output->Discard();
    result.status = ConversionStatus::kOutputWriteFailed;
    result.systemError = ENOMEM;
    return result;
  }
  ConversionResult closed = archive->Close();
  archive.reset();  // the producers' threads end here
  if (!closed.ok()) {
    output->Discard();
    return closed;
  }
  std::error_code sizeUnknown;
  const std::uintmax_t size = std::filesystem::file_size(target, sizeUnknown);
  error = output->Finish();
  if (error != 0) {
    result.status = ConversionStatus::kOutputWriteFailed;
    result.systemError = error;
    return result;
  }
  ConversionProgress.store(100, std::memory_order_relaxed);
  result.bytesWritten = sizeUnknown ? 0 : static_cast<std::int64_t>(size);
  return result;
}

}  // namespace korvane
