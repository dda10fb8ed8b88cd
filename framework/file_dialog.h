// Open and save file dialogs. The system's modern dialog is used where the
// system has one, the classic dialog otherwise, with the same options. The
// chosen path comes back in the ANSI code page.
//
// Tests replace the system dialogs with SetFileDialogHandler: the handler
// sees the request exactly as the system dialog would, and its answer goes
// through the same conversion as a real choice.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/string_a.h"

class CWnd;

struct FileDialogRequest {
  bool open = true;  // open dialog, else save dialog
  HWND owner = nullptr;
  DWORD flags = 0;       // OFN_ flags; OFN_ALLOWMULTISELECT: several names (ChooseFiles)
  bool folders = false;  // an open dialog that picks a folder (ChooseFiles)
  std::wstring title;    // empty: the system's own caption
  std::wstring defaultExtension;
  std::wstring fileName;
  std::vector<std::pair<std::wstring, std::wstring>> filters;  // name, pattern
};

// The full path the user confirmed; nothing when the user cancelled.
using FileDialogChoice = std::optional<std::wstring>;
// Every full path the user confirmed; none when the user cancelled.
using FileDialogChoices = std::vector<std::wstring>;

class FileDialogHandler {
 public:
  virtual ~FileDialogHandler() = default;
  virtual FileDialogChoice Show(const FileDialogRequest& request) = 0;
  // The answer to ChooseFiles; by default Show's one name.
  virtual FileDialogChoices ShowMany(const FileDialogRequest& request) {
    FileDialogChoice choice = Show(request);
    return choice ? FileDialogChoices{*choice} : FileDialogChoices{};
  }
};

// Installs a replacement for the system dialogs; null puts them back.
void SetFileDialogHandler(FileDialogHandler* handler);

class CFileDialog {
 public:
  // filter: "Name|pattern|Name|pattern||". Without a parent the
  // application's main window owns the dialog.
  explicit CFileDialog(BOOL openFileDialog, const char* defaultExtension = nullptr,
                       const char* fileName = nullptr, DWORD flags = OFN_HIDEREADONLY,
                       const char* filter = nullptr, CWnd* parent = nullptr);

  // IDOK when the user confirmed a name, IDCANCEL otherwise.
  INT_PTR DoModal();
  CStringA GetPathName() const { return pathName_; }

  const FileDialogRequest& GetRequest() const { return request_; }

 private:
  FileDialogRequest request_;
  CWnd* parent_;
  CStringA pathName_;
};

// The wide form for programs that take any name: an open dialog for one
// or several files (OFN_ALLOWMULTISELECT), or for a folder (folders), as
// the modern dialog where the system has one and the classic ones
// otherwise. Full paths in UTF-16, in the order the dialog gives them.
FileDialogChoices ChooseFiles(const FileDialogRequest& request);

// The path in the ANSI code page, unrepresentable characters replaced, cut
// at a character boundary to fit a MAX_PATH buffer with its terminator.
CStringA PathToAnsi(const std::wstring& path);
