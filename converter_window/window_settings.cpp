/*
 * Carries the window's choices from one run to the next through the application's profile, under a
 * single section. Loading and saving are mirror images: a value's name and type must match in both
 * functions, or the choice is lost.
 */
#include "window_settings.h"

#include "framework/win_app.h"
#include "platform/win32/utf16_text.h"

namespace korvane::converter_window {

namespace {

constexpr wchar_t kSection[] = L"Settings";

}  // namespace

WindowSettings LoadWindowSettings(const CWinApp& app) {
  WindowSettings settings;
  // UTF-8 in the settings, wide text in the profile; SaveWindowSettings converts back.
  settings.format = Utf8FromWide(app.GetProfileString(kSection, L"Format"));
  settings.inFolder = app.GetProfileInt(kSection, L"InFolder", 0) != 0;
  settings.folder = app.GetProfileString(kSection, L"Folder");
  settings.overwrite = app.GetProfileInt(kSection, L"Overwrite", 0) != 0;
  // As text: a DWORD holds fewer rows than a capture may have.
  settings.rows = _wtoi64(app.GetProfileString(kSection, L"Rows", L"0").c_str());
  // _wtoi64 turns text without a number into 0, but "-5" arrives as -5 and becomes 0 here.
  if (settings.rows < 0) settings.rows = 0;
  settings.whole = app.GetProfileInt(kSection, L"Whole", 0) != 0;
  settings.windowStart = app.GetProfileString(kSection, L"WindowStart");
  settings.windowStop = app.GetProfileString(kSection, L"WindowStop");
  return settings;
}

void SaveWindowSettings(const CWinApp& app, const WindowSettings& settings) {
  app.WriteProfileString(kSection, L"Format", WideFromUtf8(settings.format));
  app.WriteProfileInt(kSection, L"InFolder", settings.inFolder ? 1 : 0);
  app.WriteProfileString(kSection, L"Folder", settings.folder);
  app.WriteProfileInt(kSection, L"Overwrite", settings.overwrite ? 1 : 0);
  // Written as decimal text to match the _wtoi64 in LoadWindowSettings.
  app.WriteProfileString(kSection, L"Rows", std::to_wstring(settings.rows));
  app.WriteProfileInt(kSection, L"Whole", settings.whole ? 1 : 0);
  app.WriteProfileString(kSection, L"WindowStart", settings.windowStart);
  app.WriteProfileString(kSection, L"WindowStop", settings.windowStop);
}

}  // namespace korvane::converter_window
