// The real main dialog and About box, created by the program's start-up
// sequence and checked from outside through the Windows API.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it builds on.
#include <commctrl.h>

#include <string>
#include <vector>

#include "framework/wnd.h"
#include "korvane_app.h"
#include "resources/resource.h"
#include "startup_session.h"

namespace {

bool SamePlacement(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Describe(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right) +
         "x" + std::to_string(r.bottom);
}

std::vector<HWND> ChildrenInOrder(HWND dialog) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    children.push_back(child);
  }
  return children;
}

enum class Border {
  kNone,
  kEdge,
  // The progress bar takes the template's border out of its style and
  // draws it itself (the template check of the built program sees it).
  kDrawnByTheControl,
};

// The dialogs' layout, from the file the template check of the built
// program reads too.
struct LayoutControl {
  const wchar_t* className;
  int id;
  const wchar_t* text;  // "#n": an icon control, which holds its resource name
  int x, y, cx, cy;
};

struct DialogLayout {
  int resourceId;
  const wchar_t* caption;
  int cx, cy;
  std::vector<LayoutControl> controls;
};

enum class LayoutOf { Main, About };

DialogLayout Layout(LayoutOf which) {
  DialogLayout layout{};
#define KORVANE_DIALOG(dialog, resource, title, width, height) \
  if (which == LayoutOf::dialog) layout = {resource, title, width, height, {}};
#define KORVANE_CONTROL(dialog, windowClass, id, text, x, y, width, height) \
  if (which == LayoutOf::dialog)                                            \
    layout.controls.push_back({windowClass, id, text, x, y, width, height});
#include "dialog_layout.inc"
#undef KORVANE_DIALOG
#undef KORVANE_CONTROL
  return layout;
}

// What the window of each control of the layout must show beyond its
// place: its styles once the dialog manager has made it.
struct ExpectedControl {
  LONG typeMask;  // bits of the control's own type field
  LONG type;      // their value
  LONG required;  // further style bits that must be set
  LONG absent;    // style bits that must be clear
  Border border;
  bool checkSize;
};

// Compares the children of dialog, in creation order, with the layout and
// the expected styles, control by control.
void ExpectControls(HWND dialog, const DialogLayout& layout,
                    const std::vector<ExpectedControl>& expected) {
  const std::vector<HWND> children = ChildrenInOrder(dialog);
  ASSERT_EQ(expected.size(), layout.controls.size()) << "one style row per control of the layout";
  ASSERT_EQ(children.size(), layout.controls.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const LayoutControl& place = layout.controls[i];
    const ExpectedControl& want = expected[i];
    HWND child = children[i];
    SCOPED_TRACE("control " + std::to_string(i) + " (id " + std::to_string(place.id) + ")");
    EXPECT_EQ(_wcsicmp(ClassName(child).c_str(), place.className), 0);
    EXPECT_EQ(static_cast<int>(static_cast<short>(GetDlgCtrlID(child))), place.id);
    if (place.text[0] != L'#') {
      EXPECT_EQ(WindowText(child), place.text);
    }
    const LONG style = GetWindowLongW(child, GWL_STYLE);
    EXPECT_EQ(style & want.typeMask, want.type);
    EXPECT_EQ(style & (want.required | WS_CHILD | WS_VISIBLE),
              want.required | WS_CHILD | WS_VISIBLE);
    EXPECT_EQ(style & want.absent, 0);
    // A template's WS_BORDER becomes a 3-D edge: sunken for the dialog
    // manager's controls, flat for the progress bar.
    const LONG edges = WS_EX_CLIENTEDGE | WS_EX_STATICEDGE;
    const bool bordered =
        (style & WS_BORDER) != 0 || (GetWindowLongW(child, GWL_EXSTYLE) & edges) != 0;
    if (want.border != Border::kDrawnByTheControl) {
      EXPECT_EQ(bordered, want.border == Border::kEdge);
    }
    const RECT wanted = DialogUnitsToPixels(dialog, place.x, place.y, place.cx, place.cy);
    const RECT actual = ChildPlacement(dialog, child);
    if (want.checkSize) {
      EXPECT_TRUE(SamePlacement(actual, wanted))
          << "at " << Describe(actual) << ", template says " << Describe(wanted);
    } else {
      EXPECT_EQ(actual.left, wanted.left);
      EXPECT_EQ(actual.top, wanted.top);
    }
  }
}

std::wstring MenuItemText(HMENU menu, UINT position) {
  wchar_t text[256] = {};
  GetMenuStringW(menu, position, text, 256, MF_BYPOSITION);
  return text;
}

// Posts the About command and waits for the box, owned by the main dialog.
HWND OpenAboutBox(const StartupSession& session) {
  PostMessageW(session.MainDialog(), WM_SYSCOMMAND, IDM_ABOUT, 0);
  HWND about = nullptr;
  WaitUntil([&] {
    about = FindDialog(session.UiThread(), session.MainDialog(), Layout(LayoutOf::About).caption);
    return about != nullptr;
  });
  return about;
}

TEST(StartupTest, ShowsTheMainDialogAndSetsUpTheApplication) {
  StartupSession session;
  HWND dialog = session.MainDialog();
  ASSERT_NE(dialog, nullptr) << "no dialog captioned Korvane appeared";

  const LONG style = GetWindowLongW(dialog, GWL_STYLE);
  const LONG wanted = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
  EXPECT_EQ(style & wanted, wanted);
  EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CHILD), 0);
  EXPECT_NE(GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);

  RECT client;
  GetClientRect(dialog, &client);
  const DialogLayout layout = Layout(LayoutOf::Main);
  EXPECT_EQ(WindowText(dialog), layout.caption);
  const RECT size = DialogUnitsToPixels(dialog, 0, 0, layout.cx, layout.cy);
  EXPECT_EQ(client.right, size.right);
  EXPECT_EQ(client.bottom, size.bottom);

  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)), sizeof(font), &font);
  EXPECT_EQ(std::wstring(font.lfFaceName).rfind(L"MS Shell Dlg", 0), 0u) << font.lfFaceName;
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(font.lfHeight, -MulDiv(9, GetDeviceCaps(screen, LOGPIXELSY), 72));
  ReleaseDC(nullptr, screen);

  ASSERT_NE(theApp.m_pMainWnd, nullptr);
  EXPECT_EQ(theApp.m_pMainWnd->GetSafeHwnd(), dialog);
  EXPECT_EQ(theApp.m_dwRestartManagerSupportFlags, 1u);
  // The settings key is named but never created.
  EXPECT_EQ(theApp.m_registryKey, L"应用程序向导生成的本地应用程序");
  HKEY key = nullptr;
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\应用程序向导生成的本地应用程序", 0,
                          KEY_READ, &key),
            ERROR_SUCCESS);
  if (key != nullptr) RegCloseKey(key);

  // The Help command, which the dialog passes on to the application (see
  // ApplicationTest below), leaves the dialog open.
  SendMessageW(dialog, WM_COMMAND, ID_HELP, 0);
  EXPECT_TRUE(IsWindow(dialog));
}

// The dialog does not handle Help itself: commands it leaves go to the
// application's map, which must send ID_HELP to the framework's default
// Help handler. DispatchToMap reports whether a row of the map took it.
TEST(ApplicationTest, MapsTheHelpCommandToTheDefaultHandler) {
  LRESULT result = 0;
  EXPECT_TRUE(theApp.DispatchToMap(WM_COMMAND, MAKEWPARAM(ID_HELP, 0), 0, result))
      << "no row of the application's message map handles ID_HELP";
  // Only that command: the map is no catch-all.
  EXPECT_FALSE(theApp.DispatchToMap(WM_COMMAND, MAKEWPARAM(ID_HELP + 1, 0), 0, result));
  EXPECT_FALSE(theApp.DispatchToMap(WM_COMMAND, MAKEWPARAM(ID_HELP, BN_DOUBLECLICKED), 0, result));
}

TEST(StartupTest, ControlsFollowTheTemplate) {
  StartupSession session;
  ASSERT_NE(session.MainDialog(), nullptr);
  const LONG buttonType = BS_TYPEMASK;
  const LONG staticType = SS_TYPEMASK;
  // In the layout's order: Save, the label, the path box, browse, progress.
  ExpectControls(
      session.MainDialog(), Layout(LayoutOf::Main),
      {
          {buttonType, BS_DEFPUSHBUTTON, WS_TABSTOP, WS_GROUP, Border::kNone, true},
          {staticType, SS_LEFT, WS_GROUP, WS_TABSTOP, Border::kNone, true},
          {0, 0, WS_TABSTOP | ES_AUTOHSCROLL, ES_MULTILINE | ES_READONLY, Border::kEdge, true},
          {buttonType, BS_PUSHBUTTON, WS_TABSTOP, 0, Border::kNone, true},
          {0, 0, PBS_SMOOTH, WS_TABSTOP | PBS_VERTICAL, Border::kDrawnByTheControl, true},
      });
  // The layout's ids are the ones the program's code uses.
  const DialogLayout layout = Layout(LayoutOf::Main);
  EXPECT_EQ(layout.resourceId, IDD_MAIN);
  EXPECT_EQ(Layout(LayoutOf::About).resourceId, IDD_ABOUT);
  EXPECT_EQ(Layout(LayoutOf::About).controls[0].text, L"#" + std::to_wstring(IDI_APP));
  EXPECT_EQ(layout.controls[0].id, IDOK);
  EXPECT_EQ(layout.controls[2].id, IDC_INPUT_PATH);
  EXPECT_EQ(layout.controls[3].id, IDC_BROWSE);
  EXPECT_EQ(layout.controls[4].id, IDC_PROGRESS);
}

TEST(StartupTest, TabCyclesSaveEditBrowse) {
  StartupSession session;
  HWND dialog = session.MainDialog();
  ASSERT_NE(dialog, nullptr);
  HWND save = GetDlgItem(dialog, IDOK);
  EXPECT_EQ(FocusOf(session.UiThread()), save) << "the first tab stop starts with the focus";
  std::vector<int> order;
  HWND current = save;
  for (int i = 0; i < 4; ++i) {
    current = GetNextDlgTabItem(dialog, current, FALSE);
    order.push_back(GetDlgCtrlID(current));
  }
  EXPECT_EQ(order, (std::vector<int>{IDC_INPUT_PATH, IDC_BROWSE, IDOK, IDC_INPUT_PATH}));
}

TEST(StartupTest, BigSmallAndDragIconsAreTheApplicationIcon) {
  StartupSession session;
  HWND dialog = session.MainDialog();
  ASSERT_NE(dialog, nullptr);
  const HICON appIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_APP));
  ASSERT_NE(appIcon, nullptr);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(dialog, WM_GETICON, ICON_BIG, 0)), appIcon);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(dialog, WM_GETICON, ICON_SMALL, 0)), appIcon);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(dialog, WM_QUERYDRAGICON, 0, 0)), appIcon);
}

TEST(StartupTest, SystemMenuEndsWithSeparatorAndAbout) {
  StartupSession session;
  ASSERT_NE(session.MainDialog(), nullptr);
  HMENU menu = GetSystemMenu(session.MainDialog(), FALSE);
  ASSERT_NE(menu, nullptr);
  const int count = GetMenuItemCount(menu);
  ASSERT_GE(count, 2);

  MENUITEMINFOW separator{};
  separator.cbSize = sizeof(separator);
  separator.fMask = MIIM_FTYPE;
  ASSERT_TRUE(GetMenuItemInfoW(menu, static_cast<UINT>(count - 2), TRUE, &separator));
  EXPECT_NE(separator.fType & MFT_SEPARATOR, 0u);

  MENUITEMINFOW about{};
  about.cbSize = sizeof(about);
  about.fMask = MIIM_FTYPE | MIIM_ID;
  ASSERT_TRUE(GetMenuItemInfoW(menu, static_cast<UINT>(count - 1), TRUE, &about));
  EXPECT_EQ(about.fType & MFT_SEPARATOR, 0u);
  EXPECT_EQ(about.wID, 16u);
  EXPECT_EQ(MenuItemText(menu, static_cast<UINT>(count - 1)), L"关于 Korvane(&A)...");
}

TEST(StartupTest, SystemMenuOpensTheAboutBoxWhichClosesByEscOrItsButton) {
  StartupSession session;
  HWND dialog = session.MainDialog();
  ASSERT_NE(dialog, nullptr);

  enum class Closer { kEscape, kButton };
  for (Closer closer : {Closer::kEscape, Closer::kButton}) {
    SCOPED_TRACE(closer == Closer::kEscape ? "closed by Esc" : "closed by its button");
    HWND about = OpenAboutBox(session);
    ASSERT_NE(about, nullptr) << "no About box owned by the main dialog appeared";
    EXPECT_FALSE(IsWindowEnabled(dialog)) << "the About box is modal";

    const LONG style = GetWindowLongW(about, GWL_STYLE);
    const LONG wanted = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    EXPECT_EQ(style & wanted, wanted);
    RECT client;
    GetClientRect(about, &client);
    const DialogLayout layout = Layout(LayoutOf::About);
    const RECT size = DialogUnitsToPixels(about, 0, 0, layout.cx, layout.cy);
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);

    // The icon, the text and the OK button.
    ExpectControls(
        about, layout,
        {
            // The icon control takes the icon's own size.
            {SS_TYPEMASK, SS_ICON, 0, 0, Border::kNone, false},
            {SS_TYPEMASK, SS_LEFT, SS_NOPREFIX, 0, Border::kNone, true},
            {BS_TYPEMASK, BS_DEFPUSHBUTTON, WS_TABSTOP | WS_GROUP, 0, Border::kNone, true},
        });
    HWND icon = GetWindow(about, GW_CHILD);
    EXPECT_NE(SendMessageW(icon, STM_GETICON, 0, 0), 0);

    HWND button = GetDlgItem(about, IDOK);
    if (closer == Closer::kEscape) {
      PressKey(FocusOf(session.UiThread()), VK_ESCAPE);
    } else {
      PostMessageW(button, BM_CLICK, 0, 0);
    }
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(about); })) << "the About box stayed open";
    EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(dialog) != FALSE; }));
    EXPECT_TRUE(IsWindow(dialog)) << "closing the About box closed the main dialog";
  }
}

TEST(StartupTest, EnterNeverClosesTheDialog) {
  StartupSession session;
  HWND dialog = session.MainDialog();
  ASSERT_NE(dialog, nullptr);
  HWND browse = GetDlgItem(dialog, IDC_BROWSE);

  // Enter from the path box and from the Save button itself; each press is
  // followed by a focus move that can only be handled after it.
  for (int focusId : {IDC_INPUT_PATH, IDOK}) {
    SCOPED_TRACE("focus on control " + std::to_string(focusId));
    HWND focus = GetDlgItem(dialog, focusId);
    ASSERT_TRUE(MoveFocus(dialog, focus, session.UiThread()));
    PressKey(focus, VK_RETURN);
    HWND elsewhere =
        focusId == IDOK ? GetDlgItem(dialog, IDC_INPUT_PATH) : GetDlgItem(dialog, IDOK);
    EXPECT_TRUE(MoveFocus(dialog, elsewhere, session.UiThread()));
    EXPECT_TRUE(IsWindow(dialog)) << "Enter closed the dialog";
  }
  // Clicking Save is the same command as Enter.
  PostMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
  EXPECT_TRUE(MoveFocus(dialog, browse, session.UiThread()));
  EXPECT_TRUE(IsWindow(dialog)) << "the Save button closed the dialog";
}

// Esc, the close box and the system menu's Close all end the program: the
// start-up sequence returns false once the dialog is gone.
enum class Closing { kEscape, kCloseCommand, kCloseMessage };

class StartupClosingTest : public ::testing::TestWithParam<Closing> {};

TEST_P(StartupClosingTest, EndsTheStartupSequence) {
  StartupSession session;
  HWND dialog = session.MainDialog();
  ASSERT_NE(dialog, nullptr);
  switch (GetParam()) {
    case Closing::kEscape: PressKey(FocusOf(session.UiThread()), VK_ESCAPE); break;
    case Closing::kCloseCommand:  // the close box and the menu's Close
      PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
    case Closing::kCloseMessage:  // the window system asking the window to go
      PostMessageW(dialog, WM_CLOSE, 0, 0);
      break;
  }
  ASSERT_TRUE(session.WaitForEnd()) << "the dialog stayed open";
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_EQ(session.StartupResult(), FALSE) << "a dialog program ends without a message loop";
  EXPECT_EQ(theApp.m_pMainWnd, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Ways, StartupClosingTest,
                         ::testing::Values(Closing::kEscape, Closing::kCloseCommand,
                                           Closing::kCloseMessage),
                         [](const ::testing::TestParamInfo<Closing>& way) {
                           switch (way.param) {
                             case Closing::kEscape: return std::string("Escape");
                             case Closing::kCloseCommand: return std::string("CloseBox");
                             case Closing::kCloseMessage: return std::string("CloseMessage");
                           }
                           return std::string("Unknown");
                         });

}  // namespace
