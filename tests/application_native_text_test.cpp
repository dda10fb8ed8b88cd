// File names turned into UTF-8 for JSON and SVG.
#include <gtest/gtest.h>

#include <string>

#include "application/native_text.h"

namespace korvane::application {
namespace {

TEST(NativeText, PlainNamesPassUnchanged) {
  for (const std::string name : {"", "cap1.wfm", "C:\\data\\run 2.wfm", "a/b c~$.wfm"}) {
    EXPECT_EQ(NativeToUtf8(name), name);
  }
}

#ifndef _WIN32
// On POSIX names are taken as UTF-8 already; what is not well-formed UTF-8
// becomes U+FFFD byte by byte, so an XML or JSON reader accepts the text.
TEST(NativeText, WhatIsNotUtf8BecomesReplacementCharacters) {
  const std::string r = "\xEF\xBF\xBD";
  const struct {
    const char* what;
    std::string native;
    std::string utf8;
  } cases[] = {
      {"two, three and four bytes", "\xC2\xB5 \xE2\x82\xAC \xF0\x9F\x93\x88",
       "\xC2\xB5 \xE2\x82\xAC \xF0\x9F\x93\x88"},
      {"the ends of the ranges", "\xEF\xBF\xBF \xF4\x8F\xBF\xBF \xE0\xA0\x80 \xF0\x90\x80\x80",
       "\xEF\xBF\xBF \xF4\x8F\xBF\xBF \xE0\xA0\x80 \xF0\x90\x80\x80"},
      {"Latin-1", "caf\xE9.wfm", "caf" + r + ".wfm"},
      {"a lone continuation byte", "a\x80z", "a" + r + "z"},
      {"a sequence cut short", "a\xE2\x82", "a" + r + r},
      {"a sequence cut by ASCII", "\xE2\x82z", r + r + "z"},
      {"overlong forms", "\xC0\xAF \xC1\xBF \xE0\x80\xAF \xF0\x80\x80\xAF",
       r + r + " " + r + r + " " + r + r + r + " " + r + r + r + r},
      {"UTF-16 surrogates", "\xED\xA0\x80", r + r + r},
      {"past U+10FFFF", "\xF4\x90\x80\x80 \xF5\x80\x80\x80", r + r + r + r + " " + r + r + r + r},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NativeToUtf8(c.native), c.utf8) << c.what;
  }
}
#endif

}  // namespace
}  // namespace korvane::application
