// The converter window: the list of files with each one's state, the
// choices (format, output folder, replace, rows, whole capture, window of
// samples) and the commands Add files, Clear list, Open folder, Convert
// and Cancel. Files come in by drop, by the command line and by the open
// dialog; a run converts every waiting file on a worker thread.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "conversion_call.h"
#include "conversion_worker.h"
#include "framework/dialog_ex.h"
#include "framework/list_ctrl.h"
#include "resources/resource.h"
#include "window_settings.h"

namespace korvane::converter_window {

// The list's columns.
enum ListColumn { kFileColumn, kFolderColumn, kStateColumn, kResultColumn };

enum class FileState { kWaiting, kConverting, kDone, kFailed, kCancelled };

// The timer that shows the running file's percent.
constexpr UINT_PTR kProgressTimer = 1;
constexpr UINT kProgressTimerPeriodMs = 200;

class CConvertWindow : public CDialogEx {
 public:
  enum { IDD = IDD_CONVERTER };

  // inputs: the names the program was started with (files dropped on its
  // icon); language: of every text (TextLanguage()).
  CConvertWindow(std::vector<std::wstring> inputs, LANGID language);
  ~CConvertWindow() override;

  // Adds files, and the waveform files of folders, as waiting rows; a file
  // already listed and not converting waits again.
  void AddInputs(const std::vector<std::wstring>& names);
  bool converting() const { return worker_ != nullptr && worker_->running(); }

 protected:
  BOOL OnInitDialog() override;
  // Enter and Esc: the main window neither converts nor closes on them
  // unasked (the default button is Convert, which Enter still presses).
  void OnOK() override {}
  void OnCancel() override {}

  void OnAddFiles();
  void OnClear();
  void OnFormatChanged();
  void OnOutputChoiceChanged();
  void OnChooseFolder();
  void OnOpenFolder();
  void OnConvert();
  void OnCancelRun();
  LRESULT OnFileStarted(WPARAM row, LPARAM);
  LRESULT OnFileFinished(WPARAM, LPARAM);
  LRESULT OnRunEnded(WPARAM, LPARAM);
  LRESULT OnTimerMessage(WPARAM timerId, LPARAM);
  LRESULT OnDropFiles(WPARAM drop, LPARAM);
  LRESULT OnSize(WPARAM, LPARAM);
  LRESULT OnGetMinMaxInfo(WPARAM, LPARAM info);
  LRESULT OnDpiChanged(WPARAM dpi, LPARAM suggested);
  LRESULT OnClose(WPARAM, LPARAM);
  LRESULT OnDestroy(WPARAM, LPARAM);

  const MessageMap* GetMessageMap() const override { return &messageMap; }
  static const MessageMap messageMap;

 private:
  struct Row {
    std::wstring input;
    std::wstring output;
    FileState state = FileState::kWaiting;
    std::wstring result;  // what was written, or why it failed
  };
  // A control's place in the template's layout, at templateDpi_.
  struct Placement {
    HWND control;
    RECT rect;
  };

  std::wstring Text(UINT id) const;
  void ShowRow(int row);
  void ShowStatus();
  void ShowChoicesEnabled();
  void ApplyFont(UINT dpi);
  void RecordLayout();
  void ArrangeControls();
  WindowSettings ChoicesOnScreen() const;
  void ShowChoices(const WindowSettings& settings);
  const FormatChoice* ChosenFormat() const;

  static const MessageMapEntry messageEntries[];

  std::vector<std::wstring> initialInputs_;
  LANGID language_;
  std::vector<FormatChoice> formats_;
  std::vector<Row> rows_;
  std::unique_ptr<ConversionWorker> worker_;
  int runningRow_ = -1;
  int runStarted_ = 0;  // files of the run started so far
  int runLength_ = 0;
  CListCtrl list_;
  HFONT font_ = nullptr;
  HICON icon_ = nullptr;
  std::vector<Placement> layout_;
  SIZE layoutClient_{};  // the client size the layout was recorded at
  SIZE minimumWindow_{};
  UINT layoutDpi_ = USER_DEFAULT_SCREEN_DPI;
};

// "%1 of %2" with its arguments in place.
std::wstring Filled(std::wstring text, const std::vector<std::wstring>& arguments);

}  // namespace korvane::converter_window
