/*
 * Collects a record's description into one dict: the settings as JSON text, made from the record
 * and a request holding file name, clock and truncation, then single values copied from the
 * derived quantities and the sample view.
 */
#include "python/record_fields.h"

#include "cli/output_naming.h"
#include "conversion/job/local_clock.h"
#include "conversion/table/sample_summary.h"
#include "export/record_settings.h"

namespace korvane::python {

pybind11::dict RecordFields(const WaveRecord& record, const std::string& path, bool truncated) {
  // As the exports describe it: the input's name as korvane-convert names it.
  RecordSettingsRequest request;
  request.fileName = cli::FileNamePart(path);
  request.samplesTruncated = truncated;
  // An unreadable clock does not fail the call; the settings then carry a default-constructed
  // time.
  if (!ReadSystemLocalClock(&request.now)) request.now = LocalDateTime{};
  const DerivedQuantities& q = record.quantities;
  pybind11::dict fields;
  fields["settings_json"] = RecordSettingsJson(DescribeRecordSettings(record, request));
  fields["unit"] = q.unit;
  fields["time_step"] = q.timeStep;
  fields["amplitude_step"] = q.amplitudeStep;
  fields["source"] = q.sourceName;
  fields["column"] = AmplitudeColumnName(q);
  fields["sample_width"] = record.samples.width;
  fields["record_samples"] = record.samples.count;
  fields["truncated"] = truncated;
  return fields;
}

}  // namespace korvane::python
