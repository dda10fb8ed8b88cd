#include "framework/ui_font.h"

namespace {

// Looked up at run time: only Windows 10 has these.
template <class Function>
Function User32Function(const char* name) {
  HMODULE user = GetModuleHandleW(L"user32.dll");
  if (user == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(user, name)));
}

BOOL CALLBACK SetFontOfChild(HWND child, LPARAM font) {
  SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(font), TRUE);
  return TRUE;
}

}  // namespace

UINT WindowDpi(HWND window) {
  using DpiForWindow = UINT(WINAPI*)(HWND);
  static const auto dpiForWindow = User32Function<DpiForWindow>("GetDpiForWindow");
  UINT dpi = dpiForWindow != nullptr ? dpiForWindow(window) : 0;
  if (dpi == 0) {
    HDC screen = GetDC(nullptr);
    dpi = static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSY));
    ReleaseDC(nullptr, screen);
  }
  return dpi != 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

HFONT CreateMessageFont(UINT dpi) {
  using ParametersForDpi = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
  static const auto parametersForDpi =
      User32Function<ParametersForDpi>("SystemParametersInfoForDpi");
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  if (parametersForDpi != nullptr &&
      parametersForDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0, dpi)) {
    return CreateFontIndirectW(&metrics.lfMessageFont);
  }
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
    // At the system's DPI: scaled to the window's.
    HDC screen = GetDC(nullptr);
    const int systemDpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    if (systemDpi > 0) {
      metrics.lfMessageFont.lfHeight =
          MulDiv(metrics.lfMessageFont.lfHeight, static_cast<int>(dpi), systemDpi);
    }
    return CreateFontIndirectW(&metrics.lfMessageFont);
  }
  LOGFONTW stock{};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(stock), &stock);
  stock.lfHeight = MulDiv(stock.lfHeight, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
  return CreateFontIndirectW(&stock);
}

bool FontShows(HFONT font, const std::wstring& text) {
  HDC screen = GetDC(nullptr);
  HGDIOBJ before = SelectObject(screen, font);
  std::wstring glyphs(text.size(), L'\0');
  const DWORD converted =
      GetGlyphIndicesW(screen, text.c_str(), static_cast<int>(text.size()),
                       reinterpret_cast<WORD*>(&glyphs[0]), GGI_MARK_NONEXISTING_GLYPHS);
  SelectObject(screen, before);
  ReleaseDC(nullptr, screen);
  return converted == text.size() &&
         glyphs.find(static_cast<wchar_t>(0xFFFF)) == std::wstring::npos;
}

void SetFontOfChildren(HWND window, HFONT font) {
  EnumChildWindows(window, &SetFontOfChild, reinterpret_cast<LPARAM>(font));
}
