// Where the output of an input goes: the -o file, or the input's name with
// its extension replaced by the format's (".csv", ".xlsx"), next to the input
// or inside the -d folder.
#pragma once

#include <string>

namespace korvane::application {

// How paths separate folders: '/' on POSIX; '/', '\' and a drive's ':' on
// Windows ("C:cap1.wfm" names cap1.wfm too).
enum class PathStyle { kPosix, kWindows };

// The style of the system the program runs on (from platform/).
PathStyle NativePathStyle();

// With ".csv": "dir/cap1.wfm" -> "dir/cap1.csv"; "cap1" -> "cap1.csv";
// ".hidden" -> ".hidden.csv" (a leading dot starts no extension).
std::string ReplaceExtension(const std::string& path, const std::string& extension,
                             PathStyle style = NativePathStyle());

// Whether path ends in extension (".svg"), in any case, after a name (a
// bare ".svg" names nothing).
bool EndsWithExtension(const std::string& path, const std::string& extension);

// "dir/cap1.wfm" -> "cap1.wfm".
std::string FileNamePart(const std::string& path, PathStyle style = NativePathStyle());

// The output for input: outputFile when given, else the name with extension
// inside outputFolder when given, else next to the input.
std::string OutputPathFor(const std::string& input, const std::string& outputFile,
                          const std::string& outputFolder, PathStyle style = NativePathStyle(),
                          const std::string& extension = ".csv");

}  // namespace korvane::application
