// Files and folders dropped onto a window that accepts them
// (DragAcceptFiles): WM_DROPFILES hands over a drop handle, which this
// reads through the wide API and releases.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Every dropped name, in the order of the drop; the handle is finished.
std::vector<std::wstring> TakeDroppedFiles(HDROP drop);
