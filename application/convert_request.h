// One input converted to one output in a chosen format, printing nothing:
// the call every face makes (the command line for each input of a batch,
// the Python package for each convert()), with a typed request and a typed
// outcome that carries the failure in korvane-convert's words.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "application/output_format.h"
#include "application/sample_window.h"
#include "conversion/input/wave_record.h"
#include "conversion/job/wave_input.h"

namespace korvane::application {

// What Convert is handed once the input is open and its header read, on the
// calling thread, before the writer writes: enough for a progress bar.
struct InputHeader {
  const WaveRecord& record;
  // The samples the conversion reads (within the cap unless whole); -1 for
  // a pipe read as it comes, whose count is known only at its end.
  std::int64_t sampleCount;
};

struct ConvertRequest {
  std::string input;   // "-": standard input, with dashIsStandardStream
  std::string output;  // "-": standard output, with dashIsStandardStream
  const OutputFormat* format = &DefaultFormat();
  bool overwrite = false;  // replace an existing output (new-file formats only)
  std::int64_t rows = 0;   // at most this many data rows (summarising formats); 0: no limit
  bool whole = false;      // every sample, past the legacy 256 MiB cap
  bool wavVolts = false;   // wav: the amplitudes as float volts rather than the counts as PCM
  SampleWindow window;     // only these samples, with their times in the whole record
  // The appended table: an existing output that is not empty and does not
  // begin with a table's title row is refused (FailureKind::kOutput) rather
  // than appended to.
  bool appendOnlyToTables = false;
  // "-" as input or output names standard input or output (as on the
  // command line) rather than a file of that name.
  bool dashIsStandardStream = false;
  // When set and it becomes true, the conversion stops and restores the
  // output (FailureKind::kCancelled).
  const std::atomic<bool>* cancel = nullptr;
  // The percent goes here; null: to ConversionProgress. A caller running
  // several conversions at once gives each its own.
  std::atomic<int>* progress = nullptr;
  // Called as InputHeader says; may be empty.
  std::function<void(const InputHeader&)> onHeader;
  // Opens the input; null: the real file (the Python package gives one
  // whose waits end on Ctrl-C).
  OpenWaveInputFunction openInput = nullptr;
};

// What is wrong with a request before any file is looked at, in the order
// korvane-convert checks them.
enum class RequestProblem {
  kNone,
  kRowsNotAboveZero,          // a row limit below 1 (or past 18 digits)
  kRowsOnAppendedTable,       // the legacy table is never summarised
  kRowsOnEverySampleFormat,   // the format stores every sample
  kWavVoltsOnOtherFormat,     // float volts are a choice of the wav format only
  kOverwriteOnAppendedTable,  // the legacy table is appended to
  kFormatNotInThisBuild,
  kNotWrittenToAStream,  // standard output (-o -) for a format that needs a file
};

// Why a conversion did not happen, by what it is about.
enum class FailureKind {
  kNone,
  kRequest,          // the request itself (RequestProblem)
  kModule,           // the format's writer module cannot be loaded
  kRefusedInput,     // a folder, or the output is the input: refused before it is opened
  kInput,            // cannot be opened or read, shorter than the header, no samples
  kUnsuitableInput,  // read, but the format cannot hold it (no sample rate; too large)
  kMemory,           // the working memory could not be had
  kOutput,           // cannot be opened or written, exists without overwrite, or
                     // is a device or pipe that the format cannot be written to
  kCancelled,        // request.cancel became true; the output was restored
};

struct ConvertFailure {
  FailureKind kind = FailureKind::kNone;
  RequestProblem problem = RequestProblem::kNone;  // for kRequest
  int systemError = 0;                             // errno-style; 0 when the system gave none
  std::string path;                                // the file it is about
  std::string reason;                           // the words korvane-convert prints after "INPUT: "
  WindowProblem window = WindowProblem::kNone;  // the window gave none of recordSamples
  std::int64_t recordSamples = 0;
};

struct ConvertOutcome {
  // What was written.
  std::int64_t rowsWritten = 0;       // data rows (fewer than the samples when summarised)
  std::int64_t samplesConverted = 0;  // whole samples read and converted (the window's)
  std::int64_t firstSample = 0;       // the record's sample the first of them is
  std::int64_t bytesWritten = 0;
  // What was read.
  int sampleWidth = 0;               // bytes per sample, once the header was read
  std::int64_t inputBytes = -1;      // the input's size when opened; -1 when unknown
  std::int64_t sampleBytesRead = 0;  // the record's, which a window was placed in
  // The samples went past the cap (no whole): the rest was left out. With a
  // window, only when the window reaches the cap or counts from its end.
  bool cutAtCap = false;
  // The input grew or shrank while it was read: it was converted as far as
  // it had been read, and was inputBytesAtEnd bytes long then (-1: unknown).
  bool inputResized = false;
  std::int64_t inputBytesAtEnd = -1;

  ConvertFailure failure;

  bool succeeded() const { return failure.kind == FailureKind::kNone; }
};

// Converts request.input into request.output. Checks the request
// (ValidateRequest), opens the format's module once per process, refuses a
// folder or the output over the input, then converts.
ConvertOutcome Convert(const ConvertRequest& request);

// The first problem of request (kNone when there is none).
RequestProblem ValidateRequest(const ConvertRequest& request);

// For a row limit a user typed or passed: kRowsNotAboveZero unless it is
// 1 .. 999999999999999999, else kNone.
RequestProblem RowLimitProblem(std::int64_t rows);

// The sample bytes one conversion reads with or without whole.
std::int64_t SampleByteLimit(bool whole);

}  // namespace korvane::application
