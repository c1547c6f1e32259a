// Forms, the application object with its message loop, and the screen.
#pragma once

#include "Controls.h"

#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace classlib {

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderIcons = std::uint8_t;
enum : TBorderIcons { biSystemMenu = 0x01, biMinimize = 0x02, biMaximize = 0x04 };
// Where a form appears when it is shown.
enum TPosition { poDesigned, poScreenCenter, poMainFormCenter };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TCloseAction { caNone, caHide, caFree, caMinimize };

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = IDOK;
constexpr TModalResult mrCancel = IDCANCEL;
constexpr TModalResult mrAbort = IDABORT;
constexpr TModalResult mrRetry = IDRETRY;
constexpr TModalResult mrIgnore = IDIGNORE;
constexpr TModalResult mrYes = IDYES;
constexpr TModalResult mrNo = IDNO;

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

// A top-level window. Created hidden: its window exists from the first use
// of Handle or Show on. Closing the main form ends the application.
class TForm : public TWinControl {
public:
  TForm();
  ~TForm() override;

  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle style);
  TBorderIcons BorderIcons() const { return borderIcons_; }
  void SetBorderIcons(TBorderIcons icons);
  TPosition Position() const { return position_; }
  void SetPosition(TPosition position) { position_ = position; }
  // Keys pressed in a child control reach the form's KeyDown first.
  bool KeyPreview() const { return keyPreview_; }
  void SetKeyPreview(bool keyPreview) { keyPreview_ = keyPreview; }
  TWindowState WindowState() const;
  void SetWindowState(TWindowState state);

  // Shows (and activates) or hides the form.
  void SetVisible(bool visible) override;
  // Shows the form with the program's other windows disabled until
  // ModalResult is set, the form closes or a quit message arrives (which
  // gives mrCancel and still ends the application's loop); returns
  // ModalResult.
  TModalResult ShowModal();
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult result) { modalResult_ = result; }
  // Asks CloseQuery, then runs OnClose and does what it chose: the main
  // form ends the application, other forms hide by default.
  void Close();
  virtual bool CloseQuery();
  // Frees the form from its owner once the messages already queued for it
  // are handled; safe inside the form's own handlers.
  void Release();
  // Escape pressed in the form closes it (sets OnKeyDown).
  void CloseOnEscape();
  // After the default handling of each activation change, runs the handler
  // with true when the form becomes active and false when it stops being so.
  void SetActivationHandler(std::function<void(bool active)> handler);

  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

protected:
  void CreateParams(TCreateParams& params) const override;
  void DefaultHandler(TMessage& message) override;

private:
  void PlaceForShowing();
  bool CloseModal();

  TFormBorderStyle borderStyle_ = bsSizeable;
  TBorderIcons borderIcons_ = biSystemMenu | biMinimize | biMaximize;
  TPosition position_ = poDesigned;
  bool keyPreview_ = false;
  TWindowState pendingState_ = wsNormal;
  bool modal_ = false;
  TModalResult modalResult_ = mrNone;
};

struct THintInfo {
  TWinControl* HintControl = nullptr;
  // Screen position of the hint's top-left corner.
  TPoint HintPos;
};

using TExceptionEvent = std::function<void(TObject* Sender, const std::exception& E)>;
using TMessageEvent = std::function<void(MSG& Msg, bool& Handled)>;
using TShowHintEvent = std::function<void(std::string& HintStr, bool& CanShow, THintInfo& HintInfo)>;

class THintWindow;

// The program's one application object: owns the forms made by CreateForm,
// runs the message loop and shows hints. Main thread only.
class TApplication : public TComponent {
public:
  TApplication();
  ~TApplication() override;

  // Makes the application's hidden window.
  void Initialize();
  // The application's hidden window.
  HWND Handle();

  // Creates a form owned by the application; the first one becomes MainForm.
  template <class T, class... Args> T& CreateForm(Args&&... args) {
    T& form = InsertComponent(std::make_unique<T>(std::forward<Args>(args)...));
    if (!mainForm_) mainForm_ = &form;
    return form;
  }
  TForm* MainForm() const { return mainForm_; }
  // Run shows the main form first unless this is cleared.
  bool ShowMainForm = true;

  // Handles messages until Terminate (or a quit message).
  void Run();
  // Handles the messages waiting now.
  void ProcessMessages();
  // Handles one message, waiting for one when none is there.
  void HandleMessage();
  void Terminate();
  bool Terminated() const { return terminated_; }
  unsigned QuitCount() const { return quitCount_; }

  // Milliseconds spent so far in the program's modal loops (dialogs, message
  // boxes, menus), the one running now included: time the user had the
  // program wait.
  ULONGLONG ModalMs() const { return ModalMsAbove(0); }
  // How many modal loops run now, one inside the other.
  int ModalDepth() const { return static_cast<int>(modalSince_.size()); }
  // The same for the loops entered inside depth loops only: work that began
  // while a dialog was open counts the time of that dialog as its own.
  ULONGLONG ModalMsAbove(int depth) const;
  // Counts its life as time in a modal loop; nested ones count once.
  class TModalScope {
  public:
    TModalScope();
    ~TModalScope();
    TModalScope(const TModalScope&) = delete;
    TModalScope& operator=(const TModalScope&) = delete;
  };

  void Minimize();
  void Restore();

  // Title and message texts are screen texts (UTF-8); the program file's
  // name is a path in the system's code page.
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title);
  std::string ExeName() const;
  int MessageBox(const std::string& text, const std::string& caption, UINT flags);

  // Passes the exception being handled to OnException (by default it is
  // shown in a message box). Call only inside a catch block; never throws.
  void HandleException(TObject* sender);

  // Runs call from the message loop once the message being handled now is
  // done, after the messages already waiting: for an action that may free
  // the control whose handler starts it (a skin reloaded by the dialog its
  // own button opens).
  void QueueCall(std::function<void()> call);

  // The extra information of input the program sends itself (a key tap that
  // keeps the machine awake): it is no user's press, and a hint stays.
  static constexpr ULONG_PTR OwnInput = 0x4B5A4B5A;

  // Hints show only while this is set.
  bool ShowHint = true;
  int HintPause = 500;
  int HintHidePause = 2500;
  void CancelHint();

  TExceptionEvent OnException;
  // Every message the loop takes from the queue, before it is dispatched.
  TMessageEvent OnMessage;
  TShowHintEvent OnShowHint;
  TNotifyEvent OnMinimize;
  TNotifyEvent OnRestore;

  // For TForm and TWinControl.
  void MainFormSizeChanged(WPARAM sizeType);
  void FormDestroying(TForm& form);
  void ControlDestroying(TWinControl& control);

private:
  bool ProcessMessage();
  void TrackHint(const MSG& msg);
  bool HandleAppMessage(TMessage& message);
  void ShowHintNow();

  std::unique_ptr<TUtilWindow> window_;
  TForm* mainForm_ = nullptr;
  bool terminated_ = false;
  // Quit messages taken so far: a modal loop ends on one that arrives while it runs.
  unsigned quitCount_ = 0;
  // Modal loops running now, since when the outermost one runs, and the
  // time of those that ended.
  // Per depth d: since when more than d loops run, and the time they ran
  // before.
  std::vector<ULONGLONG> modalSince_;
  std::vector<ULONGLONG> modalMs_;
  bool minimized_ = false;
  std::string title_;
  TWinControl* hintControl_ = nullptr;
  std::unique_ptr<THintWindow> hintWindow_;
  std::deque<std::function<void()>> queuedCalls_; // one posted message each
};

// The screen: its size and the cursors by number.
class TScreen {
public:
  HCURSOR Cursors(TCursor cursor) const;
  void SetCursors(TCursor cursor, HCURSOR handle);
  // A cursor shown over every control while not crDefault.
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor cursor);
  int Width() const;
  int Height() const;
  // The primary monitor's work area.
  TRect WorkAreaRect() const;
  int PixelsPerInch() const { return ScreenPixelsPerInch(); }

private:
  mutable std::map<TCursor, HCURSOR> cursors_;
  TCursor cursor_ = crDefault;
};

extern TScreen Screen;
extern TApplication Application;

} // namespace classlib
