// Wildcards expanded over the names FindFirstFileExW lists in the
// extended-length form of the pattern's folder, so that they match every
// name the folder holds, in folders of any name and depth. The C runtime's own expansion, used
// before, went through the ANSI code page and the 260-character limit.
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

bool SameIgnoringCase(wchar_t a, wchar_t b) {
  return CompareStringOrdinal(&a, 1, &b, 1, TRUE) == CSTR_EQUAL;
}

// name against pattern as a POSIX shell matches: "*" any run of characters,
// "?" one, case ignored as the file system ignores it. The system's own
// matching, not used, also tries the short 8.3 names ("*.wfm" finds
// "cap.wfmx" through CAP~1.WFM), lets "*.*" match names without a dot and
// takes a "?" for half a character outside the BMP.
bool MatchesPattern(const std::wstring& name, const std::wstring& pattern) {
  std::size_t n = 0;
  std::size_t p = 0;
  std::size_t starAt = std::wstring::npos;  // the last "*" seen, and where it began to match
  std::size_t starMatch = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == L'*') {
      starAt = p++;
      starMatch = n;
    } else if (p < pattern.size() &&
               (pattern[p] == L'?' || SameIgnoringCase(pattern[p], name[n]))) {
      // "?" takes a character outside the BMP whole, both its halves.
      const bool pair = pattern[p] == L'?' && IS_HIGH_SURROGATE(name[n]) && n + 1 < name.size() &&
                        IS_LOW_SURROGATE(name[n + 1]);
      ++p;
      n += pair ? 2 : 1;
    } else if (starAt != std::wstring::npos) {
      p = starAt + 1;
      n = ++starMatch;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

// Every name of the pattern's folder, matched here.
std::vector<std::wstring> MatchingNames(const std::string& pattern) {
  const std::string folder = FolderPart(pattern);
  const std::wstring widePattern = WideFromUtf8(pattern.substr(folder.size()));
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  const HANDLE search =
      FindFirstFileExW(ExtendedLengthPathOf(folder + "*").c_str(), FindExInfoBasic, &found,
                       FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    // A name that begins with "." is left out unless the pattern begins so,
    // as a shell leaves out hidden files.
    const std::wstring name = found.cFileName;
    if ((name[0] != L'.' || widePattern[0] == L'.') && name != L"." && name != L".." &&
        MatchesPattern(name, widePattern)) {
      names.push_back(name);
    }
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
