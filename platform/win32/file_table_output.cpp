// Table output on Windows. An existing file is appended to through a handle
// opened for writing at its end, shared with other programs, that remembers
// how long the file was so a failed conversion can be undone; a missing one
// is made as a new file that gets its name only when the table is complete
// (new_file_output.cpp). Paths are UTF-8, opened through the wide API in
// their extended-length form.
#include <windows.h>

#include <cerrno>
#include <string>

#include "conversion/job/table_output.h"
#include "platform/win32/extended_length_path.h"
#include "platform/win32/system_error.h"
#include "platform/win32/write_all.h"

namespace korvane {

namespace {

constexpr int kAttempts = 100;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

class Win32AppendingOutput final : public TableOutput {
 public:
  Win32AppendingOutput(HANDLE file, std::wstring path, LARGE_INTEGER originalSize)
      : file_(file), path_(std::move(path)), originalSize_(originalSize) {}

  ~Win32AppendingOutput() override {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  }

  int Write(const char* data, std::size_t size) override { return WriteAll(file_, data, size); }

  int Finish() override {
    const HANDLE file = file_;
    file_ = INVALID_HANDLE_VALUE;
    if (!CloseHandle(file)) {
      const int error = ErrnoFromWin32Error(GetLastError());
      Restore();
      return error;
    }
    return 0;
  }

  void Discard() override {
    if (file_ == INVALID_HANDLE_VALUE) return;
    if (SetFilePointerEx(file_, originalSize_, nullptr, FILE_BEGIN)) SetEndOfFile(file_);
    CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
  }

 private:
  // Undo after the handle is gone: reopen the path and cut it back.
  void Restore() {
    const HANDLE file = CreateFileW(path_.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    if (SetFilePointerEx(file, originalSize_, nullptr, FILE_BEGIN)) SetEndOfFile(file);
    CloseHandle(file);
  }

  HANDLE file_;
  std::wstring path_;
  LARGE_INTEGER originalSize_;
};

}  // namespace

std::unique_ptr<TableOutput> OpenFileTableOutput(const char* path, int* error) {
  const std::wstring widePath = ExtendedLengthPathOf(path);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const HANDLE file = CreateFileW(widePath.c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD code = GetLastError();
      if (code != ERROR_FILE_NOT_FOUND) {
        *error = ErrnoFromWin32Error(code);
        return nullptr;
      }
      std::unique_ptr<TableOutput> created = OpenNewFileTableOutput(path, error);
      if (created || *error != EEXIST) return created;
      continue;  // created meanwhile by someone else: append to it
    }
    LARGE_INTEGER size{};
    LARGE_INTEGER zero{};
    if (GetFileType(file) == FILE_TYPE_DISK && !SetFilePointerEx(file, zero, &size, FILE_END)) {
      *error = ErrnoFromWin32Error(GetLastError());
      CloseHandle(file);
      return nullptr;
    }
    return std::make_unique<Win32AppendingOutput>(file, widePath, size);
  }
  *error = EEXIST;
  return nullptr;
}

}  // namespace korvane
