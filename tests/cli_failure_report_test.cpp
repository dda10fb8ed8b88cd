// The lines korvane-convert prints its failures and usage errors in.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "application/failure_message.h"
#include "cli/failure_report.h"

namespace korvane::cli {
namespace {

using application::FolderInputReason;
using application::OutputFolderReason;
using application::SystemReason;

// Compares the failure line and the usage text whole, including the program's name, the separators
// and the final newlines, for an input path, an output folder and a usage mistake.
TEST(FailureReport, LinesNameTheProgramAndTheSubject) {
  EXPECT_EQ(FailureLine("C:\\a b.wfm", FolderInputReason()),
            "korvane-convert: C:\\a b.wfm: is a folder, not a waveform file\n");
  // The system's wording differs between platforms, so SystemReason supplies it.
  EXPECT_EQ(
      FailureLine("out", OutputFolderReason(ENOTDIR)),
      "korvane-convert: out: cannot use as the output folder: " + SystemReason(ENOTDIR) + "\n");
  EXPECT_EQ(UsageErrorText("no input file"),
            "korvane-convert: no input file\n"
            "Try 'korvane-convert --help' for more information.\n");
}

}  // namespace
}  // namespace korvane::cli
