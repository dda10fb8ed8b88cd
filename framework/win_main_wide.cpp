// The process entry of a GUI-subsystem program that takes its command line
// as UTF-16 (linked with -municode): any name the file system holds arrives
// intact, whatever the ANSI code page.
#include <windows.h>

#include "framework/win_app.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) { return RunApplication(); }
