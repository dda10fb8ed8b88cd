/*
 * Works out output paths from the text of the names alone, without asking the file system. An
 * explicit output file wins; otherwise the input's name gets the .csv extension, either beside the
 * input or in the output folder.
 */
#include "cli/output_naming.h"

namespace korvane::cli {

namespace {

bool IsSeparator(char c) {
#ifdef _WIN32
  return c == '/' || c == '\\' || c == ':';  // "C:cap1.wfm" names cap1.wfm too
#else
  return c == '/';
#endif
}

std::size_t FileNameStart(const std::string& path) {
  std::size_t start = path.size();
  while (start > 0 && !IsSeparator(path[start - 1])) --start;
  return start;
}

}  // namespace

std::string FileNamePart(const std::string& path) {
  return path.substr(FileNameStart(path));
}

std::string ReplaceExtensionWithCsv(const std::string& path) {
  const std::size_t nameStart = FileNameStart(path);
  const std::size_t dot = path.rfind('.');
  // The dot must lie past the first character of the name: "run.1/cap" becomes "run.1/cap.csv" and
  // ".wfm" becomes ".wfm.csv", while "cap.old.wfm" becomes "cap.old.csv".
  if (dot != std::string::npos && dot > nameStart) return path.substr(0, dot) + ".csv";
  return path + ".csv";
}

std::string OutputPathFor(const std::string& input, const std::string& outputFile,
                          const std::string& outputFolder) {
  if (!outputFile.empty()) return outputFile;
  if (outputFolder.empty()) return ReplaceExtensionWithCsv(input);
  std::string folder = outputFolder;
  // back() needs a non-empty string, which the return for an empty folder above ensures.
  if (!IsSeparator(folder.back())) folder += '/';
  return folder + ReplaceExtensionWithCsv(FileNamePart(input));
}

}  // namespace korvane::cli
