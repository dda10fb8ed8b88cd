#include "framework/dropped_files.h"

// After windows.h, which it builds on.
#include <shellapi.h>

std::vector<std::wstring> TakeDroppedFiles(HDROP drop) {
  std::vector<std::wstring> names;
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    // The length leaves out the terminator; a name has no limit of its own.
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    std::wstring name(static_cast<std::size_t>(length) + 1, L'\0');
    const UINT copied = DragQueryFileW(drop, i, &name[0], length + 1);
    name.resize(copied);
    if (!name.empty()) names.push_back(name);
  }
  DragFinish(drop);
  return names;
}
