// The output path rule of the Save command: a path whose extension does not
// read "csv" in any letter case gets ".csv" appended.
#pragma once

#include "framework/string_a.h"

// The extension is the text after the last "." of the whole path (folders
// included), found character by character in the ANSI code page; a "." at
// the very start does not count. "C:\run.1\report" has the extension
// "1\report" and becomes "C:\run.1\report.csv".
CStringA WithCsvExtension(const CStringA& path);
