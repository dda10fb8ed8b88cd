// The Save command's output path rule: ".csv" is appended unless the text
// after the path's last "." reads "csv" in any letter case.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "csv_extension.h"
#include "framework/string_a.h"

namespace {

struct PathCase {
  const wchar_t* chosen;
  const wchar_t* saved;
};

// Paths are written as UTF-16 and converted to the ANSI code page, as the
// file dialogs hand them over.
void ExpectSavedPaths(const PathCase* cases, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const CStringA chosen = CStringA::FromWide(cases[i].chosen);
    const CStringA saved = CStringA::FromWide(cases[i].saved);
    EXPECT_EQ(std::string(WithCsvExtension(chosen)), std::string(saved))
        << "case " << i << ": " << std::string(chosen);
  }
}

TEST(CsvExtensionTest, AppendsUnlessTheLastDotIsFollowedByCsv) {
  const PathCase cases[] = {
      {L"report", L"report.csv"},
      {L"report.txt", L"report.txt.csv"},
      {L"report.CSV", L"report.CSV"},  // the case of the path is kept
      {L"report.Csv", L"report.Csv"},
      {L"report.", L"report..csv"},
      {L"report.csv.bak", L"report.csv.bak.csv"},
      {L"report.csvx", L"report.csvx.csv"},
      // The search covers the folders: the extension here is "1\report".
      {L"C:\\run.1\\report", L"C:\\run.1\\report.csv"},
      {L"C:\\run.1\\report.csv", L"C:\\run.1\\report.csv"},
      // A dot at the very start does not begin an extension.
      {L".csv", L".csv.csv"},
  };
  ExpectSavedPaths(cases, std::size(cases));
}

class CsvExtensionCodePage936Test : public ::testing::Test {
 protected:
  void SetUp() override {
    if (GetACP() != 936) GTEST_SKIP() << "needs the Chinese ANSI code page, have " << GetACP();
  }
};

TEST_F(CsvExtensionCodePage936Test, FindsTheDotBetweenDoubleByteCharacters) {
  const PathCase cases[] = {
      {L"C:\\数据\\报告", L"C:\\数据\\报告.csv"},
      {L"C:\\数据\\报告.CSV", L"C:\\数据\\报告.CSV"},
      {L"C:\\数据.1\\报告", L"C:\\数据.1\\报告.csv"},
      // Trail bytes that read as ASCII on their own: 乗 is 0x81 0x5C ("\"),
      // 機 0x99 0x43 ("C"), 係 0x82 0x53 ("S"), 廣 0x8F 0x56 ("V").
      {L"C:\\乗.1\\乗", L"C:\\乗.1\\乗.csv"},
      {L"C:\\表\\乗.csv", L"C:\\表\\乗.csv"},
      {L"C:\\表\\乗.機係廣", L"C:\\表\\乗.機係廣.csv"},
      // Full-width letters lower to full-width letters, never to "csv".
      {L"C:\\表\\报告.ＣＳＶ", L"C:\\表\\报告.ＣＳＶ.csv"},
  };
  ExpectSavedPaths(cases, std::size(cases));
}

}  // namespace
