// The one place where the converter window meets the application layer:
// the formats it offers, where an input's output goes, and one conversion
// with its outcome in the command line's words. Everything here is UTF-16
// on the window's side.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace korvane::converter_window {

struct FormatChoice {
  std::string name;        // "table", "csv", ...
  std::wstring extension;  // of the output: L".csv", ...
  bool takesRows = false;  // the rows choice applies (csv, xlsx)
  bool appends = false;    // appended to the output (the table): nothing to replace
};

// The formats this build writes, in the command line's order; the first is
// the default.
std::vector<FormatChoice> ChoosableFormats();

struct ConversionJob {
  std::wstring input;
  std::wstring output;  // OutputPathFor
  std::string format;   // a FormatChoice name
  bool overwrite = false;
  std::int64_t rows = 0;  // 0: every row
  bool whole = false;     // past the 256 MiB every conversion reads by default
  // The window of samples, as typed; empty: that end of the record.
  std::wstring windowStart;
  std::wstring windowStop;
  const std::atomic<bool>* cancel = nullptr;
  std::atomic<int>* progress = nullptr;  // percent
};

struct ConversionOutcome {
  bool ok = false;
  bool cancelled = false;
  std::wstring reason;  // why it failed, as korvane-convert says it
  std::int64_t rowsWritten = 0;
  // The format stores samples rather than rows (npz, mat, sr, wav).
  bool storesSamples = false;
  std::int64_t samplesConverted = 0;
  std::int64_t bytesWritten = 0;
  // Only the first sampleBytesRead of the samples were converted.
  bool truncated = false;
  std::int64_t sampleBytesRead = 0;
};

// The output of input in format: beside it when folder is empty, else in
// folder.
std::wstring OutputPathFor(const std::wstring& input, const std::wstring& folder,
                           const std::string& format);

// Why folder cannot take outputs, or empty when it can.
std::wstring OutputFolderProblem(const std::wstring& folder);

// True when text is empty or a bound of a window of samples as the command
// line's --start and --stop take it ("1000", "-500", "1.5ms").
bool ReadableBound(const std::wstring& text);

ConversionOutcome Convert(const ConversionJob& job);

// "2000 rows" sizes: "55.3 kB", as korvane-convert's finished line has them.
std::wstring SizeText(std::int64_t bytes);

}  // namespace korvane::converter_window
