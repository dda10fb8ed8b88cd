// What every writer does around its own work, written once: opening the
// output (a file appended to, a new file written through Write, which may
// stay unnamed until complete, or a new file under a temporary name for a
// library that opens files by name), the cancel check, progress, the
// failure that restores the output and the end that gives the file its name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "conversion/job/conversion_options.h"
#include "conversion/job/conversion_result.h"
#include "conversion/job/table_output.h"

namespace korvane {

class WriterOutput {
 public:
  WriterOutput(const char* outputPath, const ConversionOptions& options)
      : path_(outputPath), options_(options) {}
  WriterOutput(const WriterOutput&) = delete;
  WriterOutput& operator=(const WriterOutput&) = delete;
  // An output neither finished nor failed is discarded.
  ~WriterOutput();

  // Opens the output for the writer's Write calls: options.openOutput, else
  // fallback. False with the failure in result().
  bool OpenForWrites(OpenTableOutputFunction fallback);
  // For the formats that make a new file: options.openOutput, else a new
  // file refused or replaced as options.replaceOutput says.
  bool OpenNewForWrites();
  // Opens a new file for a library that writes it by name (nameToWrite):
  // refused or replaced as options.replaceOutput says.
  bool OpenForLibrary();

  TableOutput& output() const { return *output_; }
  // The name the library writes to: the temporary file, or the output itself
  // for a device given with replaceOutput, which has no temporary file.
  const std::string& nameToWrite() const { return nameToWrite_; }
  // Whether the library writes a temporary file (which it may empty or read
  // back before it is named).
  bool writesTemporaryFile() const { return writesTemporaryFile_; }

  bool cancelled() const {
    return options_.cancel != nullptr && options_.cancel->load(std::memory_order_relaxed);
  }
  const ProgressSink& progress() const { return options_.progress; }

  // Gives up: the output is restored (cut back, or never named) and the
  // failure returned with status and systemError, bytes and rows 0.
  const ConversionResult& Fail(ConversionStatus status, int systemError);
  // Once the writer is done: unless cancelled, progress 100, the output
  // closed and named. bytesWritten: what the writer wrote through Write, or
  // -1 for a library's file, which is measured. Returns kOk with
  // bytesWritten, or the failure, the output restored.
  const ConversionResult& Finish(std::int64_t bytesWritten = -1);

  const ConversionResult& result() const { return result_; }

 private:
  const char* path_;
  const ConversionOptions& options_;
  std::unique_ptr<TableOutput> output_;
  std::string nameToWrite_;
  bool writesTemporaryFile_ = false;
  bool done_ = false;
  ConversionResult result_;
};

}  // namespace korvane
