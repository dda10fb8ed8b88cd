/*
 * Takes one input through checks, reading, rendering and writing, and stops at the first step that
 * fails with a reported reason and status 1. The picture is written only after the points have
 * been read without a failure, so a bad input leaves an existing picture as it was.
 */
#include "cli/plot_command.h"

#include <string>
#include <vector>

#include "application/convert_request.h"
#include "application/failure_message.h"
#include "application/file_checks.h"
#include "application/plot_picture.h"
#include "application/standard_streams.h"
#include "cli/failure_report.h"

namespace korvane::cli {

using namespace application;

int DrawPlot(const CommandLine& commandLine) {
  const std::string& input = commandLine.inputs.front();
  const std::string& picture = commandLine.picturePath;
  // Standard input has no path to examine, so the folder and same-file checks below are skipped
  // for it.
  const bool standardInput = NamesStandardInput(input, /*dashIsStandardStream=*/true);
  if (!standardInput && IsFolder(input)) {
    ReportFailure(input, FolderInputReason());
    return 1;
  }
  // This has to come before WritePicture, which could otherwise replace the waveform with its own
  // drawing.
  if (!standardInput && SameExistingFile(input, picture)) {
    ReportFailure(input, PictureOverInputReason(picture));
    return 1;
  }
  WaveRecord record;
  std::vector<SamplePoint> points;
  WindowProblem windowProblem = WindowProblem::kNone;
  const ConversionResult loaded =
      ReadPlotPoints(input, SampleByteLimit(commandLine.whole), commandLine.window, &record,
                     &points, &windowProblem, standardInput);
  // Tested ahead of the general result, so that a window that does not fit is explained in its own
  // terms, with the record's sample count.
  if (windowProblem != WindowProblem::kNone) {
    ReportFailure(input, WindowReason(windowProblem, record.samples.count));
    return 1;
  }
  if (!loaded.ok()) {
    ReportFailure(input, FailureReason(loaded, picture));
    return 1;
  }
  const int error = WritePicture(picture, RenderSvgPlot(PlotDataFor(input, record, points)),
                                 commandLine.overwrite);
  if (error != 0) {
    ReportFailure(input, PictureWriteReason(picture, error));
    return 1;
  }
  // A truncated input still counts as drawn: the shortfall is reported once the picture exists,
  // and the status stays 0.
  if (loaded.samplesTruncated) {
    ReportTruncation(input, loaded.inputBytes, loaded.sampleBytesRead, record.samples.count,
                     "drawn");
  }
  return 0;
}

}  // namespace korvane::cli
