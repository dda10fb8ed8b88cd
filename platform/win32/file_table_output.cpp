// Table output on Windows: a handle opened for writing at the end of the file,
// shared with other programs, that remembers how long the file was so a
// failed conversion can be undone. Paths are in the ANSI code page.
#include <windows.h>

#include <string>

#include "conversion/table_output.h"
#include "platform/win32/system_error.h"
#include "platform/win32/write_all.h"

namespace korvane {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

class Win32FileTableOutput final : public TableOutput {
 public:
  Win32FileTableOutput(HANDLE file, std::string path, bool created, LARGE_INTEGER originalSize)
      : file_(file), path_(std::move(path)), created_(created), originalSize_(originalSize) {}

  ~Win32FileTableOutput() override {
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
    if (file_ != INVALID_HANDLE_VALUE && !created_) {
      if (SetFilePointerEx(file_, originalSize_, nullptr, FILE_BEGIN)) SetEndOfFile(file_);
    }
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    if (created_) DeleteFileA(path_.c_str());
  }

 private:
  // Undo after the handle is gone: reopen the path and cut it back.
  void Restore() {
    if (created_) {
      DeleteFileA(path_.c_str());
      return;
    }
    const HANDLE file = CreateFileA(path_.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    if (SetFilePointerEx(file, originalSize_, nullptr, FILE_BEGIN)) SetEndOfFile(file);
    CloseHandle(file);
  }

  HANDLE file_;
  std::string path_;
  bool created_;
  LARGE_INTEGER originalSize_;
};

}  // namespace

std::unique_ptr<TableOutput> OpenFileTableOutput(const char* path, int* error) {
  for (;;) {
    HANDLE file = CreateFileA(path, GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    bool created = false;
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND) {
      // CREATE_NEW tells us that this conversion created the file, so a
      // failure removes it rather than leaving a partial table behind.
      file = CreateFileA(path, GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
      if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) continue;
      created = file != INVALID_HANDLE_VALUE;
    }
    if (file == INVALID_HANDLE_VALUE) {
      *error = ErrnoFromWin32Error(GetLastError());
      return nullptr;
    }
    LARGE_INTEGER size{};
    LARGE_INTEGER zero{};
    if (GetFileType(file) == FILE_TYPE_DISK) {
      if (!SetFilePointerEx(file, zero, &size, FILE_END)) {
        *error = ErrnoFromWin32Error(GetLastError());
        CloseHandle(file);
        if (created) DeleteFileA(path);
        return nullptr;
      }
    }
    return std::make_unique<Win32FileTableOutput>(file, path, created, size);
  }
}

}  // namespace korvane
