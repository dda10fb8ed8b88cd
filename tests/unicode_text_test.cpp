// A file's name made fit for the exports that store it: valid UTF-8 for
// all, and no control character XML forbids for the workbook.
#include <gtest/gtest.h>

#include <string>

#include "conversion/input/unicode_text.h"

namespace korvane {
namespace {

const std::string r = "\xEF\xBF\xBD";  // U+FFFD

TEST(UnicodeText, BytesThatAreNoUtf8BecomeReplacementCharacters) {
  const struct {
    const char* what;
    std::string bytes;
    std::string utf8;
  } cases[] = {
      {"plain", "cap1.wfm", "cap1.wfm"},
      {"two, three and four bytes", "\xC2\xB5 \xE2\x82\xAC \xF0\x9F\x93\x88",
       "\xC2\xB5 \xE2\x82\xAC \xF0\x9F\x93\x88"},
      {"Latin-1", "bad\xFF.wfm", "bad" + r + ".wfm"},
      {"a lone continuation byte", "a\x80z", "a" + r + "z"},
      {"a sequence cut short", "a\xE2\x82", "a" + r + r},
      {"overlong forms", "\xC0\xAF \xE0\x80\xAF", r + r + " " + r + r + r},
      {"UTF-16 surrogates", "\xED\xA0\x80", r + r + r},
      {"past U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ValidUtf8(c.bytes), c.utf8) << c.what;
    EXPECT_EQ(XmlText(c.bytes), c.utf8) << c.what;
    EXPECT_EQ(ValidUtf8(c.utf8), c.utf8) << c.what;
  }
}

TEST(UnicodeText, XmlTextReplacesTheCharactersXmlForbids) {
  const struct {
    const char* what;
    std::string bytes;
    std::string xml;
  } cases[] = {
      {"control characters", std::string("c\x01.wfm\x1F\0", 8), "c" + r + ".wfm" + r + r},
      {"tab, line feed and carriage return stay", "a\tb\nc\rd", "a\tb\nc\rd"},
      {"U+FFFE and U+FFFF", "\xEF\xBF\xBE\xEF\xBF\xBF", r + r},
      {"DEL and C1 controls are allowed", "\x7F\xC2\x85", "\x7F\xC2\x85"},
  };
  for (const auto& c : cases) EXPECT_EQ(XmlText(c.bytes), c.xml) << c.what;
  // Files other than XML keep control characters, which their formats escape.
  EXPECT_EQ(ValidUtf8("c\x01.wfm"), "c\x01.wfm");
}

}  // namespace
}  // namespace korvane
