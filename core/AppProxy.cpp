#include "AppProxy.h"

#include "MultiLog.h"

TWindowObject::TWindowObject()
    : Instance(GetModuleHandleA(nullptr)), Background(reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)) {}

TWindowObject::~TWindowObject() {
  if (Handle) DestroyWnd();
}

void TWindowObject::CreateWnd() {
  classlib::TCreateParams params;
  params.WinClassName = WndClassName;
  params.ClassStyle = CS_PARENTDC;
  params.ClassBackground = Background;
  params.Caption = Caption;
  params.Style = Style;
  params.X = Left;
  params.Y = Top;
  params.Width = Width;
  params.Height = Height;
  params.WndParent = ParentHandle;
  classlib::CreateObjectWindow(*this, params);
}

void TWindowObject::DestroyWnd() {
  if (Handle) DestroyWindow(Handle);
  UnregisterClassA(WndClassName.c_str(), Instance);
}

void TWindowObject::WndProc(classlib::TMessage& message) { classlib::DefaultWindowProc(message); }

TAppProxyWindow::TAppProxyWindow() {
  Caption = "AppProxy";
  Style = 0;
  Left = -100;
  Top = -100;
  Width = 10;
  Height = 10;
}

bool TAppProxyWindow::IsRunning() const { return FindWindowA(ProxyClassName.c_str(), nullptr) != nullptr; }

bool TAppProxyWindow::OpenMutex() {
  const std::string name = ProxyClassName + ".SingleInstance";
  mutex_.reset(CreateMutexA(nullptr, FALSE, name.c_str()));
  return mutex_ && GetLastError() != ERROR_ALREADY_EXISTS;
}

bool TAppProxyWindow::ClaimFirst(unsigned timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (OpenMutex()) return true;
    // When the mutex cannot be made, the window alone decides.
    if (!mutex_) return !IsRunning();
    // Only the first copy holds it, so it goes when that copy stops listening.
    mutex_.reset();
    if (IsRunning()) return false;
    if (GetTickCount() - start >= timeoutMs) {
      Log("!TAppProxyWindow.ClaimFirst: no window of the running copy");
      return false;
    }
    Sleep(20);
  }
}

bool TAppProxyWindow::SendToCopy(const std::string& text, unsigned timeoutMs) {
  HWND target = FindWindowExA(nullptr, nullptr, ProxyClassName.c_str(), nullptr);
  if (!target) return false;
  Log("+TAppProxyWindow.SendToCopy(" + text + ")");
  COPYDATASTRUCT data{};
  data.dwData = 0;
  data.cbData = static_cast<DWORD>(text.size());
  data.lpData = const_cast<char*>(text.data());
  bool taken = false;
  // A copy that crashed or stands in a debugger keeps its window: the next
  // one may be alive.
  for (; target && !taken; target = FindWindowExA(nullptr, target, ProxyClassName.c_str(), nullptr)) {
    DWORD_PTR result = 0;
    taken = SendMessageTimeoutA(target, WM_COPYDATA, reinterpret_cast<WPARAM>(ParentHandle),
                                reinterpret_cast<LPARAM>(&data), SMTO_BLOCK | SMTO_ABORTIFHUNG, timeoutMs,
                                &result) != 0;
    if (!taken) Log("!TAppProxyWindow.SendToCopy: a copy does not answer");
  }
  Log("-TAppProxyWindow.SendToCopy");
  return taken;
}

void TAppProxyWindow::SetActive(bool active) {
  if (active == Active) return;
  Log(std::string("+TAppProxyWindow.SetActive(") + (active ? "1" : "0") + ")");
  Active = active;
  if (active) {
    // Copies that skipped the check hold it too, so later starts find them.
    if (!mutex_) OpenMutex();
    WndClassName = ProxyClassName;
    CreateWnd();
  } else {
    DestroyWnd();
    mutex_.reset();
  }
  Log("-TAppProxyWindow.SetActive");
}

void TAppProxyWindow::AddParam(const std::string& text) {
  Log("TAppProxyWindow.AddParam:" + text);
  Queue.push_back(text);
}

std::string TAppProxyWindow::PopParam() {
  if (Queue.empty()) return {};
  std::string text = std::move(Queue.front());
  Queue.pop_front();
  return text;
}

void TAppProxyWindow::WndProc(classlib::TMessage& message) {
  if (message.Msg != WM_COPYDATA) {
    TWindowObject::WndProc(message);
    return;
  }
  // Another program's data: only the hand-over kind, and only bytes it really sent.
  const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(message.LParam);
  if (data && data->dwData == 0 && (data->lpData || data->cbData == 0))
    AddParam(data->cbData ? std::string(static_cast<const char*>(data->lpData), data->cbData) : std::string());
  message.Result = 0;
}
