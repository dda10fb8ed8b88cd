// An input file as the conversion reads it: in order, in blocks, with its
// size asked again at the end (a file that grew or shrank while it was read
// is reported). ConversionOptions::openInput replaces the real file for
// tests and fault injection, as openOutput does for the output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace korvane {

class WaveInput {
 public:
  virtual ~WaveInput() = default;
  // Reads up to size bytes from the current position into out; sets *got.
  // Fewer than size bytes arrive only at the end of the file. Returns 0 or
  // the system's error code (a read error, not the end of the file).
  virtual int Read(unsigned char* out, std::size_t size, std::size_t* got) = 0;
  // Moves to byte offset from the start; returns 0 or the system's error
  // code (a pipe cannot go back).
  virtual int Seek(std::int64_t offset) = 0;
  // The file's size in bytes now, or -1 when the system cannot tell (pipes).
  virtual std::int64_t Size() = 0;
};

// Opens path for reading only, without locking it against other programs.
// On failure returns null and sets *error.
using OpenWaveInputFunction = std::unique_ptr<WaveInput> (*)(const char* path, int* error);

// The real file.
std::unique_ptr<WaveInput> OpenFileWaveInput(const char* path, int* error);

// An input over a file already open for reading, closed with it.
std::unique_ptr<WaveInput> AdoptFileWaveInput(std::FILE* file);

}  // namespace korvane
