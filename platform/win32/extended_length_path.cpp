#include "platform/win32/extended_length_path.h"

#include <windows.h>

#include <cwchar>
#include <vector>

#include "platform/win32/utf16_text.h"

namespace korvane {

namespace {

const wchar_t kExtendedPrefix[] = L"\\\\?\\";
const wchar_t kExtendedUncPrefix[] = L"\\\\?\\UNC\\";
const wchar_t kDevicePrefix[] = L"\\\\.\\";

bool StartsWith(const std::wstring& text, const wchar_t* prefix) {
  return text.compare(0, std::wcslen(prefix), prefix) == 0;
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

bool StartsWithDrive(const std::wstring& path) {
  return path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == L':';
}

// "D:name" or "D:": a drive, but not its root.
bool IsDriveRelative(const std::wstring& path) {
  return StartsWithDrive(path) && (path.size() == 2 || !IsSeparator(path[2]));
}

wchar_t UpperAscii(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c; }

bool SameAsciiIgnoringCase(const std::wstring& a, const wchar_t* b) {
  const std::size_t length = std::wcslen(b);
  if (a.size() != length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

// The root of an absolute path with "\" separators, in the extended form
// ("\\?\C:", "\\?\UNC\server\share"), and where the names after it begin.
// False for a relative path, and for a UNC path without a share.
bool SplitRoot(const std::wstring& path, std::wstring* root, std::size_t* namesStart) {
  const auto uncRoot = [&](std::size_t serverStart) {
    const std::size_t serverEnd = path.find(L'\\', serverStart);
    if (serverEnd == std::wstring::npos || serverEnd == serverStart) return false;
    std::size_t shareEnd = path.find(L'\\', serverEnd + 1);
    if (shareEnd == std::wstring::npos) shareEnd = path.size();
    if (shareEnd == serverEnd + 1) return false;
    *root = kExtendedUncPrefix + path.substr(serverStart, shareEnd - serverStart);
    *namesStart = shareEnd;
    return true;
  };
  if (StartsWith(path, kExtendedUncPrefix)) return uncRoot(std::wcslen(kExtendedUncPrefix));
  if (StartsWith(path, kExtendedPrefix)) {
    const std::wstring rest = path.substr(std::wcslen(kExtendedPrefix));
    if (!StartsWithDrive(rest)) return false;
    *root = path.substr(0, std::wcslen(kExtendedPrefix) + 2);
    *namesStart = root->size();
    return true;
  }
  if (path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\') return uncRoot(2);
  if (StartsWithDrive(path) && path.size() >= 3 && path[2] == L'\\') {
    *root = kExtendedPrefix + path.substr(0, 2);
    *namesStart = 2;
    return true;
  }
  return false;
}

// Adds the names of text (separated by "\") to names as the system reads
// them: "." and empty names go, ".." takes the one before it away (never the
// root), a single trailing "." is dropped ("a." names "a", while "..." is a
// name). With lastIsFinal, the last name also loses every trailing dot and
// space, as the system's clean-up of a whole path does.
void AppendNames(const std::wstring& text, bool lastIsFinal, std::vector<std::wstring>* names) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(L'\\', start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring name = text.substr(start, end - start);
    if (name == L"..") {
      if (!names->empty()) names->pop_back();
    } else if (!name.empty() && name != L".") {
      if (name.size() >= 2 && name.back() == L'.' && name[name.size() - 2] != L'.') {
        name.pop_back();
      }
      if (lastIsFinal && end == text.size()) {
        while (!name.empty() && (name.back() == L'.' || name.back() == L' ')) name.pop_back();
      }
      if (!name.empty()) names->push_back(name);
    }
    start = end + 1;
  }
}

// A name the system reads as a device in any folder: "NUL", "con ",
// "COM1:". A name with an extension ("nul.txt") is a file, as current
// Windows has it.
bool IsDeviceName(std::wstring name, std::wstring* device) {
  const std::size_t colon = name.find(L':');
  if (colon != std::wstring::npos) name.erase(colon);
  while (!name.empty() && name.back() == L' ') name.pop_back();
  static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
  bool found = false;
  for (const wchar_t* known : kDevices) found = found || SameAsciiIgnoringCase(name, known);
  if (name.size() == 4 && name[3] >= L'1' && name[3] <= L'9') {
    const std::wstring stem = name.substr(0, 3);
    found = found || SameAsciiIgnoringCase(stem, L"COM") || SameAsciiIgnoringCase(stem, L"LPT");
  }
  if (found) *device = name;
  return found;
}

std::wstring WithBackslashes(std::wstring path) {
  for (wchar_t& c : path) c = c == L'/' ? L'\\' : c;
  return path;
}

}  // namespace

std::wstring ExtendedLengthPath(const std::wstring& path, const std::wstring& currentFolder) {
  if (path.empty() || StartsWith(path, kExtendedPrefix) || StartsWith(path, L"\\??\\")) {
    return path;
  }
  const std::wstring text = WithBackslashes(path);
  if (StartsWith(text, kDevicePrefix)) return text;

  std::wstring root;
  std::size_t namesStart = 0;
  std::vector<std::wstring> names;
  if (!SplitRoot(text, &root, &namesStart)) {
    if (StartsWith(text, L"\\\\")) return text;  // a server without a share
    const std::wstring folder = WithBackslashes(currentFolder);
    std::wstring folderRoot;
    std::size_t folderNamesStart = 0;
    if (!SplitRoot(folder, &folderRoot, &folderNamesStart)) return text;
    const bool folderOnSameDrive = StartsWithDrive(text) &&
                                   folderRoot.size() == std::wcslen(kExtendedPrefix) + 2 &&
                                   UpperAscii(folderRoot[4]) == UpperAscii(text[0]);
    if (StartsWithDrive(text) && !folderOnSameDrive) {
      root = kExtendedPrefix + text.substr(0, 2);
    } else {
      root = folderRoot;
      if (text[0] != L'\\') AppendNames(folder.substr(folderNamesStart), false, &names);
    }
    namesStart = StartsWithDrive(text) ? 2 : 0;
  }
  AppendNames(text.substr(namesStart), text.back() != L'\\', &names);

  std::wstring device;
  if (!StartsWith(root, kExtendedUncPrefix) && !names.empty() &&
      IsDeviceName(names.back(), &device)) {
    return kDevicePrefix + device;
  }
  std::wstring extended = root;
  for (const std::wstring& name : names) extended += L"\\" + name;
  if (names.empty()) extended += L"\\";
  return extended;
}

std::wstring ExtendedLengthPathOf(const std::string& utf8Path) {
  const std::wstring path = WideFromUtf8(utf8Path);
  std::wstring folder(MAX_PATH, L'\0');
  for (;;) {
    // GetFullPathNameW("D:") gives drive D's current folder; the process's
    // own is the one every other relative name starts from.
    const DWORD length =
        IsDriveRelative(path)
            ? GetFullPathNameW(path.substr(0, 2).c_str(), static_cast<DWORD>(folder.size()),
                               &folder[0], nullptr)
            : GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), &folder[0]);
    if (length == 0) {
      folder.clear();
      break;
    }
    if (length < folder.size()) {
      folder.resize(length);
      break;
    }
    folder.resize(length);
  }
  return ExtendedLengthPath(path, folder);
}

}  // namespace korvane
