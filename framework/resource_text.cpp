#include "framework/resource_text.h"

namespace {

constexpr LANGID kEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

// A string table keeps its texts in blocks of sixteen, block id / 16 + 1,
// each text as a length and that many UTF-16 units.
bool FindInBlock(UINT id, LANGID language, std::wstring& text) {
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceExW(module, reinterpret_cast<LPCWSTR>(RT_STRING),
                                MAKEINTRESOURCEW(id / 16 + 1), language);
  if (found == nullptr) return false;
  HGLOBAL loaded = LoadResource(module, found);
  const auto* block = static_cast<const WCHAR*>(LockResource(loaded));
  if (block == nullptr) return false;
  const WCHAR* end = block + SizeofResource(module, found) / sizeof(WCHAR);
  const WCHAR* entry = block;
  for (UINT i = 0; i < id % 16 && entry < end; ++i) entry += 1 + *entry;
  if (entry >= end || *entry == 0 || entry + 1 + *entry > end) return false;
  text.assign(entry + 1, *entry);
  return true;
}

}  // namespace

LANGID TextLanguage() {
  if (PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_CHINESE) {
    return MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED);
  }
  return kEnglish;
}

std::wstring LoadStringIn(UINT id, LANGID language) {
  std::wstring text;
  if (FindInBlock(id, language, text) || FindInBlock(id, kEnglish, text)) return text;
  return std::wstring();
}
