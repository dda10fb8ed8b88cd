/*
 * Translates between the window's UTF-16 strings and the application layer's UTF-8 ones, and keeps
 * no state between calls. The window lists the formats, derives an output path for each input and
 * checks the folder and bounds before a run; Convert then carries out one job. Convert builds a
 * request from the job, hands it to application::Convert and copies the result into a
 * ConversionOutcome. A job it cannot translate comes back with ok false and a reason, without a
 * conversion being tried.
 */
#include "conversion_call.h"

#include "application/convert_request.h"
#include "application/failure_message.h"
#include "application/file_checks.h"
#include "application/output_format.h"
#include "application/output_naming.h"
#include "application/size_text.h"
#include "platform/win32/utf16_text.h"

namespace korvane::converter_window {

std::vector<FormatChoice> ChoosableFormats() {
  std::vector<FormatChoice> formats;
  for (const application::OutputFormat* format : application::OutputFormats()) {
    if (!format->inThisBuild()) continue;
    formats.push_back({format->name, WideFromUtf8(format->extension),
                       format->has(application::kSummarised), format->appends()});
  }
  return formats;
}

std::wstring OutputPathFor(const std::wstring& input, const std::wstring& folder,
                           const std::string& format) {
  // A name that matches no format falls back to the default format's extension here, whereas
  // Convert refuses such a name.
  const application::OutputFormat* chosen = application::FormatNamed(format);
  const std::string extension =
      chosen != nullptr ? chosen->extension : application::DefaultFormat().extension;
  return WideFromUtf8(application::OutputPathFor(Utf8FromWide(input), "", Utf8FromWide(folder),
                                                 application::PathStyle::kWindows, extension));
}

std::wstring OutputFolderProblem(const std::wstring& folder) {
  const int error = application::CheckFolder(Utf8FromWide(folder));
  return error == 0 ? std::wstring() : WideFromUtf8(application::OutputFolderReason(error));
}

namespace {

// Empty text succeeds and leaves *bound untouched, so the request keeps its default for that end
// of the window.
bool ReadBound(const std::wstring& text, application::SampleBound* bound) {
  return text.empty() || application::ParseSampleBound(Utf8FromWide(text), bound);
}

}  // namespace

bool ReadableBound(const std::wstring& text) {
  application::SampleBound bound;
  return ReadBound(text, &bound);
}

ConversionOutcome Convert(const ConversionJob& job) {
  ConversionOutcome outcome;
  const application::OutputFormat* format = application::FormatNamed(job.format);
  if (format == nullptr) {
    outcome.reason = WideFromUtf8(application::UnknownFormatReason(job.format));
    return outcome;
  }
  application::ConvertRequest request;
  request.input = Utf8FromWide(job.input);
  request.output = Utf8FromWide(job.output);
  request.format = format;
  request.overwrite = job.overwrite && !format->appends();  // the table has nothing to replace
  // A format without kSummarised gets 0, every row, whatever number the window still holds.
  request.rows = format->has(application::kSummarised) ? job.rows : 0;
  request.whole = job.whole;
  // The converter window refuses unreadable bounds before a run starts;
  // one that gets here fails rather than convert the whole record.
  if (!ReadBound(job.windowStart, &request.window.start) ||
      !ReadBound(job.windowStop, &request.window.stop)) {
    outcome.reason =
        L"not a window of samples: '" + job.windowStart + L"', '" + job.windowStop + L"'";
    return outcome;
  }
  // Both pointers are borrowed: what they point to must outlive this call, and another thread may
  // set cancel or read progress meanwhile.
  request.cancel = job.cancel;
  request.progress = job.progress;
  const application::ConvertOutcome converted = application::Convert(request);
  outcome.ok = converted.succeeded();
  // A cancelled conversion also has ok false, so callers need this flag to tell it from a failure.
  outcome.cancelled = converted.failure.kind == application::FailureKind::kCancelled;
  outcome.reason = WideFromUtf8(converted.failure.reason);
  outcome.rowsWritten = converted.rowsWritten;
  outcome.storesSamples = !format->writesRows();
  outcome.samplesConverted = converted.samplesConverted;
  outcome.bytesWritten = converted.bytesWritten;
  outcome.truncated = converted.cutAtCap;
  outcome.sampleBytesRead = converted.sampleBytesRead;
  return outcome;
}

std::wstring SizeText(std::int64_t bytes) { return WideFromUtf8(application::SizeText(bytes)); }

}  // namespace korvane::converter_window
