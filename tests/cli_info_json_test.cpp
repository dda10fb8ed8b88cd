// The JSON text of --info --json: string escaping, and the layout of reports
// and failures built by hand (the real reports are checked end to end in
// cli_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "application/report_json.h"
#include "cli/info_json.h"

namespace korvane::cli {
namespace {

using application::InfoEntry;
using application::ReportField;

TEST(InfoJson, StringsAreEscapedAsJsonRequires) {
  const struct {
    std::string text;
    std::string json;
  } cases[] = {
      {"", "\"\""},
      {"cap1.wfm", "\"cap1.wfm\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\data\\cap1.wfm", "\"C:\\\\data\\\\cap1.wfm\""},
      {"a/b", "\"a/b\""},
      {"line\nfeed\rtab\t", "\"line\\nfeed\\rtab\\t\""},
      {std::string("nul\0end", 7), "\"nul\\u0000end\""},
      {"\x01\x1f\x1b[0m", "\"\\u0001\\u001f\\u001b[0m\""},
      // DEL and UTF-8 are allowed in a JSON string as they are.
      {"\x7f", "\"\x7f\""},
      {"5 \xC2\xB5s \xE2\x80\xA8 \xF0\x9F\x93\x88",
       "\"5 \xC2\xB5s \xE2\x80\xA8 \xF0\x9F\x93\x88\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(application::JsonString(c.text), c.json);
  }
}

ReportField Field(std::string label, std::string text, std::string number, bool finite,
                  std::string unit, std::string note) {
  ReportField field;
  field.label = std::move(label);
  field.text = std::move(text);
  field.number = std::move(number);
  field.finite = finite;
  field.unit = std::move(unit);
  field.note = std::move(note);
  return field;
}

TEST(InfoJson, ReportsAndFailuresAreLaidOutOneMemberALine) {
  InfoEntry report;
  report.report.file = "dir/\"odd\".wfm";
  report.report.fields = {
      Field("Interval", "1.000000e-006 s", "1.000000e-006", true, "s", ""),
      Field("Step", "1.#INF00e+000", "1.#INF00e+000", false, "s", "between rows"),
      Field("Name", "CH1", "", true, "", ""),
      Field("Count", "-12", "-12", true, "", ""),
      Field("Say \"x\"", "", "", true, "", "no \\ name"),
  };
  InfoEntry failure;
  failure.report.file = "gone.wfm";
  failure.error = "cannot open: \"gone\"";

  EXPECT_EQ(RenderInfoJson({report, failure}),
            "[\n"
            "  {\n"
            "    \"file\": \"dir/\\\"odd\\\".wfm\",\n"
            "    \"Interval\": {\"text\": \"1.000000e-006 s\", \"value\": 1.000000e-006, "
            "\"unit\": \"s\"},\n"
            "    \"Step\": {\"text\": \"1.#INF00e+000\", \"value\": null, \"unit\": \"s\", "
            "\"note\": \"between rows\"},\n"
            "    \"Name\": {\"text\": \"CH1\"},\n"
            "    \"Count\": {\"text\": \"-12\", \"value\": -12},\n"
            "    \"Say \\\"x\\\"\": {\"text\": \"\", \"note\": \"no \\\\ name\"}\n"
            "  },\n"
            "  {\n"
            "    \"file\": \"gone.wfm\",\n"
            "    \"error\": \"cannot open: \\\"gone\\\"\"\n"
            "  }\n"
            "]\n");
  // A file with no fields is still an object; no files, an empty array.
  InfoEntry bare;
  bare.report.file = "x";
  EXPECT_EQ(RenderInfoJson({bare}), "[\n  {\n    \"file\": \"x\"\n  }\n]\n");
  EXPECT_EQ(RenderInfoJson({}), "[]\n");
}

}  // namespace
}  // namespace korvane::cli
