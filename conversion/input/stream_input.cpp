/*
 * Prepares streams that can be read only once. LookAhead takes one byte to learn whether there is
 * anything, and wraps the stream so that the byte is handed out again. CopyToTemporaryFile instead
 * drains the stream into a temporary file, whose size can be told and which can be read in the
 * stream's place.
 */
#include "conversion/input/stream_input.h"

#include <cerrno>
#include <cstdio>
#include <vector>

namespace korvane {

namespace {

// Puts the byte already taken back in front of the stream: the first read of at least one byte
// delivers it, and the rest comes from the stream.
class LookedAheadInput final : public WaveInput {
 public:
  LookedAheadInput(std::unique_ptr<WaveInput> stream, unsigned char first)
      : stream_(std::move(stream)), first_(first) {}

  int Read(unsigned char* out, std::size_t size, std::size_t* got) override {
    *got = 0;
    // Returns before first_ is touched, as out has no room for it.
    if (size == 0) return 0;
    std::size_t offset = 0;
    if (pending_) {
      out[0] = first_;
      pending_ = false;
      offset = 1;
    }
    std::size_t arrived = 0;
    const int error = stream_->Read(out + offset, size - offset, &arrived);
    *got = offset + arrived;
    return error;
  }
  int Seek(std::int64_t offset) override { return stream_->Seek(offset); }
  std::int64_t Size() override { return stream_->Size(); }

 private:
  std::unique_ptr<WaveInput> stream_;
  unsigned char first_;
  bool pending_ = true;
};

// The error a failed C library call left, or EIO when it left none.
int LastErrorOrIo() { return errno != 0 ? errno : EIO; }

// Lets each error path fill in failure and return null in one statement.
std::unique_ptr<WaveInput> Failed(ConversionResult* failure, ConversionStatus status, int error) {
  failure->status = status;
  failure->systemError = error;
  return nullptr;
}

// Pieces of this size go through the page cache cheaply.
constexpr std::size_t kCopyPiece = 128 * 1024;

}  // namespace

std::unique_ptr<WaveInput> LookAhead(std::unique_ptr<WaveInput> stream, bool* empty, int* error) {
  unsigned char first = 0;
  std::size_t got = 0;
  *error = stream->Read(&first, 1, &got);
  if (*error != 0) return nullptr;
  *empty = got == 0;
  // With no byte to give back, the stream needs no wrapper.
  if (*empty) return stream;
  return std::make_unique<LookedAheadInput>(std::move(stream), first);
}

std::unique_ptr<WaveInput> CopyToTemporaryFile(std::unique_ptr<WaveInput> stream,
                                               const unsigned char* skipped,
                                               std::size_t skippedSize, std::int64_t byteLimit,
                                               const std::atomic<bool>* cancel,
                                               ConversionResult* failure) {
  // Cleared before each C library call, so that LastErrorOrIo cannot report an older failure.
  errno = 0;
  std::FILE* file = std::tmpfile();
  if (file == nullptr) return Failed(failure, ConversionStatus::kStreamCopyFailed, LastErrorOrIo());
  // From here copy owns file, and the raw pointer is used only while copy lives.
  std::unique_ptr<WaveInput> copy = AdoptFileWaveInput(file);  // closes the file on return
  errno = 0;
  if (std::fwrite(skipped, 1, skippedSize, file) != skippedSize) {
    return Failed(failure, ConversionStatus::kStreamCopyFailed, LastErrorOrIo());
  }
  // One byte past the limit tells a stream that goes on past it.
  std::int64_t left = byteLimit < INT64_MAX ? byteLimit + 1 : INT64_MAX;
  std::vector<unsigned char> piece(kCopyPiece);
  while (left > 0) {
    // Checked once per piece, so a read that is waiting for data finishes first.
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
      return Failed(failure, ConversionStatus::kCancelled, 0);
    }
    // With a limit of 200000, left starts at 200001: the pieces are 131072 and then 68929 bytes.
    const std::size_t want = left < static_cast<std::int64_t>(piece.size())
                                 ? static_cast<std::size_t>(left)
                                 : piece.size();
    std::size_t got = 0;
    const int error = stream->Read(piece.data(), want, &got);
    if (error != 0) return Failed(failure, ConversionStatus::kInputReadFailed, error);
    errno = 0;
    if (got > 0 && std::fwrite(piece.data(), 1, got, file) != got) {
      return Failed(failure, ConversionStatus::kStreamCopyFailed, LastErrorOrIo());
    }
    left -= static_cast<std::int64_t>(got);
    if (got < want) break;  // the end of the stream
  }
  errno = 0;
  // Written bytes may still sit in the C library's buffer, so a full disk may show only here.
  if (std::fflush(file) != 0) {
    return Failed(failure, ConversionStatus::kStreamCopyFailed, LastErrorOrIo());
  }
  const int error = copy->Seek(static_cast<std::int64_t>(skippedSize));
  if (error != 0) return Failed(failure, ConversionStatus::kStreamCopyFailed, error);
  return copy;
}

}  // namespace korvane
