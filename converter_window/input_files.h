// The inputs a drop, the command line or the open dialog gives: files as
// they are, and for a folder the waveform files in it.
#pragma once

#include <string>
#include <vector>

namespace korvane::converter_window {

// The extension of waveform files, as the open dialog's filter has it.
constexpr wchar_t kWaveformPattern[] = L"*.wfm";

// Each name made absolute; a folder becomes its *.wfm files (any letter
// case, not those of its subfolders) in name order, and adds nothing when
// it holds none. A name that is neither is kept: its conversion says why
// it cannot be read.
std::vector<std::wstring> ExpandInputs(const std::vector<std::wstring>& names);

}  // namespace korvane::converter_window
