#include "conversion/pipeline/convert.h"

#include <string>

#include "conversion/input/sample_buffer.h"
#include "conversion/input/sample_source.h"
#include "conversion/input/wave_reader.h"
#include "conversion/output/csv_table_writer.h"

std::atomic<int> ConversionProgress{0};

namespace korvane {

namespace {

// The working memory, released when it goes out of scope.
class WorkingMemory {
 public:
  explicit WorkingMemory(AllocateSampleBufferFunction allocate)
      : bytes_(allocate(kWorkingMemoryBytes)) {}
  ~WorkingMemory() { ReleaseSampleBuffer(bytes_, kWorkingMemoryBytes); }
  WorkingMemory(const WorkingMemory&) = delete;
  WorkingMemory& operator=(const WorkingMemory&) = delete;

  unsigned char* get() const { return bytes_; }

 private:
  unsigned char* bytes_;
};

// What reading found out about the input after the writer took its samples:
// where it ended early (it shrank), or that it has grown since it was
// opened. A file already cut at the limit may grow without changing the
// table.
void NoteInputChanges(SampleSource& source, ConversionResult* result) {
  const std::int64_t endSeen = source.endSeen();
  const std::int64_t sizeNow = source.CurrentInputBytes();
  if (source.inputBytes() < 0) {
    // A stream of unknown size simply ends, or was cut at the limit when it
    // goes on past it.
    if (endSeen >= 0) {
      result->sampleBytesRead = endSeen;
    } else {
      unsigned char next = 0;
      std::size_t got = 0;
      result->samplesTruncated =
          source.Read(source.plannedBytes(), &next, 1, &got) == 0 && got == 1;
    }
    return;
  }
  if (endSeen >= 0 && endSeen < source.plannedBytes()) {
    result->inputResized = true;
    result->sampleBytesRead = endSeen;
  } else if (!result->samplesTruncated && sizeNow != source.inputBytes()) {
    result->inputResized = true;
  }
  if (result->inputResized) result->inputBytesAtEnd = sizeNow;
}

}  // namespace

ConversionResult ConvertWaveFileDetailed(const char* inputPath, const char* outputPath,
                                         const ConversionOptions& options) {
  return ConvertWaveFileWith(inputPath, outputPath, &WriteCsvTableRecord, options);
}

ConversionResult ConvertWaveFileWith(const char* inputPath, const char* outputPath,
                                     const RecordWriterFunction& writer,
                                     const ConversionOptions& options) {
  // Own copies: the caller may change its strings while the job runs.
  const std::string input = inputPath != nullptr ? inputPath : "";
  const std::string output = outputPath != nullptr ? outputPath : "";
  options.progress.Report(0);

  const WorkingMemory memory(options.allocateBuffer != nullptr ? options.allocateBuffer
                                                               : &AllocateSampleBuffer);
  if (memory.get() == nullptr) {
    ConversionResult result;
    result.status = ConversionStatus::kBufferUnavailable;
    return result;
  }
  options.progress.Report(5);

  WaveRecord record;
  ConversionResult result = OpenWave(input.c_str(), options.sampleByteLimit, options.openInput,
                                     &record, options.streams, options.cancel);
  if (result.ok() && result.sampleBytesRead < 1) result.status = ConversionStatus::kNoSamples;
  if (!result.ok()) return result;

  options.progress.Report(10);
  ConversionOptions writerOptions = options;
  writerOptions.workingMemory = memory.get();
  writerOptions.workingMemoryBytes = kWorkingMemoryBytes;
  writerOptions.samplesTruncated = record.source != nullptr && record.source->cutAtLimit();
  const ConversionResult written = writer(record, output.c_str(), writerOptions);
  result.status = written.status;
  result.systemError = written.systemError;
  result.rowsWritten = written.rowsWritten;
  result.bytesWritten = written.bytesWritten;
  if (result.ok()) NoteInputChanges(*record.source, &result);
  if (result.status == ConversionStatus::kInputShrank) {
    result.inputResized = true;
    result.inputBytesAtEnd = record.source->CurrentInputBytes();
  }
  return result;
}

}  // namespace korvane

bool ConvertWaveFile(const char* inputPath, const char* outputPath) {
  return korvane::ConvertWaveFileDetailed(inputPath, outputPath).ok();
}
