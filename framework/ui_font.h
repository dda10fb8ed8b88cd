// The system's own interface font (the one message boxes use) at a
// window's DPI, for windows whose controls should read like the system's
// rather than like a dialog template's fixed font.
#pragma once

#include <windows.h>

#include <string>

// The DPI of the monitor the window is on (96 where the system cannot say).
UINT WindowDpi(HWND window);

// A new font the caller deletes: the message font at dpi, or the stock GUI
// font's face when the system gives no metrics.
HFONT CreateMessageFont(UINT dpi);

// True when font has a glyph for every character of text (a system whose
// interface font lacks a script and links no other font to it shows boxes).
bool FontShows(HFONT font, const std::wstring& text);

// Sets font on every child of window.
void SetFontOfChildren(HWND window, HFONT font);
