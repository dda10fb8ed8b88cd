// A multibyte string in the system's ANSI code page, as the dialogs keep
// their paths. Positions are byte offsets; searches step over double-byte
// characters so that a trail byte is never taken for "." or "\".
#pragma once

#include <windows.h>

#include <string>

class CStringA {
 public:
  CStringA() = default;
  CStringA(const char* text) : text_(text != nullptr ? text : "") {}
  CStringA(const char* text, int length) : text_(text, static_cast<std::size_t>(length)) {}

  int GetLength() const { return static_cast<int>(text_.size()); }
  bool IsEmpty() const { return text_.empty(); }
  void Empty() { text_.clear(); }
  const char* GetString() const { return text_.c_str(); }
  operator const char*() const { return text_.c_str(); }

  CStringA& operator+=(const char* text) {
    text_ += text;
    return *this;
  }
  friend bool operator==(const CStringA& a, const CStringA& b) { return a.text_ == b.text_; }
  friend bool operator!=(const CStringA& a, const CStringA& b) { return !(a == b); }
  // Against a literal: compares the text, not the pointers.
  friend bool operator==(const CStringA& a, const char* b) {
    return a.text_ == (b != nullptr ? b : "");
  }
  friend bool operator!=(const CStringA& a, const char* b) { return !(a == b); }

  // Byte offset of the last character equal to ch, or -1.
  int ReverseFind(char ch) const;
  // The text from byte offset first to the end (empty past the end).
  CStringA Mid(int first) const;
  // Lower-cases letters in place, double-byte characters included.
  CStringA& MakeLower();

  // Loads a string resource of the executable and converts it to the ANSI
  // code page. False when there is no such string.
  bool LoadString(UINT id);

  // Converts UTF-16 text to the ANSI code page; characters the code page
  // cannot represent become its default character.
  static CStringA FromWide(const wchar_t* text, int length = -1);

 private:
  std::string text_;
};
