// The program's arguments as UTF-16, split as the C runtime splits them:
// files dropped on a program's icon in Explorer arrive this way, one quoted
// argument each.
#pragma once

#include <string>
#include <vector>

// The arguments after the program's own name.
std::vector<std::wstring> CommandLineArguments();
