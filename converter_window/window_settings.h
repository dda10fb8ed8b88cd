// The choices of the converter window, remembered for the next start under
// the user's own settings key (HKEY_CURRENT_USER\Software\Korvane\...).
#pragma once

#include <cstdint>
#include <string>

class CWinApp;

namespace korvane::converter_window {

struct WindowSettings {
  std::string format;     // a format's name; empty: the default
  bool inFolder = false;  // into folder, else beside each input
  std::wstring folder;
  bool overwrite = false;
  std::int64_t rows = 0;  // csv and xlsx; 0: every row
  bool whole = false;
  std::wstring windowStart;  // the window of samples, as typed
  std::wstring windowStop;
};

WindowSettings LoadWindowSettings(const CWinApp& app);
void SaveWindowSettings(const CWinApp& app, const WindowSettings& settings);

}  // namespace korvane::converter_window
