#include "framework/system_file_dialogs.h"

#include <commdlg.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <vector>

namespace {

// Balances a successful CoInitializeEx on this thread.
class ComScope {
 public:
  // S_FALSE, for a thread that is already initialized, counts as success too and needs its own
  // CoUninitialize. A failure, such as a thread already in the other apartment mode, must not be
  // balanced.
  ComScope() : initialized_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComScope() {
    if (initialized_) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  bool initialized_;
};

template <class Interface>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() {
    if (pointer_ != nullptr) pointer_->Release();
  }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;

  // Call this on an empty ComPtr: a pointer stored through it replaces the held one without
  // releasing it.
  Interface** Receive() { return &pointer_; }
  Interface* operator->() const { return pointer_; }
  Interface& operator*() const { return *pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }

 private:
  Interface* pointer_ = nullptr;
};

// The path of one shell item, or nothing.
FileDialogChoice ItemPath(IShellItem& item) {
  PWSTR path = nullptr;
  if (FAILED(item.GetDisplayName(SIGDN_FILESYSPATH, &path)) || path == nullptr) {
    return std::nullopt;
  }
  std::wstring chosen(path);
  CoTaskMemFree(path);
  return chosen;
}

FileDialogChoice ChosenPath(IFileDialog& dialog) {
  ComPtr<IShellItem> item;
  if (FAILED(dialog.GetResult(item.Receive())) || !item) return std::nullopt;
  return ItemPath(*item);
}

// The modern dialog of the request's kind, with its options, file types
// and names set; null (available false) when the system has none.
bool CreateModernDialog(const FileDialogRequest& request, ComPtr<IFileDialog>& dialog,
                        FILEOPENDIALOGOPTIONS extraOptions) {
  const CLSID& kind = request.open ? CLSID_FileOpenDialog : CLSID_FileSaveDialog;
  if (FAILED(CoCreateInstance(kind, nullptr, CLSCTX_INPROC_SERVER, IID_IFileDialog,
                              reinterpret_cast<void**>(dialog.Receive()))) ||
      !dialog) {
    return false;
  }

  // The classic dialog's checks come from OFN_ flags; here they are on by
  // default and must be cleared so that both forms accept the same names:
  // an open dialog takes a name that does not exist, a save dialog asks
  // nothing about an existing file.
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  options &= ~static_cast<FILEOPENDIALOGOPTIONS>(FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST |
                                                 FOS_OVERWRITEPROMPT | FOS_CREATEPROMPT);
  if (request.flags & OFN_FILEMUSTEXIST) options |= FOS_FILEMUSTEXIST;
  if (request.flags & OFN_PATHMUSTEXIST) options |= FOS_PATHMUSTEXIST;
  if (request.flags & OFN_OVERWRITEPROMPT) options |= FOS_OVERWRITEPROMPT;
  dialog->SetOptions(options | FOS_FORCEFILESYSTEM | extraOptions);

  std::vector<COMDLG_FILTERSPEC> types;
  for (const auto& filter : request.filters) {
    types.push_back({filter.first.c_str(), filter.second.c_str()});
  }
  if (!types.empty()) dialog->SetFileTypes(static_cast<UINT>(types.size()), types.data());
  if (!request.defaultExtension.empty()) {
    dialog->SetDefaultExtension(request.defaultExtension.c_str());
  }
  if (!request.fileName.empty()) dialog->SetFileName(request.fileName.c_str());
  if (!request.title.empty()) dialog->SetTitle(request.title.c_str());
  return true;
}

// The classic filter: "name\0pattern\0...\0".
std::wstring ClassicFilter(const FileDialogRequest& request) {
  std::wstring filter;
  for (const auto& entry : request.filters) {
    filter += entry.first;
    filter += L'\0';
    filter += entry.second;
    filter += L'\0';
  }
  filter += L'\0';
  return filter;
}

// Runs the classic dialog on a buffer of names; false when cancelled.
bool RunClassicDialog(const FileDialogRequest& request, std::vector<wchar_t>& names) {
  const std::wstring filter = ClassicFilter(request);
  names.assign(32768, L'\0');
  request.fileName.copy(names.data(), names.size() - 1);

  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = request.owner;
  dialog.lpstrFilter = request.filters.empty() ? nullptr : filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = names.data();
  dialog.nMaxFile = static_cast<DWORD>(names.size());
  dialog.lpstrDefExt =
      request.defaultExtension.empty() ? nullptr : request.defaultExtension.c_str();
  dialog.lpstrTitle = request.title.empty() ? nullptr : request.title.c_str();
  dialog.Flags = request.flags | OFN_EXPLORER | OFN_ENABLESIZING;
  return request.open ? GetOpenFileNameW(&dialog) : GetSaveFileNameW(&dialog);
}

}  // namespace

FileDialogChoice ShowModernFileDialog(const FileDialogRequest& request, bool& available) {
  ComScope com;
  ComPtr<IFileDialog> dialog;
  available = CreateModernDialog(request, dialog, 0);
  if (!available) return std::nullopt;
  if (FAILED(dialog->Show(request.owner))) return std::nullopt;  // cancelled
  return ChosenPath(*dialog);
}

FileDialogChoices ShowModernFileDialogMany(const FileDialogRequest& request, bool& available) {
  ComScope com;
  ComPtr<IFileDialog> dialog;
  const bool many = (request.flags & OFN_ALLOWMULTISELECT) != 0;
  FILEOPENDIALOGOPTIONS kind = 0;
  if (request.folders) {
    kind = FOS_PICKFOLDERS;
  } else if (many) {
    kind = FOS_ALLOWMULTISELECT;
  }
  available = CreateModernDialog(request, dialog, kind);
  FileDialogChoices choices;
  if (!available || FAILED(dialog->Show(request.owner))) return choices;
  ComPtr<IFileOpenDialog> openDialog;
  ComPtr<IShellItemArray> items;
  if (request.open &&
      SUCCEEDED(dialog->QueryInterface(IID_IFileOpenDialog,
                                       reinterpret_cast<void**>(openDialog.Receive()))) &&
      SUCCEEDED(openDialog->GetResults(items.Receive())) && items) {
    DWORD count = 0;
    items->GetCount(&count);
    for (DWORD i = 0; i < count; ++i) {
      ComPtr<IShellItem> item;
      if (FAILED(items->GetItemAt(i, item.Receive())) || !item) continue;
      if (FileDialogChoice path = ItemPath(*item)) choices.push_back(*path);
    }
    return choices;
  }
  if (FileDialogChoice path = ChosenPath(*dialog)) choices.push_back(*path);
  return choices;
}

FileDialogChoices ShowClassicFileDialogMany(const FileDialogRequest& request) {
  std::vector<wchar_t> names;
  FileDialogChoices choices;
  if (!RunClassicDialog(request, names)) return choices;
  // One name: the full path. Several: the folder, then each name, each
  // ended by a null, the list by a second one.
  std::vector<std::wstring> parts;
  for (const wchar_t* part = names.data(); *part != L'\0'; part += parts.back().size() + 1) {
    parts.emplace_back(part);
  }
  if (parts.size() == 1) return parts;
  std::wstring folder = parts.front();
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  for (std::size_t i = 1; i < parts.size(); ++i) choices.push_back(folder + parts[i]);
  return choices;
}

FileDialogChoices ShowFolderBrowser(const FileDialogRequest& request) {
  ComScope com;
  BROWSEINFOW browse{};
  browse.hwndOwner = request.owner;
  browse.lpszTitle = request.title.empty() ? nullptr : request.title.c_str();
  browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  FileDialogChoices choices;
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&browse);
  if (chosen == nullptr) return choices;
  // A folder's path has no fixed limit in the extended form.
  std::vector<wchar_t> path(32768, L'\0');
  if (SHGetPathFromIDListEx(chosen, path.data(), static_cast<DWORD>(path.size()), GPFIDL_DEFAULT)) {
    choices.emplace_back(path.data());
  }
  CoTaskMemFree(chosen);
  return choices;
}

FileDialogChoice ShowClassicFileDialog(const FileDialogRequest& request) {
  std::vector<wchar_t> path;
  if (!RunClassicDialog(request, path)) return std::nullopt;
  return std::wstring(path.data());
}
