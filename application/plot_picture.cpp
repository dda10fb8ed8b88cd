/*
 * Turns one waveform file into the data of a plot and stores the finished picture. ReadPlotPoints
 * opens the record, narrows it to the window and feeds its samples block by block through a
 * decimator. PlotDataFor takes that record and those points and works out axes, units and titles.
 * It needs the record as a successful ReadPlotPoints left it, with the window applied and the
 * count, at least 1, lowered to what was read. WritePicture then stores the picture text.
 */
#include "application/plot_picture.h"

#include <cmath>
#include <memory>

#include "application/native_text.h"
#include "application/output_naming.h"
#include "application/standard_streams.h"
#include "conversion/input/sample_blocks.h"
#include "conversion/input/wave_reader.h"
#include "conversion/job/table_output.h"

namespace korvane::application {

namespace {

// Samples read at a time for the picture.
constexpr std::int64_t kSamplesPerRead = 65536;

}  // namespace

ConversionResult ReadPlotPoints(const std::string& path, std::int64_t sampleByteLimit,
                                const SampleWindow& window, WaveRecord* record,
                                std::vector<SamplePoint>* points, WindowProblem* windowProblem,
                                bool dashIsStandardStream) {
  *windowProblem = WindowProblem::kNone;
  ConversionResult result =
      OpenWave(path.c_str(), sampleByteLimit, InputOpener(path, dashIsStandardStream), record,
               StreamHandling::kCountFirst);
  // Tested before the window is applied, so a record without samples fails with *windowProblem
  // still kNone, unlike a window that selects nothing.
  if (result.ok() && record->samples.count < 1) result.status = ConversionStatus::kNoSamples;
  if (!result.ok()) return result;
  *windowProblem = ApplySampleWindow(window, record);
  if (*windowProblem != WindowProblem::kNone) {
    result.status = ConversionStatus::kNoSamples;
    return result;
  }
  // The decimator is sized from the window's count, so the window has to be applied first.
  MinMaxDecimator decimator(record->samples.count, kPlotAreaWidth);
  const ConversionResult walked =
      VisitSampleBlocks(*record, kSamplesPerRead, [&](std::int64_t, const SampleView& block) {
        decimator.Add(block);
        return ConversionResult{};
      });
  if (!walked.ok()) {
    result.status = walked.status;
    result.systemError = walked.systemError;
    return result;
  }
  *points = decimator.Finish();
  // A file that shrank meanwhile is drawn as far as it was read.
  record->samples.count = walked.sampleBytesRead / record->samples.width;
  // The division above drops a sample cut off part way: 7 bytes at width 2 give 3 samples.
  if (record->samples.count < 1) result.status = ConversionStatus::kNoSamples;
  return result;
}

PlotData PlotDataFor(const std::string& input, const WaveRecord& record,
                     const std::vector<SamplePoint>& points) {
  const DerivedQuantities& q = record.quantities;
  const std::int64_t count = record.samples.count;

  const auto amplitude = [&](std::int32_t raw) {
    return q.sampleWidth == 4 ? AmplitudeOf32(raw, q.amplitudeStep)
                              : AmplitudeOf16(static_cast<std::int16_t>(raw), q.amplitudeStep);
  };
  // Times of the whole record: a window is drawn where it lies in it.
  const auto timeOf = [&](std::int64_t i) {
    return static_cast<double>(WholeRecordIndex(record, i)) * q.timeStep;
  };
  const double lastTime = timeOf(count - 1);
  // With several samples, a last time of 0 means the step is 0 and all would fall at one instant;
  // a lone first sample rightly has time 0.
  const bool timeUsable =
      std::isfinite(q.timeStep) && std::isfinite(lastTime) && (count == 1 || lastTime != 0);
  bool amplitudeUsable = std::isfinite(q.amplitudeStep) && q.amplitudeStep != 0;
  for (const SamplePoint& point : points) {
    // A finite step can still overflow when multiplied, so each drawn point is tried. One bad
    // point switches the whole axis to raw values, so units never mix.
    if (!std::isfinite(amplitude(point.raw))) amplitudeUsable = false;
  }

  PlotData data;
  data.xAxis = timeUsable ? PlotAxis{"Time", "s"} : PlotAxis{"Sample", ""};
  data.yAxis = !amplitudeUsable   ? PlotAxis{"Sample value", "counts"}
               : q.unit[0] == 'A' ? PlotAxis{"Current", "A"}
                                  : PlotAxis{"Voltage", "V"};
  // The record lasts count steps: the last sample's own step ends it.
  const double begin = timeUsable ? timeOf(0) : static_cast<double>(WholeRecordIndex(record, 0));
  // For 10 samples 1 ms apart and no window this is 0.010 s, while the last sample's time is 0.009
  // s.
  const double end =
      timeUsable ? timeOf(count) : static_cast<double>(WholeRecordIndex(record, count));
  // A negative time step puts the end before the beginning, so the two are swapped to keep xFrom
  // at or below xTo.
  data.xFrom = end > begin ? begin : end;
  data.xTo = end > begin ? end : begin;
  // The test of lastTime does not cover this value: one step more can overflow to infinity.
  if (!std::isfinite(end)) data.xFrom = data.xTo = 0;
  for (const SamplePoint& point : points) {
    data.x.push_back(timeUsable ? timeOf(point.index)
                                : static_cast<double>(WholeRecordIndex(record, point.index)));
    data.y.push_back(amplitudeUsable ? amplitude(point.raw) : static_cast<double>(point.raw));
  }
  data.title = q.sourceName[0] != '\0'
                   ? q.sourceName
                   : "Unknown source (code " + std::to_string(record.header.sourceCode()) + ")";
  data.subtitle = NativeToUtf8(FileNamePart(input)) + " \xC2\xB7 " + std::to_string(count) +
                  (count == 1 ? " sample" : " samples");
  if (static_cast<std::int64_t>(points.size()) < count) {
    data.subtitle +=
        " \xC2\xB7 lowest and highest of each of " + std::to_string(kPlotAreaWidth) + " columns";
  }
  return data;
}

int WritePicture(const std::string& path, const std::string& svg, bool replace) {
  int error = 0;
  const std::unique_ptr<NewFileOutput> file = OpenNewFileOutput(path.c_str(), replace, &error);
  if (!file) return error;
  error = file->Write(svg.data(), svg.size());
  if (error != 0) {
    file->Discard();
    return error;
  }
  // Finishing can fail too, so its code is the result.
  return file->Finish();
}

}  // namespace korvane::application
