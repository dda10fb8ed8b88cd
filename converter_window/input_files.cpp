/*
 * Turns a mixed list of file and folder names into a flat list of absolute paths. ExpandInputs
 * makes a name absolute, looks up its attributes, then keeps it or puts the sorted result of
 * WaveformFilesIn in its place. The order of the given names is kept, and duplicates stay in.
 */
#include "input_files.h"

#include <windows.h>

#include <algorithm>

#include "platform/win32/extended_length_path.h"

namespace korvane::converter_window {

namespace {

std::wstring Absolute(const std::wstring& name) {
  const DWORD needed = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return name;
  std::wstring full(needed, L'\0');
  // The first call counts the terminating null, the second does not: C:\a.wfm gives 9, then 8. A
  // length of needed or more means the path no longer fitted, and the name is returned unchanged.
  const DWORD length = GetFullPathNameW(name.c_str(), needed, &full[0], nullptr);
  full.resize(length);
  return length != 0 && length < needed ? full : name;
}

bool EndsWithWaveformExtension(const std::wstring& name) {
  const std::wstring extension = kWaveformPattern + 1;  // ".wfm"
  // Strictly longer, so a file named just ".wfm" is left out; the check also keeps the pointer
  // below from starting before the text.
  return name.size() > extension.size() &&
         CompareStringOrdinal(name.c_str() + name.size() - extension.size(),
                              static_cast<int>(extension.size()), extension.c_str(),
                              static_cast<int>(extension.size()), TRUE) == CSTR_EQUAL;
}

// The waveform files directly in folder, in name order (ignoring case).
std::vector<std::wstring> WaveformFilesIn(const std::wstring& folder) {
  std::vector<std::wstring> names;
  // The extended form: a folder deeper than 260 characters is listed too.
  const std::wstring pattern = ExtendedLengthPath(folder + L"\\*", folder);
  WIN32_FIND_DATAW found{};
  HANDLE search =
      FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
        EndsWithWaveformExtension(found.cFileName)) {
      names.emplace_back(found.cFileName);
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_LESS_THAN;
  });
  std::wstring prefix = folder;
  if (!prefix.empty() && prefix.back() != L'\\' && prefix.back() != L'/') prefix += L'\\';
  for (std::wstring& name : names) name = prefix + name;
  return names;
}

}  // namespace

std::vector<std::wstring> ExpandInputs(const std::vector<std::wstring>& names) {
  std::vector<std::wstring> inputs;
  for (const std::wstring& name : names) {
    const std::wstring absolute = Absolute(name);
    const DWORD attributes = GetFileAttributesW(ExtendedLengthPath(absolute, absolute).c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit too; without the first test a
    // missing name would be listed as a folder and dropped.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      for (std::wstring& file : WaveformFilesIn(absolute)) inputs.push_back(std::move(file));
    } else {
      inputs.push_back(absolute);
    }
  }
  return inputs;
}

}  // namespace korvane::converter_window
