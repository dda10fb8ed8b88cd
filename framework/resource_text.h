// Texts of the executable's string tables in a chosen language, whatever
// the thread's own: a program with tables in several languages picks one
// at start (TextLanguage) and asks for every text in it.
#pragma once

#include <windows.h>

#include <string>

// Simplified Chinese when the user's interface language is Chinese,
// otherwise English (United States).
LANGID TextLanguage();

// String id of the executable in language, falling back to the table of
// English (United States); empty when neither has it.
std::wstring LoadStringIn(UINT id, LANGID language);
