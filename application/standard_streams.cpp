#include "application/standard_streams.h"

#include <cerrno>
#include <cstdio>

#include "conversion/input/open_file.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace korvane::application {

namespace {

// The bytes as they are: no line ends turned into CR LF on Windows.
void MakeBinary(std::FILE* stream) {
#ifdef _WIN32
  _setmode(_fileno(stream), _O_BINARY);
#else
  (void)stream;
#endif
}

// Written front to back into a stream; closed at the end when it is its own.
class StreamOutput final : public TableOutput {
 public:
  StreamOutput(std::FILE* stream, bool own) : stream_(stream), own_(own) {}
  ~StreamOutput() override { Close(); }
  StreamOutput(const StreamOutput&) = delete;
  StreamOutput& operator=(const StreamOutput&) = delete;

  int Write(const char* data, std::size_t size) override {
    if (std::fwrite(data, 1, size, stream_) == size) return 0;
    return errno != 0 ? errno : EIO;
  }
  int Finish() override {
    const bool flushed = std::fflush(stream_) == 0 && !std::ferror(stream_);
    const int error = flushed ? 0 : errno != 0 ? errno : EIO;
    const int closeError = Close();
    return error != 0 ? error : closeError;
  }
  void Discard() override {
    std::fflush(stream_);
    Close();
  }

 private:
  int Close() {
    if (!own_ || stream_ == nullptr) return 0;
    const int error = std::fclose(stream_) == 0 ? 0 : errno != 0 ? errno : EIO;
    stream_ = nullptr;
    return error;
  }

  std::FILE* stream_;
  bool own_;
};

}  // namespace

std::unique_ptr<WaveInput> OpenStandardInput(const char* /*path*/, int* error) {
  MakeBinary(stdin);
  // A copy of the descriptor: the input closes its own, and standard input
  // stays open for the rest of the batch.
#ifdef _WIN32
  const int descriptor = _dup(_fileno(stdin));
  std::FILE* file = descriptor >= 0 ? _fdopen(descriptor, "rb") : nullptr;
#else
  const int descriptor = ::dup(STDIN_FILENO);
  std::FILE* file = descriptor >= 0 ? ::fdopen(descriptor, "rb") : nullptr;
#endif
  if (file == nullptr) {
    *error = errno != 0 ? errno : EBADF;
    return nullptr;
  }
  std::setvbuf(file, nullptr, _IONBF, 0);
  return AdoptFileWaveInput(file);
}

std::unique_ptr<TableOutput> OpenStandardOutput(const char* /*path*/, int* /*error*/) {
  MakeBinary(stdout);
  return std::make_unique<StreamOutput>(stdout, false);
}

std::unique_ptr<TableOutput> OpenDeviceOutput(const char* path, int* error) {
  std::FILE* stream = OpenFile(path, "ab", error);
  if (stream == nullptr) return nullptr;
  return std::make_unique<StreamOutput>(stream, true);
}

bool NamesStandardInput(const std::string& input, bool dashIsStandardStream) {
  return dashIsStandardStream && input == kStandardStream;
}

OpenWaveInputFunction InputOpener(const std::string& input, bool dashIsStandardStream) {
  return NamesStandardInput(input, dashIsStandardStream) ? &OpenStandardInput : nullptr;
}

}  // namespace korvane::application
