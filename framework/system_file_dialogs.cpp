/*
 * Shows the system's open or save dialog for one request and returns the confirmed path or
 * nothing. The modern function creates a COM dialog, copies the request into it and has ChosenPath
 * read the result; the classic one packs the same request into an OPENFILENAMEW. An empty answer
 * from the modern function has two meanings, told apart by available: false means nothing was
 * shown, so the classic dialog can still be tried; true means the user cancelled or a later step
 * failed.
 */
#include "framework/system_file_dialogs.h"

#include <commdlg.h>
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

FileDialogChoice ChosenPath(IFileDialog& dialog) {
  ComPtr<IShellItem> item;
  if (FAILED(dialog.GetResult(item.Receive())) || !item) return std::nullopt;
  PWSTR path = nullptr;
  if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) || path == nullptr) {
    return std::nullopt;
  }
  std::wstring chosen(path);
  CoTaskMemFree(path);
  return chosen;
}

}  // namespace

FileDialogChoice ShowModernFileDialog(const FileDialogRequest& request, bool& available) {
  // Declared before dialog so that it is destroyed after it: the interface has to be released
  // before CoUninitialize.
  ComScope com;
  ComPtr<IFileDialog> dialog;
  const CLSID& kind = request.open ? CLSID_FileOpenDialog : CLSID_FileSaveDialog;
  available = SUCCEEDED(CoCreateInstance(kind, nullptr, CLSCTX_INPROC_SERVER, IID_IFileDialog,
                                         reinterpret_cast<void**>(dialog.Receive()))) &&
              dialog;
  if (!available) return std::nullopt;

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
  // Limits the choice to file-system items, because ChosenPath asks the item for a file-system
  // path.
  dialog->SetOptions(options | FOS_FORCEFILESYSTEM);

  std::vector<COMDLG_FILTERSPEC> types;
  for (const auto& filter : request.filters) {
    types.push_back({filter.first.c_str(), filter.second.c_str()});
  }
  if (!types.empty()) dialog->SetFileTypes(static_cast<UINT>(types.size()), types.data());
  if (!request.defaultExtension.empty()) {
    dialog->SetDefaultExtension(request.defaultExtension.c_str());
  }
  if (!request.fileName.empty()) dialog->SetFileName(request.fileName.c_str());

  if (FAILED(dialog->Show(request.owner))) return std::nullopt;  // cancelled
  return ChosenPath(*dialog);
}

FileDialogChoice ShowClassicFileDialog(const FileDialogRequest& request) {
  // Pairs become null-separated text with one more null at the end: "Text" with "*.txt" gives
  // Text\0*.txt\0\0.
  std::wstring filter;
  for (const auto& entry : request.filters) {
    filter += entry.first;
    filter += L'\0';
    filter += entry.second;
    filter += L'\0';
  }
  filter += L'\0';

  std::vector<wchar_t> path(32768, L'\0');
  // Copies at most 32767 characters and adds no terminator; the zero-filled last element supplies
  // it.
  request.fileName.copy(path.data(), path.size() - 1);

  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = request.owner;
  dialog.lpstrFilter = request.filters.empty() ? nullptr : filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = path.data();
  dialog.nMaxFile = static_cast<DWORD>(path.size());
  dialog.lpstrDefExt =
      request.defaultExtension.empty() ? nullptr : request.defaultExtension.c_str();
  dialog.Flags = request.flags | OFN_EXPLORER | OFN_ENABLESIZING;

  const BOOL confirmed = request.open ? GetOpenFileNameW(&dialog) : GetSaveFileNameW(&dialog);
  if (!confirmed) return std::nullopt;
  return std::wstring(path.data());
}
