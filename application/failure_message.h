// The words of every failure the faces report: why an input failed, in
// plain words with the system's reason; why a request is refused; the
// warnings for a file longer than one conversion reads and for one that
// changed size. The command line prints them after "korvane-convert:
// SUBJECT: " (cli/failure_report.h); the Python package raises them.
#pragma once

#include <cstdint>
#include <string>

#include "application/convert_request.h"
#include "application/output_format.h"
#include "application/sample_window.h"
#include "conversion/job/conversion_result.h"

namespace korvane::application {

// "cannot open: No such file or directory", "120 bytes, shorter than the
// 200-byte header", "cannot write out.csv: No space left on device (nothing
// was appended)", ... output is named as the user gave it.
// appended: the output is the legacy table, appended to; otherwise a new file
// that replaces nothing unless asked ("... (OUT was left as it was)" where
// outputExisted, "OUT exists: give --overwrite to replace it").
std::string FailureReason(const ConversionResult& result, const std::string& output,
                          bool appended = true, bool outputExisted = true);

// The reasons an input is refused before it is read.
std::string FolderInputReason();
std::string TableOverInputReason(const std::string& output);
std::string OutputOverInputReason(const std::string& output);
std::string PictureOverInputReason(const std::string& picture);
// An existing file that holds something else than a table, which the table
// is never appended to.
std::string ForeignTableOutputReason(const std::string& output);
// A device or pipe as the output of a format that may need to seek in it,
// without --overwrite.
std::string DeviceOutputReason(const std::string& output, const OutputFormat& format);
// Standard input or a device as an input with no -o: its name makes none.
std::string UnnamedOutputReason();

// "cannot write PICTURE: REASON" for a picture that could not be written.
std::string PictureWriteReason(const std::string& picture, int error);

// "cannot use as the output folder: REASON", about the -d folder.
std::string OutputFolderReason(int error);

// "cannot load the mat writer (LOADER'S WORDS)", about a writer module the
// program opens (said of its file name).
std::string ModuleLoadReason(const char* format, const std::string& loaderError);

// "warning: only the first N sample bytes (M samples) were VERB; ...": for
// an input whose sample area went past the cap, how many sample bytes (and
// samples) were used and how many were left out (inputBytes < 0: unknown),
// and the option that reads them all. verb is what happened to the used
// ones ("converted", "drawn").
std::string TruncationWarningReason(std::int64_t inputBytes, std::int64_t sampleBytesUsed,
                                    std::int64_t samplesUsed, const char* verb);

// "warning: the file shrank while it was read ...": for an input that grew
// or shrank while it was converted (outcome.inputResized), its sizes before
// and after, and the sample bytes and rows that were converted.
std::string ResizedInputWarningReason(const ConvertOutcome& outcome);

// Why a request is refused, in korvane-convert's words (its options named);
// rowsText: the row limit as the user gave it.
std::string RequestProblemReason(RequestProblem problem, const OutputFormat& format,
                                 const std::string& rowsText);

// The names a face gives a window's bounds.
struct BoundNames {
  const char* start;
  const char* stop;
};
constexpr BoundNames kBoundOptions{"--start", "--stop"};

// Why a window (names: how the face calls its bounds) gives none of the
// sampleCount samples of an input.
std::string WindowReason(WindowProblem problem, std::int64_t sampleCount,
                         const BoundNames& names = kBoundOptions);

// "unknown format 'NAME' (table, csv, ... or wav)".
std::string UnknownFormatReason(const std::string& name);

// The system's reason for an errno-style code.
std::string SystemReason(int error);

}  // namespace korvane::application
