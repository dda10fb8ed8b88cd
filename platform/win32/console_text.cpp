#include <windows.h>
#include <io.h>

#include <algorithm>

#include "cli/console_text.h"
#include "platform/win32/utf16_text.h"

namespace korvane::cli {

namespace {

// Pieces well below the 64 KiB that older consoles take at once.
constexpr std::size_t kConsolePiece = 8192;

bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }

}  // namespace

void WriteText(std::FILE* stream, const std::string& text) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) {
    std::fwrite(text.data(), 1, text.size(), stream);
    return;
  }
  std::fflush(stream);  // what the C runtime holds comes first
  const std::wstring wide = WideFromUtf8(text);
  std::size_t done = 0;
  while (done < wide.size()) {
    std::size_t piece = std::min(kConsolePiece, wide.size() - done);
    // Never split the two halves of a character outside the BMP.
    if (piece < wide.size() - done && IsHighSurrogate(wide[done + piece - 1])) --piece;
    DWORD written = 0;
    if (!WriteConsoleW(handle, wide.data() + done, static_cast<DWORD>(piece), &written, nullptr) ||
        written == 0) {
      return;
    }
    done += written;
  }
}

}  // namespace korvane::cli
