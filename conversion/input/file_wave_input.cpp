#include "conversion/job/wave_input.h"

#include <cerrno>
#include <cstdio>

#include "conversion/input/open_file.h"
#include "conversion/input/open_file_size.h"

namespace korvane {

namespace {

class FileWaveInput final : public WaveInput {
 public:
  explicit FileWaveInput(std::FILE* file) : file_(file) {}
  ~FileWaveInput() override { std::fclose(file_); }
  FileWaveInput(const FileWaveInput&) = delete;
  FileWaveInput& operator=(const FileWaveInput&) = delete;

  int Read(unsigned char* out, std::size_t size, std::size_t* got) override {
    *got = 0;
    while (*got < size) {
      errno = 0;
      const std::size_t arrived = std::fread(out + *got, 1, size - *got, file_);
      *got += arrived;
      if (arrived == 0) {
        if (!std::ferror(file_)) break;  // the end of the file
        const int error = errno != 0 ? errno : EIO;
        std::clearerr(file_);
        return error;
      }
    }
    // A later read must see bytes appended meanwhile, not a remembered end.
    std::clearerr(file_);
    return 0;
  }

  int Seek(std::int64_t offset) override { return SeekOpenFile(file_, offset); }

  std::int64_t Size() override { return SizeOfOpenFile(file_); }

 private:
  std::FILE* file_;
};

}  // namespace

std::unique_ptr<WaveInput> OpenFileWaveInput(const char* path, int* error) {
  std::FILE* file = OpenFile(path, "rb", error);
  if (file == nullptr) return nullptr;
  // Unbuffered: the blocks are large, and a buffer filled ahead of them would
  // hand out bytes from before the file changed as if read after.
  std::setvbuf(file, nullptr, _IONBF, 0);
  return AdoptFileWaveInput(file);
}

std::unique_ptr<WaveInput> AdoptFileWaveInput(std::FILE* file) {
  return std::make_unique<FileWaveInput>(file);
}

}  // namespace korvane
