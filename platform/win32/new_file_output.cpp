// A new output file on Windows: written under a temporary name in the same
// folder and moved into place when complete (MoveFileEx, replacing only when
// asked), so a failure or a kill leaves the earlier file as it was. Paths
// are UTF-8, given to the wide API in their extended-length form.
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "conversion/job/table_output.h"
#include "platform/win32/extended_length_path.h"
#include "platform/win32/system_error.h"
#include "platform/win32/write_all.h"

namespace korvane {

namespace {

constexpr int kAttempts = 100;
// Full sharing lets a temporary file be opened again by its name while this handle is still open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Keeps the temporary file in the destination's folder. For process 1234 and serial 0, "out\a.csv"
// becomes "out\.a.csv.1234-0.part". The colon counts as a separator, so "C:a.csv" keeps its "C:"
// in front.
std::string TemporaryPathFor(const std::string& path, unsigned serial) {
  const std::size_t separator = path.find_last_of("/\\:");
  const std::size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
  return path.substr(0, nameStart) + "." + path.substr(nameStart) + "." +
         std::to_string(GetCurrentProcessId()) + "-" + std::to_string(serial) + ".part";
}

class Win32NewFileOutput final : public NewFileOutput {
 public:
  // path and wideTemporary as the wide API takes them, temporary as the
  // UTF-8 name callers see; both temporaries empty for a device, which is
  // written directly.
  Win32NewFileOutput(HANDLE file, std::wstring path, std::string temporary,
                     std::wstring wideTemporary, bool replace)
      : file_(file),
        path_(std::move(path)),
        temporary_(std::move(temporary)),
        wideTemporary_(std::move(wideTemporary)),
        replace_(replace) {}

  ~Win32NewFileOutput() override { Discard(); }

  const std::string& temporaryPath() const override { return temporary_; }

  int Write(const char* data, std::size_t size) override { return WriteAll(file_, data, size); }

  int Finish() override {
    const HANDLE file = file_;
    file_ = INVALID_HANDLE_VALUE;
    if (!CloseHandle(file)) {
      const int error = ErrnoFromWin32Error(GetLastError());
      RemoveTemporary();
      return error;
    }
    if (temporary_.empty()) return 0;
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace_ ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!MoveFileExW(wideTemporary_.c_str(), path_.c_str(), flags)) {
      const int error = ErrnoFromWin32Error(GetLastError());
      RemoveTemporary();
      return error;
    }
    temporary_.clear();
    wideTemporary_.clear();
    return 0;
  }

  void Discard() override {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    RemoveTemporary();
  }

 private:
  void RemoveTemporary() {
    if (!temporary_.empty()) DeleteFileW(wideTemporary_.c_str());
    temporary_.clear();
    wideTemporary_.clear();
  }

  HANDLE file_;
  std::wstring path_;
  std::string temporary_;
  std::wstring wideTemporary_;
  bool replace_;
};

}  // namespace

std::unique_ptr<NewFileOutput> OpenNewFileOutput(const char* path, bool replace, int* error) {
  const std::wstring widePath = ExtendedLengthPathOf(path);
  // A device (NUL, a pipe) exists whatever its attributes say: a new file
  // may not take its name, as on Linux.
  const bool namesDevice = widePath.compare(0, 4, L"\\\\.\\") == 0;
  if (namesDevice && !replace) {
    *error = EEXIST;
    return nullptr;
  }
  const DWORD attributes = GetFileAttributesW(widePath.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (!replace) {
      *error = EEXIST;
      return nullptr;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      *error = EISDIR;
      return nullptr;
    }
  }
  // A device (NUL) cannot be replaced: write into it.
  if (replace) {
    const HANDLE device = CreateFileW(widePath.c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (device != INVALID_HANDLE_VALUE) {
      if (GetFileType(device) != FILE_TYPE_DISK) {
        return std::make_unique<Win32NewFileOutput>(device, widePath, "", L"", replace);
      }
      CloseHandle(device);
    }
  }
  static std::atomic<unsigned> serial{0};
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string temporary = TemporaryPathFor(path, serial.fetch_add(1));
    std::wstring wideTemporary = ExtendedLengthPathOf(temporary);
    const HANDLE file = CreateFileW(wideTemporary.c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      return std::make_unique<Win32NewFileOutput>(file, widePath, std::move(temporary),
                                                  std::move(wideTemporary), replace);
    }
    const DWORD code = GetLastError();
    if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
      *error = ErrnoFromWin32Error(code);
      return nullptr;
    }
  }
  *error = EEXIST;
  return nullptr;
}

// An existing file gives EEXIST, which OpenFileTableOutput takes as a sign to try appending again.
std::unique_ptr<TableOutput> OpenNewFileTableOutput(const char* path, int* error) {
  return OpenNewFileOutput(path, false, error);
}

std::unique_ptr<TableOutput> OpenReplacingFileTableOutput(const char* path, int* error) {
  return OpenNewFileOutput(path, true, error);
}

}  // namespace korvane
