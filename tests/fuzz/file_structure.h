// Structural checks of the files the writers make, each reading the bytes
// as that format's reader would and naming the first thing that is wrong
// (empty when the file is sound).
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace korvane::fuzz {

// A zip archive: the end-of-central-directory record, every central and
// local header, each entry stored or deflated and matching its CRC-32. The
// entries' contents, by name, go to *entries when it is given.
std::string ZipProblem(const std::string& file, std::map<std::string, std::string>* entries);

// A RIFF WAVE: the RIFF size, a mono fmt chunk before the data chunk, the
// chunks ending with the file, and the data holding exactly samples samples.
std::string WavProblem(const std::string& file, std::int64_t samples);

// A MAT Level 5 file: the 128-byte header, then elements whose tags (and the
// tags inside each matrix) have a known type and fit in the file.
std::string MatLevel5Problem(const std::string& file);

// Well-formed XML (one root element, every character valid).
std::string XmlProblem(const std::string& text);

}  // namespace korvane::fuzz
