#include "framework/file_dialog.h"

#include "framework/system_file_dialogs.h"
#include "framework/win_app.h"
#include "framework/wnd.h"

namespace {

FileDialogHandler* replacementHandler = nullptr;

std::wstring ToWide(const char* text) {
  if (text == nullptr || *text == '\0') return std::wstring();
  // A length of -1 makes the count include the terminator, which is why one character is popped at
  // the end.
  const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], length);
  wide.pop_back();  // the terminator
  return wide;
}

// "Name|pattern|Name|pattern||" into its pairs; an unpaired name is dropped.
std::vector<std::pair<std::wstring, std::wstring>> ParseFilter(const char* filter) {
  std::vector<std::pair<std::wstring, std::wstring>> pairs;
  const std::wstring text = ToWide(filter);
  std::vector<std::wstring> parts;
  std::size_t start = 0;
  // For "Waves|*.wav||" the parts are "Waves", "*.wav" and an empty one; start then equals the
  // text's size, so nothing is added after the loop.
  for (std::size_t bar = text.find(L'|'); bar != std::wstring::npos; bar = text.find(L'|', start)) {
    parts.push_back(text.substr(start, bar - start));
    start = bar + 1;
  }
  if (start < text.size()) parts.push_back(text.substr(start));
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].empty()) break;  // the closing "||"
    pairs.emplace_back(parts[i], parts[i + 1]);
  }
  return pairs;
}

}  // namespace

void SetFileDialogHandler(FileDialogHandler* handler) { replacementHandler = handler; }

CFileDialog::CFileDialog(BOOL openFileDialog, const char* defaultExtension, const char* fileName,
                         DWORD flags, const char* filter, CWnd* parent)
    : parent_(parent) {
  request_.open = openFileDialog != FALSE;
  request_.flags = flags;
  request_.defaultExtension = ToWide(defaultExtension);
  request_.fileName = ToWide(fileName);
  request_.filters = ParseFilter(filter);
}

INT_PTR CFileDialog::DoModal() {
  request_.owner = parent_ != nullptr ? parent_->GetSafeHwnd() : nullptr;
  if (request_.owner == nullptr && GetApp() != nullptr && GetApp()->m_pMainWnd != nullptr) {
    request_.owner = GetApp()->m_pMainWnd->GetSafeHwnd();
  }

  FileDialogChoice choice;
  if (replacementHandler != nullptr) {
    choice = replacementHandler->Show(request_);
  } else {
    bool modernAvailable = false;
    choice = ShowModernFileDialog(request_, modernAvailable);
    // An empty choice can also mean that the user cancelled, so modernAvailable and not choice
    // decides on the fallback.
    if (!modernAvailable) choice = ShowClassicFileDialog(request_);
  }
  if (!choice) {
    pathName_.Empty();
    return IDCANCEL;
  }
  pathName_ = PathToAnsi(*choice);
  return IDOK;
}

FileDialogChoices ChooseFiles(const FileDialogRequest& request) {
  if (replacementHandler != nullptr) return replacementHandler->ShowMany(request);
  bool modernAvailable = false;
  FileDialogChoices choices = ShowModernFileDialogMany(request, modernAvailable);
  if (modernAvailable) return choices;
  return request.folders ? ShowFolderBrowser(request) : ShowClassicFileDialogMany(request);
}

CStringA PathToAnsi(const std::wstring& path) {
  const CStringA converted = CStringA::FromWide(path.c_str(), static_cast<int>(path.size()));
  const int limit = MAX_PATH - 1;
  if (converted.GetLength() <= limit) return converted;
  const char* bytes = converted.GetString();
  int end = 0;
  // Steps by whole characters so that a double-byte one is not split: at 258 of 259 bytes it no
  // longer fits and is left out.
  while (end < limit) {
    const int width = IsDBCSLeadByte(static_cast<BYTE>(bytes[end])) ? 2 : 1;
    if (end + width > limit) break;
    end += width;
  }
  return CStringA(bytes, end);
}
