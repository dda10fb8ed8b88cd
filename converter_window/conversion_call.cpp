#include "conversion_call.h"

#include "cli/failure_message.h"
#include "cli/file_checks.h"
#include "cli/format_conversion.h"
#include "cli/output_format.h"
#include "cli/output_naming.h"
#include "cli/progress_line.h"
#include "platform/win32/utf16_text.h"

namespace korvane::converter_window {

std::vector<FormatChoice> ChoosableFormats() {
  std::vector<FormatChoice> formats;
  for (const cli::OutputFormat* format : cli::OutputFormats()) {
    if (!format->inThisBuild()) continue;
    formats.push_back(
        {format->name, WideFromUtf8(format->extension), format->has(cli::kSummarised)});
  }
  return formats;
}

bool WindowOfSamplesSupported() { return false; }

std::wstring OutputPathFor(const std::wstring& input, const std::wstring& folder,
                           const std::string& format) {
  const cli::OutputFormat* chosen = cli::FormatNamed(format);
  const std::string extension = chosen != nullptr ? chosen->extension : ".csv";
  return WideFromUtf8(cli::OutputPathFor(Utf8FromWide(input), "", Utf8FromWide(folder),
                                         cli::PathStyle::kWindows, extension));
}

std::wstring OutputFolderProblem(const std::wstring& folder) {
  const int error = cli::CheckFolder(Utf8FromWide(folder));
  return error == 0 ? std::wstring() : WideFromUtf8(cli::OutputFolderReason(error));
}

ConversionOutcome Convert(const ConversionJob& job) {
  ConversionOutcome outcome;
  const cli::OutputFormat* format = cli::FormatNamed(job.format);
  if (format == nullptr || !format->inThisBuild()) {
    outcome.reason = L"this build does not write " + WideFromUtf8(job.format);
    return outcome;
  }
  cli::FormatRequest request;
  request.rows = format->has(cli::kSummarised) ? job.rows : 0;
  request.overwrite = job.overwrite;
  request.whole = job.whole;
  request.cancel = job.cancel;
  request.progress = job.progress;
  const cli::FormatConversion conversion =
      cli::ConvertToFormat(Utf8FromWide(job.input), Utf8FromWide(job.output), *format, request);
  const ConversionResult& result = conversion.result;
  outcome.ok = conversion.ok();
  outcome.cancelled = result.status == ConversionStatus::kCancelled;
  outcome.reason = WideFromUtf8(conversion.reason);
  outcome.rowsWritten = result.rowsWritten;
  outcome.bytesWritten = result.bytesWritten;
  outcome.truncated = result.samplesTruncated;
  outcome.sampleBytesRead = result.sampleBytesRead;
  return outcome;
}

std::wstring SizeText(std::int64_t bytes) { return WideFromUtf8(cli::SizeText(bytes)); }

}  // namespace korvane::converter_window
