/*
 * Turns typed failures, refused requests and warnings into the English words shown to a user. The
 * functions here print nothing and keep no state: each builds a string from its arguments and
 * hands it back. The central one picks its sentence by the status of a finished conversion, while
 * the smaller ones cover refusals made before a conversion starts and warnings about one that ran.
 * The texts are fragments without a closing full stop or newline, meant to follow the input's
 * name, so those about an output name that file themselves.
 */
#include "application/failure_message.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "conversion/input/wave_header.h"

namespace korvane::application {

namespace {

// Singular for exactly 1, so the texts read "0 bytes", "1 byte", "2 bytes".
std::string Bytes(std::int64_t count) {
  return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

// What a failed conversion left of its output, where there is something to
// say: a new file that was never made needs no word.
std::string KeptOutputNote(const std::string& output, bool appended, bool outputExisted) {
  // The table is tested first because its output may or may not have existed, and the note is the
  // same in both cases. The leading space lets callers join the note straight onto their sentence.
  if (appended) return " (nothing was appended)";
  return outputExisted ? " (" + output + " was left as it was)" : "";
}

}  // namespace

// strerror may reuse its buffer on a later call; returning a std::string copies the words at once.
std::string SystemReason(int error) { return std::strerror(error); }

// Each failing status returns from inside the switch. outputExisted is looked up by the caller
// after the conversion has ended, which works because a failed conversion never leaves a new file
// under the output's name. When a sample window was the cause, Convert replaces this text with
// that of WindowReason.
std::string FailureReason(const ConversionResult& result, const std::string& output, bool appended,
                          bool outputExisted) {
  // A systemError of 0 means the system gave no cause, so the text stays as it is; otherwise ": "
  // and the system's words follow, as in "cannot read: " plus the strerror text.
  const auto withSystemReason = [&](std::string text) {
    if (result.systemError != 0) text += ": " + SystemReason(result.systemError);
    return text;
  };
  const std::string header = "the " + std::to_string(kHeaderSize) + "-byte header";
  switch (result.status) {
    case ConversionStatus::kOk: break;
    case ConversionStatus::kInputOpenFailed:
      // Ctrl-C while the open waited (a named pipe with no writer yet).
      if (result.systemError == EINTR) return "interrupted";
      return withSystemReason("cannot open");
    case ConversionStatus::kInputReadFailed: return withSystemReason("cannot read");
    case ConversionStatus::kStreamCopyFailed:
      return withSystemReason("cannot write the temporary copy of the stream");
    case ConversionStatus::kInputTooShort:
      // A negative size means it is unknown, as for a pipe, so no count is given. A known size is
      // stated: an empty file reads "0 bytes, shorter than" the header.
      if (result.inputBytes < 0) return "shorter than " + header;
      return Bytes(result.inputBytes) + ", shorter than " + header;
    case ConversionStatus::kNoSamples: return "no samples after the header";
    case ConversionStatus::kBufferUnavailable: return "not enough memory to convert it";
    case ConversionStatus::kOutputOpenFailed:
    case ConversionStatus::kOutputWriteFailed:
      // Tested before the two statuses are told apart, since EEXIST can come from either. The
      // appended table is excluded: an existing file is normal there, and ValidateRequest refuses
      // overwrite for it, so the advice would be wrong.
      if (!appended && result.systemError == EEXIST) {
        // Refused at the open, or the file appeared while this one was written.
        return output + " exists: give --overwrite to replace it";
      }
      if (result.status == ConversionStatus::kOutputOpenFailed) {
        return withSystemReason("cannot open " + output);
      }
      // The core cut the output back (or removed it when it created it), or
      // removed the new file before it took the output's name.
      return withSystemReason("cannot write " + output) +
             KeptOutputNote(output, appended, outputExisted);
    case ConversionStatus::kCancelled:
      // Names the output itself, which the note for an appended table does not do; the note below
      // therefore serves new-file formats alone.
      if (appended) return "interrupted (nothing was appended to " + output + ")";
      return "interrupted" + KeptOutputNote(output, appended, outputExisted);
    case ConversionStatus::kNoSampleRate:
      // Only sr and wav need a rate; the words point to the formats that do not.
      return "no sample rate: the time step is zero, negative, not finite or out of range "
             "(npz and mat store it as it is)";
    case ConversionStatus::kTooLargeForFormat:
      // Only mat refuses a size, and only past the cap (--whole): where the
      // build has no MAT 7.3 writer, or (systemError set) its module cannot
      // be loaded.
      if (result.systemError != 0) {
        return withSystemReason(
            "too many samples for a MAT Level 5 file (a column of 2 GiB or more), and the "
            "module of the MAT 7.3 writer cannot be loaded");
      }
      return "too many samples for a MAT Level 5 file (a column of 2 GiB or more), and this "
             "build writes no MAT 7.3; convert it without --whole, or into npz";
    case ConversionStatus::kInputShrank: {
      // npz, sr and Level 5 mat files are written front to back, their
      // sample counts before the samples.
      std::string sizes;
      // Both sizes must be known, or a -1 would be printed as a size. 5000 and 4000 give " (from
      // 5000 bytes to 4000 bytes)".
      if (result.inputBytes >= 0 && result.inputBytesAtEnd >= 0) {
        sizes = " (from " + Bytes(result.inputBytes) + " to " + Bytes(result.inputBytesAtEnd) + ")";
      }
      return "the file shrank while it was read" + sizes +
             ", and this format gives the sample count before the samples; convert it again "
             "once it is complete, or into csv";
    }
  }
  // Reached for kOk, which has no failure to describe, or for a value outside the enumeration.
  return "unknown failure";
}

std::string FolderInputReason() { return "is a folder, not a waveform file"; }

std::string TableOverInputReason(const std::string& output) {
  return "cannot append the table to the input itself (" + output + ")";
}

std::string OutputOverInputReason(const std::string& output) {
  return "cannot write the output over the input itself (" + output + ")";
}

std::string PictureOverInputReason(const std::string& picture) {
  return "cannot draw the picture over the input itself (" + picture + ")";
}

// The formats listed at the end are chosen by kWrittenFrontToBack, the same flag RefusalToConvert
// tests, so the advice stays in step with the rule.
std::string DeviceOutputReason(const std::string& output, const OutputFormat& format) {
  return std::string("cannot write ") + format.name + " to " + output +
         ", which is no regular file, unless --overwrite is given (" +
         FormatNameList(kWrittenFrontToBack) + " go there as they are)";
}

std::string UnnamedOutputReason() {
  return "no output name can be made from standard input or a device: give -o NAME (or -o - for "
         "standard output)";
}

std::string ForeignTableOutputReason(const std::string& output) {
  return "cannot append the table to " + output +
         ": it does not begin with a table's title row (use -f csv for a table of its own, or "
         "another output name)";
}

// The system's words are added without a test for 0, so error has to be a real errno value.
std::string PictureWriteReason(const std::string& picture, int error) {
  if (error == EEXIST) return picture + " exists: give --overwrite to replace it";
  return "cannot write " + picture + ": " + SystemReason(error);
}

std::string OutputFolderReason(int error) {
  return "cannot use as the output folder: " + SystemReason(error);
}

// loaderError need not come from a loader: the Windows build passes its own words about having no
// modules.
std::string ModuleLoadReason(const char* format, const std::string& loaderError) {
  return std::string("cannot load the ") + format + " writer (" + loaderError + ")";
}

// verb is a past participle placed after "were", such as "converted".
std::string TruncationWarningReason(std::int64_t inputBytes, std::int64_t sampleBytesUsed,
                                    std::int64_t samplesUsed, const char* verb) {
  std::string leftOut = "the bytes after them";
  if (inputBytes >= 0) {
    // What is left out is the file less its header and the bytes used: a header followed by 1000
    // sample bytes, 600 of them used, gives "400 bytes after them". The cast keeps the subtraction
    // signed.
    leftOut = Bytes(inputBytes - static_cast<std::int64_t>(kHeaderSize) - sampleBytesUsed) +
              " after them";
  }
  return "warning: only the first " + std::to_string(sampleBytesUsed) + " sample bytes (" +
         std::to_string(samplesUsed) + " samples) were " + verb + "; " + leftOut +
         " were left out (--whole reads them all)";
}

std::string ResizedInputWarningReason(const ConvertOutcome& outcome) {
  const std::int64_t before = outcome.inputBytes;
  const std::int64_t after = outcome.inputBytesAtEnd;
  // The unknown size has to be tested first: -1 is below any known size and would otherwise read
  // as "shrank".
  const char* change = after < 0 ? "changed size" : after < before ? "shrank" : "grew";
  std::string sizes;
  if (before >= 0 && after >= 0) {
    sizes = " (from " + Bytes(before) + " to " + Bytes(after) + ")";
  }
  return std::string("warning: the file ") + change + " while it was read" + sizes +
         "; only the first " + std::to_string(outcome.sampleBytesRead) + " sample bytes (" +
         std::to_string(outcome.rowsWritten) + " rows) were converted";
}

// rowsText is text rather than a number so that the message can quote a row limit exactly as it
// was typed; Convert passes its number as digits. kNone gives an empty string.
std::string RequestProblemReason(RequestProblem problem, const OutputFormat& format,
                                 const std::string& rowsText) {
  switch (problem) {
    case RequestProblem::kNone: break;
    case RequestProblem::kRowsNotAboveZero:
      return "--rows needs a whole number of rows above 0, not '" + rowsText + "'";
    case RequestProblem::kRowsOnAppendedTable:
      return "--rows does not apply to the legacy table, which is never summarised";
    case RequestProblem::kRowsOnEverySampleFormat:
      return std::string("--rows does not apply to ") + format.name + ", which stores every sample";
    case RequestProblem::kWavVoltsOnOtherFormat: return "--wav-volts only goes with --format wav";
    case RequestProblem::kOverwriteOnAppendedTable:
      return "--overwrite does not apply to the legacy table, which is appended";
    case RequestProblem::kFormatNotInThisBuild:
      return std::string("--format ") + format.name + " is not in this build: use --format csv";
    case RequestProblem::kNotWrittenToAStream:
      return std::string(format.name) + " cannot go to standard output: it needs a file (" +
             FormatNameList(kWrittenFrontToBack) + " can)";
  }
  return "";
}

// sampleCount is that of the whole record, which Convert notes before it places the window. names
// holds the caller's own words for the two bounds: with "a", "b" and 100 samples, kOutside reads
// "the window (a, b) lies outside its 100 samples".
std::string WindowReason(WindowProblem problem, std::int64_t sampleCount, const BoundNames& names) {
  const std::string samples =
      std::to_string(sampleCount) + (sampleCount == 1 ? " sample" : " samples");
  const std::string start = names.start;
  const std::string stop = names.stop;
  const std::string window = "the window (" + start + ", " + stop + ")";
  switch (problem) {
    case WindowProblem::kNone: break;
    case WindowProblem::kOutside: return window + " lies outside its " + samples;
    case WindowProblem::kEmpty:
      return window + " holds none of its " + samples + ": " + stop + " is not after " + start;
    case WindowProblem::kNoTimeStep:
      return "its time step is not a positive number, so the window's times name no sample: "
             "give " +
             start + " and " + stop + " as sample indices";
  }
  return "";
}

std::string UnknownFormatReason(const std::string& name) {
  return "unknown format '" + name + "' (" + FormatNameList() + ")";
}

}  // namespace korvane::application
