#include "framework/string_a.h"

int CStringA::ReverseFind(char ch) const {
  int found = -1;
  const int length = GetLength();
  for (int i = 0; i < length; ++i) {
    const char current = text_[static_cast<std::size_t>(i)];
    if (IsDBCSLeadByte(static_cast<BYTE>(current)) && i + 1 < length) {
      ++i;  // skip the trail byte: it is part of one character
      continue;
    }
    if (current == ch) found = i;
  }
  return found;
}

CStringA CStringA::Mid(int first) const {
  if (first < 0) first = 0;
  if (first >= GetLength()) return CStringA();
  return CStringA(text_.c_str() + first, GetLength() - first);
}

CStringA& CStringA::MakeLower() {
  if (!text_.empty()) {
    // CharLowerBuffA goes through the code page, so double-byte letters
    // (full-width Latin, Cyrillic, Greek) are lowered too.
    CharLowerBuffA(&text_[0], static_cast<DWORD>(text_.size()));
  }
  return *this;
}

bool CStringA::LoadString(UINT id) {
  const wchar_t* resource = nullptr;
  // With a zero buffer size the function hands out a pointer to the
  // resource text itself, which is not null-terminated.
  const int length =
      LoadStringW(GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&resource), 0);
  if (length <= 0 || resource == nullptr) {
    Empty();
    return false;
  }
  *this = FromWide(resource, length);
  return true;
}

CStringA CStringA::FromWide(const wchar_t* text, int length) {
  if (text == nullptr || length == 0) return CStringA();
  const int bytes = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return CStringA();
  std::string converted(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, length, &converted[0], bytes, nullptr, nullptr);
  if (length < 0) converted.pop_back();  // the converted terminator
  return CStringA(converted.c_str(), static_cast<int>(converted.size()));
}
