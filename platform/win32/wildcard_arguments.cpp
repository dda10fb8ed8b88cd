// Wildcards expanded through FindFirstFileExW on the extended-length form of
// the pattern, so that they match every name the folder holds, in folders of
// any name and depth. The C runtime's own expansion, used before, went
// through the ANSI code page and the 260-character limit.
#include <windows.h>

#include <algorithm>

#include "cli/wildcard_arguments.h"
#include "platform/win32/extended_length_path.h"
#include "platform/win32/utf16_text.h"

namespace korvane::cli {

namespace {

// What comes before the last name, as typed: "data\", "C:", "".
std::string FolderPart(const std::string& argument) {
  const std::size_t separator = argument.find_last_of("/\\");
  if (separator != std::string::npos) return argument.substr(0, separator + 1);
  if (argument.size() >= 2 && argument[1] == ':') return argument.substr(0, 2);
  return std::string();
}

std::vector<std::wstring> MatchingNames(const std::string& pattern) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileExW(ExtendedLengthPathOf(pattern).c_str(), FindExInfoBasic,
                                         &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  // NTFS lists names sorted, FAT in the order they were made: sorted here,
  // ignoring case, the inputs come in the same order on both.
  std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                static_cast<int>(b.size()), TRUE) == CSTR_LESS_THAN;
  });
  return names;
}

}  // namespace

std::vector<std::string> ExpandWildcards(const std::vector<std::string>& arguments) {
  std::vector<std::string> expanded;
  for (const std::string& argument : arguments) {
    const std::string folder = FolderPart(argument);
    if (argument.find_first_of("*?", folder.size()) == std::string::npos) {
      expanded.push_back(argument);
      continue;
    }
    const std::vector<std::wstring> names = MatchingNames(argument);
    if (names.empty()) expanded.push_back(argument);
    for (const std::wstring& name : names) expanded.push_back(folder + Utf8FromWide(name));
  }
  return expanded;
}

}  // namespace korvane::cli
