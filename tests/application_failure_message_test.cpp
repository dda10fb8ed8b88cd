// The words of korvane-convert's failures and warnings, built from what a
// conversion reports.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "application/failure_message.h"

namespace korvane::application {
namespace {

// Checks the sentences a conversion's failure, truncation or resized input is reported with.
// Result fills in a status, an errno value and an input size, and the tables pair such results
// with the exact words FailureReason must give. The output name and two optional flags passed
// along with the result choose between the wording for an appended table and the wording for a new
// file. The two warnings have builders of their own, one fed plain numbers and the other a
// ConvertOutcome. Expected texts take the system's part from SystemReason, so they hold whatever
// words the platform has for an errno.
ConversionResult Result(ConversionStatus status, int systemError = 0, std::int64_t inputBytes = 0) {
  ConversionResult result;
  result.status = status;
  result.systemError = systemError;
  result.inputBytes = inputBytes;
  return result;
}

// With only a name given, FailureReason speaks of an appended table, hence "nothing was appended"
// after a failed write or a cancel. A zero errno drops the colon and the system's text, while
// EINTR replaces the whole sentence with "interrupted".
TEST(FailureMessage, EachFailureHasItsReason) {
  const std::string missing = SystemReason(ENOENT);
  const std::string full = SystemReason(ENOSPC);
  const struct {
    ConversionResult result;
    std::string reason;
  } cases[] = {
      {Result(ConversionStatus::kInputOpenFailed, ENOENT), "cannot open: " + missing},
      {Result(ConversionStatus::kInputOpenFailed), "cannot open"},
      {Result(ConversionStatus::kInputOpenFailed, EINTR), "interrupted"},
      {Result(ConversionStatus::kInputReadFailed, EIO), "cannot read: " + SystemReason(EIO)},
      // A pipe's temporary copy on a full disk: a write failed, not a read.
      {Result(ConversionStatus::kStreamCopyFailed, ENOSPC),
       "cannot write the temporary copy of the stream: " + full},
      {Result(ConversionStatus::kInputTooShort, 0, 120),
       "120 bytes, shorter than the 200-byte header"},
      {Result(ConversionStatus::kInputTooShort, 0, 1), "1 byte, shorter than the 200-byte header"},
      {Result(ConversionStatus::kInputTooShort, 0, 0), "0 bytes, shorter than the 200-byte header"},
      // A pipe's length is not known.
      {Result(ConversionStatus::kInputTooShort, 0, -1), "shorter than the 200-byte header"},
      {Result(ConversionStatus::kNoSamples), "no samples after the header"},
      {Result(ConversionStatus::kBufferUnavailable), "not enough memory to convert it"},
      {Result(ConversionStatus::kOutputOpenFailed, EACCES),
       "cannot open out dir/t.csv: " + SystemReason(EACCES)},
      {Result(ConversionStatus::kOutputWriteFailed, ENOSPC),
       "cannot write out dir/t.csv: " + full + " (nothing was appended)"},
      {Result(ConversionStatus::kOutputWriteFailed),
       "cannot write out dir/t.csv (nothing was appended)"},
      {Result(ConversionStatus::kCancelled), "interrupted (nothing was appended to out dir/t.csv)"},
      {Result(ConversionStatus::kNoSampleRate),
       "no sample rate: the time step is zero, negative, not finite or out of range (npz and mat "
       "store it as it is)"},
      {Result(ConversionStatus::kTooLargeForFormat),
       "too many samples for a MAT Level 5 file (a column of 2 GiB or more), and this build "
       "writes no MAT 7.3; convert it without --whole, or into npz"},
      {Result(ConversionStatus::kTooLargeForFormat, ENOENT),
       "too many samples for a MAT Level 5 file (a column of 2 GiB or more), and the module of "
       "the MAT 7.3 writer cannot be loaded: " +
           SystemReason(ENOENT)},
  };
  // The name holds a space and is expected back without quotes or escapes.
  for (const auto& c : cases) {
    EXPECT_EQ(FailureReason(c.result, "out dir/t.csv"), c.reason);
  }
  // Result has no parameter for the size at the end, so this first check sees the field's default
  // and expects a sentence without sizes.
  ConversionResult shrank = Result(ConversionStatus::kInputShrank, 0, 400200);
  const std::string rest =
      ", and this format gives the sample count before the samples; convert it again once it "
      "is complete, or into csv";
  EXPECT_EQ(FailureReason(shrank, "out dir/t.npz"), "the file shrank while it was read" + rest);
  // With an end size known, both sizes appear in brackets, and the advice after them stays the
  // same.
  shrank.inputBytesAtEnd = 140200;
  EXPECT_EQ(FailureReason(shrank, "out dir/t.npz"),
            "the file shrank while it was read (from 400200 bytes to 140200 bytes)" + rest);
}

// EEXIST has to win over the status here: an open failure and a write failure both turn into the
// advice about --overwrite, without the system's text. Other write failures and a cancel add that
// the file was left as it was, but a failed open does not.
TEST(FailureMessage, NewFilesSayTheEarlierFileWasKeptOnlyWhereThereWasOne) {
  const struct {
    ConversionResult result;
    std::string reason;
  } cases[] = {
      // Refused at the open, or found at the rename: the same words.
      {Result(ConversionStatus::kOutputOpenFailed, EEXIST),
       "t.xlsx exists: give --overwrite to replace it"},
      {Result(ConversionStatus::kOutputWriteFailed, EEXIST),
       "t.xlsx exists: give --overwrite to replace it"},
      {Result(ConversionStatus::kOutputOpenFailed, EACCES),
       "cannot open t.xlsx: " + SystemReason(EACCES)},
      {Result(ConversionStatus::kOutputWriteFailed, ENOSPC),
       "cannot write t.xlsx: " + SystemReason(ENOSPC) + " (t.xlsx was left as it was)"},
      {Result(ConversionStatus::kCancelled), "interrupted (t.xlsx was left as it was)"},
  };
  for (const auto& c : cases) {
    // The third argument, false, selects the new-file wording; the fourth is left at its default,
    // which stands for an earlier file being there.
    EXPECT_EQ(FailureReason(c.result, "t.xlsx", false), c.reason);
  }
  // No file had the name: nothing was kept, and nothing is said of it.
  const struct {
    ConversionResult result;
    std::string reason;
  } absent[] = {
      {Result(ConversionStatus::kOutputWriteFailed, ENOSPC),
       "cannot write t.xlsx: " + SystemReason(ENOSPC)},
      {Result(ConversionStatus::kOutputWriteFailed, EFBIG),
       "cannot write t.xlsx: " + SystemReason(EFBIG)},
      {Result(ConversionStatus::kCancelled), "interrupted"},
      {Result(ConversionStatus::kOutputWriteFailed, EEXIST),
       "t.xlsx exists: give --overwrite to replace it"},
  };
  // The fourth argument, false, says no earlier file had the name. That removes the bracketed
  // remark only: a cancel shrinks to "interrupted", and EEXIST reads as before, since a file may
  // turn up between the start and the rename.
  for (const auto& c : absent) {
    EXPECT_EQ(FailureReason(c.result, "t.xlsx", false, false), c.reason);
  }
  // An appended table that meets EEXIST is an ordinary open failure.
  EXPECT_EQ(FailureReason(Result(ConversionStatus::kOutputOpenFailed, EEXIST), "t.csv"),
            "cannot open t.csv: " + SystemReason(EEXIST));
}

// The count left out is the input size less the 200-byte header and the cap, so 200 + cap + 1
// leaves "1 byte" in the singular. A size of -1 means unknown, and the sentence must then name no
// number.
TEST(FailureMessage, TruncationWarningCountsWhatWasLeftOut) {
  // 256 MiB of samples; at two bytes each that is cap / 2 = 134217728 samples, the second figure
  // in the warning.
  const std::int64_t cap = 268435456;
  const struct {
    std::int64_t inputBytes;
    const char* verb;
    std::string leftOut;
  } cases[] = {
      {200 + cap + 1, "converted", "1 byte after them"},
      {200 + cap + 4096, "drawn", "4096 bytes after them"},
      {-1, "converted", "the bytes after them"},  // read from a pipe
  };
  for (const auto& c : cases) {
    // The verb goes into the sentence as given, so one builder serves both converting and drawing.
    EXPECT_EQ(TruncationWarningReason(c.inputBytes, cap, cap / 2, c.verb),
              std::string("warning: only the first 268435456 sample bytes (134217728 samples) "
                          "were ") +
                  c.verb + "; " + c.leftOut + " were left out (--whole reads them all)");
  }
}

// The sizes before and after decide between "shrank" and "grew"; an end size of -1 gives neither a
// direction nor sizes. In the cases the sample bytes follow from the smaller size less the header:
// 700 - 200 = 500 bytes, or 250 rows of two bytes. A file that grew from 1200 bytes still gives
// 1000 sample bytes, those it had at first.
TEST(FailureMessage, ResizedInputWarningSaysHowAndWhatWasConverted) {
  const struct {
    std::int64_t before, after, sampleBytes, rows;
    std::string said;
  } cases[] = {
      {1200, 700, 500, 250, "shrank while it was read (from 1200 bytes to 700 bytes)"},
      {1200, 201, 1, 0, "shrank while it was read (from 1200 bytes to 201 bytes)"},
      {1200, 5000, 1000, 500, "grew while it was read (from 1200 bytes to 5000 bytes)"},
      {1200, -1, 1000, 500, "changed size while it was read"},
  };
  for (const auto& c : cases) {
    ConvertOutcome outcome;
    outcome.inputResized = true;
    outcome.inputBytes = c.before;
    outcome.inputBytesAtEnd = c.after;
    outcome.sampleBytesRead = c.sampleBytes;
    // Rows are set apart from bytes because a cut can fall inside a sample: 201 bytes leave one
    // sample byte and no row.
    outcome.rowsWritten = c.rows;
    EXPECT_EQ(ResizedInputWarningReason(outcome),
              "warning: the file " + c.said + "; only the first " + std::to_string(c.sampleBytes) +
                  " sample bytes (" + std::to_string(c.rows) + " rows) were converted");
  }
}

}  // namespace
}  // namespace korvane::application
