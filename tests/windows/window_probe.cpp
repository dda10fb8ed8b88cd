// Looks at the windows of another program running under the same window
// system, for the test runner's checks on the real Korvane.exe.
//
//   window_probe wait WINDOW [SECONDS]  until WINDOW is shown
//   window_probe gone WINDOW [SECONDS]  until it is not
//   window_probe center WINDOW ID       screen centre of control ID: "x y"
//   window_probe center WINDOW CLASS    ... of its first control of CLASS
//   window_probe texts WINDOW           one line per control, nested ones
//                                       included: class|id|text
//   window_probe title WINDOW           its caption
//   window_probe enabled WINDOW         exit 0 when it takes input
//   window_probe progress WINDOW ID     progress bar ID: "position low high"
//   window_probe click WINDOW ID        presses button ID
//   window_probe choose WINDOW ID N     selects item N of combo box ID, as
//                                       the user's choice (CBN_SELCHANGE)
//   window_probe rows WINDOW ID         the rows of list view ID, one a
//                                       line, columns separated by |
//   window_probe settext WINDOW ID TEXT puts TEXT into control ID (or the
//                                       first control of class ID)
//   window_probe close WINDOW           asks WINDOW to close, as its close
//                                       box does (WM_CLOSE)
//   window_probe drop WINDOW NAME...    drops the names onto WINDOW, as
//                                       Explorer does (WM_DROPFILES)
//
// WINDOW is a caption, which names a visible top-level window (one without
// an owner first, so "Korvane" is the main dialog and not a message box of
// the same caption), or "owned:CAPTION", the visible window that the window
// CAPTION owns (a file dialog or a message box). Captions and texts are
// UTF-8 on the command line and in the output. Waits give up after SECONDS
// (default 30) with exit code 1; so do the others when WINDOW is not there.
#include <windows.h>
// After windows.h, which it builds on.
#include <commctrl.h>

// After windows.h, which it builds on.
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

struct Search {
  std::wstring title;  // match this caption...
  HWND owner;          // ...or, when set, this owner
  HWND found;
};

BOOL CALLBACK MatchTopLevel(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<Search*>(parameter);
  if (!IsWindowVisible(window)) return TRUE;
  HWND owner = GetWindow(window, GW_OWNER);
  if (search->owner != nullptr) {
    if (owner != search->owner) return TRUE;
    search->found = window;
    return FALSE;
  }
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  if (search->title != text) return TRUE;
  if (owner == nullptr) {
    search->found = window;
    return FALSE;
  }
  if (search->found == nullptr) search->found = window;
  return TRUE;
}

HWND FindWindowByQuery(const std::wstring& query) {
  const std::wstring ownedPrefix = L"owned:";
  Search search{query, nullptr, nullptr};
  if (query.compare(0, ownedPrefix.size(), ownedPrefix) == 0) {
    HWND owner = FindWindowByQuery(query.substr(ownedPrefix.size()));
    if (owner == nullptr) return nullptr;
    search.owner = owner;
  }
  EnumWindows(MatchTopLevel, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void PrintUtf8(const std::wstring& text) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &utf8[0], bytes, nullptr, nullptr);
  std::fputs(utf8.c_str(), stdout);
}

bool WaitFor(const std::wstring& query, bool present, int seconds) {
  for (int i = 0; i < seconds * 10; ++i) {
    if ((FindWindowByQuery(query) != nullptr) == present) return true;
    Sleep(100);
  }
  return false;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

// GetWindowText would give another process's control its creation text;
// the message asks the control for what it shows now.
std::wstring CurrentText(HWND window) {
  wchar_t text[512] = {};
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                      5000, &copied);
  return text;
}

struct ClassSearch {
  const std::wstring* className;
  HWND found;
};

BOOL CALLBACK MatchClass(HWND child, LPARAM parameter) {
  auto* search = reinterpret_cast<ClassSearch*>(parameter);
  if (!IsWindowVisible(child) ||
      _wcsicmp(ClassOf(child).c_str(), search->className->c_str()) != 0) {
    return TRUE;
  }
  search->found = child;
  return FALSE;
}

BOOL CALLBACK PrintControl(HWND child, LPARAM) {
  // Ids are 16 bits in a template: a message box's text is static 65535.
  PrintUtf8(ClassOf(child) + L"|" + std::to_wstring(GetDlgCtrlID(child) & 0xFFFF) + L"|" +
            CurrentText(child) + L"\n");
  return TRUE;
}

// A control by its id, or else by its class name, among all descendants.
HWND FindControl(HWND window, const std::wstring& idOrClass) {
  wchar_t* end = nullptr;
  const long id = std::wcstol(idOrClass.c_str(), &end, 10);
  if (end != idOrClass.c_str() && *end == L'\0') return GetDlgItem(window, static_cast<int>(id));
  ClassSearch search{&idOrClass, nullptr};
  EnumChildWindows(window, MatchClass, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Memory in the process of window, which messages with pointers need: a
// pointer of this process means nothing there.
class RemoteMemory {
 public:
  RemoteMemory(HWND window, std::size_t bytes) {
    DWORD id = 0;
    GetWindowThreadProcessId(window, &id);
    process_ = OpenProcess(
        PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE | PROCESS_QUERY_INFORMATION,
        FALSE, id);
    if (process_ != nullptr) {
      address_ = VirtualAllocEx(process_, nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    }
  }
  ~RemoteMemory() {
    if (address_ != nullptr && release_) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
    if (process_ != nullptr) CloseHandle(process_);
  }
  RemoteMemory(const RemoteMemory&) = delete;
  RemoteMemory& operator=(const RemoteMemory&) = delete;

  bool ok() const { return address_ != nullptr; }
  // A 32-bit program has 32-bit pointers in its structures.
  bool narrow() const {
    BOOL wow64 = FALSE;
    return sizeof(void*) == 8 && IsWow64Process(process_, &wow64) && wow64;
  }
  ULONG_PTR address() const { return reinterpret_cast<ULONG_PTR>(address_); }
  bool Write(std::size_t offset, const void* data, std::size_t bytes) const {
    return WriteProcessMemory(process_, static_cast<char*>(address_) + offset, data, bytes,
                              nullptr) != 0;
  }
  bool Read(std::size_t offset, void* data, std::size_t bytes) const {
    return ReadProcessMemory(process_, static_cast<char*>(address_) + offset, data, bytes,
                             nullptr) != 0;
  }
  // Left to the other program, which frees it as its own (a drop).
  void Hand() { release_ = false; }

 private:
  HANDLE process_ = nullptr;
  void* address_ = nullptr;
  bool release_ = true;
};

// Every row of a list view in another program, read through memory there.
int PrintListRows(HWND list) {
  constexpr std::size_t kTextUnits = 4096;
  constexpr std::size_t kTextOffset = 256;  // after the item structure
  RemoteMemory memory(list, kTextOffset + kTextUnits * sizeof(wchar_t));
  if (!memory.ok()) return 1;
  HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  const int columns = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
  const int rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  // The fields LVM_GETITEMTEXTW reads: iSubItem, pszText and cchTextMax,
  // where a 32-bit and a 64-bit program have them.
  const bool narrow = memory.narrow() || sizeof(void*) == 4;
  const std::size_t textField = narrow ? 20 : 24;
  const std::size_t sizeField = narrow ? 24 : 32;
  for (int row = 0; row < rows; ++row) {
    std::wstring line;
    for (int column = 0; column < columns; ++column) {
      unsigned char item[64] = {};
      const int subItem = column;
      const int size = static_cast<int>(kTextUnits);
      const ULONG_PTR text = memory.address() + kTextOffset;
      std::memcpy(item + 8, &subItem, 4);
      std::memcpy(item + textField, &text, narrow ? 4 : sizeof(text));
      std::memcpy(item + sizeField, &size, 4);
      memory.Write(0, item, sizeof(item));
      DWORD_PTR length = 0;
      SendMessageTimeoutW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                          static_cast<LPARAM>(memory.address()), SMTO_ABORTIFHUNG, 5000, &length);
      std::wstring cell(static_cast<std::size_t>(length), L'\0');
      if (length > 0) memory.Read(kTextOffset, &cell[0], length * sizeof(wchar_t));
      if (column > 0) line += L"|";
      line += cell;
    }
    PrintUtf8(line + L"\n");
  }
  return 0;
}

// A drop as the shell makes one: a DROPFILES block with the names, in the
// target's memory, handed over with WM_DROPFILES.
int DropNames(HWND window, const std::vector<std::wstring>& names) {
  std::vector<wchar_t> list;
  for (const std::wstring& name : names) {
    list.insert(list.end(), name.begin(), name.end());
    list.push_back(L'\0');
  }
  list.push_back(L'\0');
  DROPFILES header{};
  header.pFiles = sizeof(header);
  header.fWide = TRUE;
  RemoteMemory memory(window, sizeof(header) + list.size() * sizeof(wchar_t));
  if (!memory.ok() || !memory.Write(0, &header, sizeof(header)) ||
      !memory.Write(sizeof(header), list.data(), list.size() * sizeof(wchar_t))) {
    return 1;
  }
  if (!PostMessageW(window, WM_DROPFILES, static_cast<WPARAM>(memory.address()), 0)) return 1;
  memory.Hand();
  return 0;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (args == nullptr || count < 3) {
    std::fputs(
        "usage: window_probe wait|gone|center|texts|title|enabled|progress|click|choose|rows|drop "
        "WINDOW [ARG...]\n",
        stderr);
    return 2;
  }
  const std::wstring command = args[1];
  const std::wstring query = args[2];

  const int seconds = count >= 4 ? static_cast<int>(std::wcstol(args[3], nullptr, 10)) : 30;
  if (command == L"wait") return WaitFor(query, true, seconds) ? 0 : 1;
  if (command == L"gone") return WaitFor(query, false, seconds) ? 0 : 1;

  HWND window = FindWindowByQuery(query);
  if (window == nullptr) {
    std::fputs("no such window\n", stderr);
    return 1;
  }
  if (command == L"close") return PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 1;
  if (command == L"drop")
    return DropNames(window, std::vector<std::wstring>(args + 3, args + count));
  if (command == L"enabled") return IsWindowEnabled(window) ? 0 : 1;
  if (command == L"title") {
    PrintUtf8(CurrentText(window) + L"\n");
    return 0;
  }
  if (command == L"texts") {
    EnumChildWindows(window, PrintControl, 0);
    return 0;
  }
  if (count < 4) {
    std::fputs("this command needs a control\n", stderr);
    return 2;
  }
  HWND control = FindControl(window, args[3]);
  if (control == nullptr) {
    std::fputs("no such control\n", stderr);
    return 1;
  }
  if (command == L"center") {
    RECT rect;
    GetWindowRect(control, &rect);
    std::printf("%ld %ld\n", (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    return 0;
  }
  if (command == L"click") {
    // Posted: a click that opens a modal window would otherwise hold the
    // probe until that window closes.
    return PostMessageW(control, BM_CLICK, 0, 0) ? 0 : 1;
  }
  if (command == L"choose") {
    if (count < 5) return 2;
    const long item = std::wcstol(args[4], nullptr, 10);
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(control, CB_SETCURSEL, static_cast<WPARAM>(item), 0, SMTO_ABORTIFHUNG, 5000,
                        &ignored);
    SendMessageTimeoutW(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), CBN_SELCHANGE),
                        reinterpret_cast<LPARAM>(control), SMTO_ABORTIFHUNG, 5000, &ignored);
    return 0;
  }
  if (command == L"rows") return PrintListRows(control);
  if (command == L"settext") {
    if (count < 5) return 2;
    DWORD_PTR ignored = 0;
    return SendMessageTimeoutW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(args[4]),
                               SMTO_ABORTIFHUNG, 5000, &ignored)
               ? 0
               : 1;
  }
  if (command == L"progress") {
    // The range comes back through memory of this process, so ask for its
    // two ends by value.
    DWORD_PTR position = 0;
    DWORD_PTR low = 0;
    DWORD_PTR high = 0;
    SendMessageTimeoutW(control, PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 5000, &position);
    SendMessageTimeoutW(control, PBM_GETRANGE, TRUE, 0, SMTO_ABORTIFHUNG, 5000, &low);
    SendMessageTimeoutW(control, PBM_GETRANGE, FALSE, 0, SMTO_ABORTIFHUNG, 5000, &high);
    std::printf("%d %d %d\n", static_cast<int>(position), static_cast<int>(low),
                static_cast<int>(high));
    return 0;
  }
  std::fputs("unknown command\n", stderr);
  return 2;
}
