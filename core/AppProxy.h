// The single-instance hand-over: every running player keeps a hidden window
// of the class "Tarvel"; a second start sends it its command line by
// WM_COPYDATA and ends. Windows only.
#pragma once

#include "Bounds.h"
#include "Messages.h"

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A plain window with a window class of its own whose messages go to
// WndProc of the object.
class TWindowObject : public classlib::TObject, public classlib::TWindowHandler {
public:
  TWindowObject();
  // Destroys the window when it still exists.
  ~TWindowObject() override;
  TWindowObject(const TWindowObject&) = delete;
  TWindowObject& operator=(const TWindowObject&) = delete;

  // Registers the class WndClassName and creates the window from the fields.
  virtual void CreateWnd();
  // Destroys the window and unregisters its class.
  virtual void DestroyWnd();
  // The system's default processing.
  virtual void WndProc(classlib::TMessage& message);

  HINSTANCE Instance;
  HWND Handle = nullptr;
  HBRUSH Background; // the button-face colour
  std::string WndClassName = "WindowObject";
  std::string Caption = "Window Object";
  HWND ParentHandle = nullptr; // the owner
  DWORD Style = WS_VISIBLE | WS_SYSMENU | WS_THICKFRAME;
  int Left = 100;
  int Top = 100;
  int Width = 300;
  int Height = 200;

private:
  void HandleWindowMessage(classlib::TMessage& message) override { WndProc(message); }
  void WindowCreated(HWND wnd) override { Handle = wnd; }
  void WindowDestroyed() override { Handle = nullptr; }
};

// The hidden window that receives the command lines of later starts and
// queues them for the core's tick. A named mutex, held while the window is
// open, tells a start atomically whether another copy takes hand-overs; a
// ticket per hand-over tells atomically whether the copy or the start that
// stopped waiting for it owns the command line.
class TAppProxyWindow : public TWindowObject {
public:
  TAppProxyWindow();

  // A top-level window of the class ProxyClassName exists (this one included).
  bool IsRunning() const;
  // True when this start is the first copy: it created the mutex and keeps
  // it. Otherwise waits up to timeoutMs for the first copy's window and
  // returns false; while no window shows it claims again, so this start
  // becomes the first when the other copy gives the mutex up on ending.
  bool ClaimFirst(unsigned timeoutMs = bounds::HandOverClaimMs);
  // Hands the text to the windows of the class in turn until one takes it,
  // waiting for each as long as the system does not count it hung, and at
  // most AnswerLimitMs; false when none took it, and then none will.
  bool SendToCopy(const std::string& text);
  // Opens (true) or closes (false) the window that accepts hand-overs.
  void SetActive(bool active);
  void AddParam(const std::string& text);
  bool HasParams() const { return !Queue.empty(); }
  // The oldest queued text, "" when none.
  std::string PopParam();

  void WndProc(classlib::TMessage& message) override;

  bool Active = false;
  std::deque<std::string> Queue;
  std::string ProxyClassName;

  // The system calls on a hand-over's ticket and on the copy it waits for;
  // tests replace them.
  struct TCalls {
    // Opens the ticket of the name to take it; null and the system's error
    // when it cannot.
    std::function<HANDLE(const std::string& name, DWORD& error)> Open;
    // Takes the ticket's one count at once: WAIT_OBJECT_0 when this call
    // took it, WAIT_TIMEOUT when it was taken before, WAIT_FAILED.
    std::function<DWORD(HANDLE ticket)> Take;
    // The system counts the thread of the window hung.
    std::function<bool(HWND window)> IsHung;
  };
  TCalls Calls;
  // The longest a start waits for a copy that neither answers nor counts
  // hung. A copy's window thread can be busy for seconds and still answer.
  unsigned AnswerLimitMs = bounds::HandOverAnswerMs;

private:
  struct THandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
  };
  using THandle = std::unique_ptr<void, THandleCloser>;
  // Creates or opens the mutex; true when it was created by this call.
  bool OpenMutex();
  bool HandTo(HWND target, const std::string& text);
  enum class TTicket { Taken, GivenUp, Failed };
  // Taken when the text that this sender handed over is this copy's to
  // queue; Failed when the ticket cannot be opened or taken.
  TTicket TakeTicket(HWND sender) const;
  THandle mutex_;
  std::vector<THandle> withdrawn_; // the tickets of texts this start took back

};
