// The system's own interface font (the one message boxes use) at a
// window's DPI, for windows whose controls should read like the system's
// rather than like a dialog template's fixed font.
#pragma once

#include <windows.h>

// The DPI of the monitor the window is on (96 where the system cannot say).
UINT WindowDpi(HWND window);

// A new font the caller deletes: the message font at dpi, or the stock GUI
// font's face when the system gives no metrics.
HFONT CreateMessageFont(UINT dpi);

// Sets font on every child of window.
void SetFontOfChildren(HWND window, HFONT font);
