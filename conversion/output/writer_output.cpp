/*
 * Carries one output from opening to its end: an open method comes first, then the writes, then
 * Finish or Fail. Until done_ is set the output counts as incomplete, and the destructor discards
 * it, so a writer that returns early leaves no half-written table in force.
 */
#include "conversion/output/writer_output.h"

#include <filesystem>
#include <system_error>

namespace korvane {

WriterOutput::~WriterOutput() {
  if (output_ && !done_) output_->Discard();
}

// The opener in the options wins over fallback. After a failure output_ is null, so nothing is
// left to discard.
bool WriterOutput::OpenForWrites(OpenTableOutputFunction fallback) {
  const OpenTableOutputFunction open =
      options_.openOutput != nullptr ? options_.openOutput : fallback;
  int error = 0;
  output_ = open(path_, &error);
  if (!output_) {
    result_.status = ConversionStatus::kOutputOpenFailed;
    result_.systemError = error;
    return false;
  }
  return true;
}

bool WriterOutput::OpenNewForWrites() {
  return OpenForWrites(options_.replaceOutput ? &OpenReplacingFileTableOutput
                                              : &OpenNewFileTableOutput);
}

// For code that writes to a file by name: nameToWrite_ is the temporary path if there is one, else
// the final path. The opener in the options is not consulted.
bool WriterOutput::OpenForLibrary() {
  int error = 0;
  std::unique_ptr<NewFileOutput> output = OpenNewFileOutput(path_, options_.replaceOutput, &error);
  if (!output) {
    result_.status = ConversionStatus::kOutputOpenFailed;
    result_.systemError = error;
    return false;
  }
  // Read before the move below, which leaves output empty.
  writesTemporaryFile_ = !output->temporaryPath().empty();
  nameToWrite_ = writesTemporaryFile_ ? output->temporaryPath() : std::string(path_);
  output_ = std::move(output);
  return true;
}

#ifndef _WIN32
bool WriterOutput::OpenForDescriptor() {
  int error = 0;
  std::unique_ptr<NewFileOutput> output =
      OpenNewFileForDescriptor(path_, options_.replaceOutput, &error);
  if (!output) {
    result_.status = ConversionStatus::kOutputOpenFailed;
    result_.systemError = error;
    return false;
  }
  descriptor_ = output->descriptor();
  output_ = std::move(output);
  return true;
}
#endif

// Starts from a fresh result, so no counts from before the failure survive. Setting done_ keeps
// the destructor from discarding again.
const ConversionResult& WriterOutput::Fail(ConversionStatus status, int systemError) {
  if (output_ && !done_) output_->Discard();
  done_ = true;
  result_ = ConversionResult{};
  result_.status = status;
  result_.systemError = systemError;
  return result_;
}

// Needs an opened output. A negative bytesWritten means the caller has no count, and the file's
// size is taken instead.
const ConversionResult& WriterOutput::Finish(std::int64_t bytesWritten) {
  if (cancelled()) return Fail(ConversionStatus::kCancelled, 0);
  if (bytesWritten < 0) {
    std::error_code sizeUnknown;
    // The name is UTF-8: as a plain string Windows would read it in the
    // ANSI code page, and miss a folder named in another script.
    const std::uintmax_t size =
        std::filesystem::file_size(std::filesystem::u8path(nameToWrite_), sizeUnknown);
    // 0 when the system cannot tell (a device).
    bytesWritten = sizeUnknown ? 0 : static_cast<std::int64_t>(size);
  }
  // Stored first: a failing close leaves the progress where it was.
  options_.progress.Finish();
  // done_ is still false here, so Fail also discards an output whose close failed.
  const int error = output_->Finish();
  if (error != 0) return Fail(ConversionStatus::kOutputWriteFailed, error);
  done_ = true;
  result_.bytesWritten = bytesWritten;
  return result_;
}

}  // namespace korvane
