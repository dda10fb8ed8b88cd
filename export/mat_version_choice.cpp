/*
 * Chooses the Level 5 writer whenever the sample count fits the limit, even if a 7.3 writer was
 * supplied, and returns the chosen writer's result unchanged.
 */
#include "export/mat_version_choice.h"

#include "export/mat_level5_writer.h"

namespace korvane {

ConversionResult WriteMatVersionFor(const WaveRecord& record, const char* outputPath,
                                    const ConversionOptions& options,
                                    const RecordWriterFunction& writeMat73,
                                    std::uint64_t level5VariableLimit) {
  if (MatLevel5Holds(record.samples.count, level5VariableLimit)) {
    return WriteMatLevel5File(record, outputPath, options);
  }
  // An empty std::function tests false here; calling one would throw std::bad_function_call.
  if (writeMat73) return writeMat73(record, outputPath, options);
  ConversionResult refused;
  refused.status = ConversionStatus::kTooLargeForFormat;
  return refused;
}

}  // namespace korvane
