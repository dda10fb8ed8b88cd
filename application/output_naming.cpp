/*
 * Derives output paths from input paths as plain text, without touching the file system.
 * OutputPathFor picks the rule, and wherever a folder is split from a name the work goes through
 * FileNameStart, so the path style decides in one place what separates them.
 */
#include "application/output_naming.h"

#include <cctype>

namespace korvane::application {

namespace {

bool IsSeparator(char c, PathStyle style) {
  if (style == PathStyle::kWindows) return c == '/' || c == '\\' || c == ':';
  return c == '/';
}

std::size_t FileNameStart(const std::string& path, PathStyle style) {
  std::size_t start = path.size();
  while (start > 0 && !IsSeparator(path[start - 1], style)) --start;
  return start;
}

}  // namespace

bool EndsWithExtension(const std::string& path, const std::string& extension) {
  if (path.size() <= extension.size()) return false;
  std::string tail = path.substr(path.size() - extension.size());
  // Only the path's tail is lowered, so extension must be given in lower case.
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == extension;
}

std::string FileNamePart(const std::string& path, PathStyle style) {
  return path.substr(FileNameStart(path, style));
}

std::string ReplaceExtension(const std::string& path, const std::string& extension,
                             PathStyle style) {
  const std::size_t nameStart = FileNameStart(path, style);
  const std::size_t dot = path.rfind('.');
  // A dot in a folder does not count: in "a.b/cap1" it is at 1 and the name starts at 4, so the
  // extension is appended.
  if (dot != std::string::npos && dot > nameStart) return path.substr(0, dot) + extension;
  return path + extension;
}

std::string OutputPathFor(const std::string& input, const std::string& outputFile,
                          const std::string& outputFolder, PathStyle style,
                          const std::string& extension) {
  if (!outputFile.empty()) return outputFile;
  if (outputFolder.empty()) return ReplaceExtension(input, extension, style);
  std::string folder = outputFolder;
  // back() needs a non-empty folder, which the return above ensures.
  if (!IsSeparator(folder.back(), style)) folder += '/';
  return folder + ReplaceExtension(FileNamePart(input, style), extension, style);
}

}  // namespace korvane::application
