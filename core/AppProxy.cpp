#include "AppProxy.h"

#include "MultiLog.h"

#include <cstdint>
#include <cstdio>
#include <string>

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
  Calls.Open = [](const std::string& name, DWORD& error) {
    HANDLE ticket = OpenSemaphoreA(SYNCHRONIZE, FALSE, name.c_str());
    error = ticket ? ERROR_SUCCESS : GetLastError();
    return ticket;
  };
  Calls.Take = [](HANDLE ticket) { return WaitForSingleObject(ticket, 0); };
  Calls.IsHung = [](HWND window) { return IsHungAppWindow(window) != FALSE; };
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

namespace {
// The name of the ticket of a hand-over from the sender's application window
// to one copy's window.
std::string TicketName(const std::string& className, HWND sender, HWND receiver) {
  char name[64];
  std::snprintf(name, sizeof name, ".HandOver.%llx.%llx",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(sender)),
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(receiver)));
  return className + name;
}

struct TDelivery {
  HWND Target;
  HWND Sender;
  std::string Text;
};

// A copy's answer to a hand-over whose ticket it could not take: the text
// is not queued. A copy answers 0 when it queued the text, as copies that
// knew no tickets answer every hand-over.
constexpr LRESULT DroppedAnswer = 1;

// The exit codes of a delivery.
enum : DWORD { NotDelivered = 0, Queued = 1, Dropped = 2 };

// Sends the text and waits for the answer however long it takes. Owns its
// delivery.
DWORD WINAPI Deliver(void* parameter) {
  const std::unique_ptr<TDelivery> delivery(static_cast<TDelivery*>(parameter));
  COPYDATASTRUCT data{};
  data.dwData = 0;
  data.cbData = static_cast<DWORD>(delivery->Text.size());
  data.lpData = delivery->Text.data();
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutA(delivery->Target, WM_COPYDATA, reinterpret_cast<WPARAM>(delivery->Sender),
                           reinterpret_cast<LPARAM>(&data), SMTO_BLOCK, INFINITE, &result))
    return NotDelivered;
  return result == DroppedAnswer ? Dropped : Queued;
}
} // namespace

bool TAppProxyWindow::SendToCopy(const std::string& text) {
  std::vector<HWND> targets;
  for (HWND w = FindWindowExA(nullptr, nullptr, ProxyClassName.c_str(), nullptr); w;
       w = FindWindowExA(nullptr, w, ProxyClassName.c_str(), nullptr))
    targets.push_back(w);
  if (targets.empty()) return false;
  Log("+TAppProxyWindow.SendToCopy(" + text + ")");
  bool taken = false;
  // A copy that crashed or stands in a debugger keeps its window: the next
  // one may be alive.
  for (auto target = targets.begin(); target != targets.end() && !taken; ++target) taken = HandTo(*target, text);
  Log("-TAppProxyWindow.SendToCopy");
  return taken;
}

// The text goes with a ticket, a semaphore of one count named after both
// windows: the copy queues the text only when it takes the ticket, and a
// sender that stops waiting takes it back. Whoever takes it first owns the
// text, so a delivery after the sender gave up is dropped. The sender waits
// as long as the copy is there and the system does not count it hung, up to
// AnswerLimitMs.
bool TAppProxyWindow::HandTo(HWND target, const std::string& text) {
  THandle ticket(CreateSemaphoreA(nullptr, 1, 1, TicketName(ProxyClassName, ParentHandle, target).c_str()));
  auto delivery = std::make_unique<TDelivery>(TDelivery{target, ParentHandle, text});
  const THandle sending(CreateThread(nullptr, 0, Deliver, delivery.get(), 0, nullptr));
  if (sending) delivery.release();
  // A thread that comes out of a long wait on its queue counts as hung until
  // it next asks for a message: only a copy counted hung for a whole span is
  // given up.
  constexpr ULONGLONG HungSpan = 1000;
  const ULONGLONG start = GetTickCount64();
  ULONGLONG hungSince = 0;
  while (sending && WaitForSingleObject(sending.get(), 100) == WAIT_TIMEOUT) {
    if (GetTickCount64() - start >= AnswerLimitMs) {
      Log("!TAppProxyWindow.SendToCopy: a copy has not answered for " + std::to_string(AnswerLimitMs) + " ms");
      break;
    }
    if (!Calls.IsHung(target)) {
      hungSince = 0;
    } else if (!hungSince) {
      hungSince = GetTickCount64();
    } else if (GetTickCount64() - hungSince >= HungSpan) {
      Log("!TAppProxyWindow.SendToCopy: a copy does not answer");
      break;
    }
  }
  DWORD answered = NotDelivered;
  if (sending && GetExitCodeThread(sending.get(), &answered) && answered == Queued) return true; // also by an older copy
  if (answered == Dropped) Log("!TAppProxyWindow.SendToCopy: a copy could not take the ticket");
  if (ticket) {
    const DWORD takenBack = Calls.Take(ticket.get());
    // The copy took the ticket while the sender stopped waiting.
    if (takenBack == WAIT_TIMEOUT) return true;
    if (takenBack != WAIT_OBJECT_0) Log("!TAppProxyWindow.SendToCopy: the ticket could not be taken back");
    // Kept while this program runs: the text may still reach that copy.
    withdrawn_.push_back(std::move(ticket));
  }
  return false;
}

TAppProxyWindow::TTicket TAppProxyWindow::TakeTicket(HWND sender) const {
  if (!sender) return TTicket::Taken;
  DWORD error = ERROR_SUCCESS;
  const THandle ticket(Calls.Open(TicketName(ProxyClassName, sender, Handle), error));
  // An older sender brings none and waits in its send; a sender that ended
  // gave its text up.
  if (!ticket && error == ERROR_FILE_NOT_FOUND) return IsWindow(sender) ? TTicket::Taken : TTicket::GivenUp;
  if (!ticket) {
    Log("!TAppProxyWindow: the ticket of a hand-over cannot be opened, error " + std::to_string(error));
    return TTicket::Failed;
  }
  switch (Calls.Take(ticket.get())) {
  case WAIT_OBJECT_0: return TTicket::Taken;
  case WAIT_TIMEOUT: return TTicket::GivenUp;
  default: Log("!TAppProxyWindow: the ticket of a hand-over cannot be taken"); return TTicket::Failed;
  }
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
  if (data && data->dwData == 0 && (data->lpData || data->cbData == 0)) {
    std::string text = data->cbData ? std::string(static_cast<const char*>(data->lpData), data->cbData) : std::string();
    switch (TakeTicket(reinterpret_cast<HWND>(message.WParam))) {
    case TTicket::Taken: AddParam(text); break;
    case TTicket::GivenUp: Log("!TAppProxyWindow: a hand-over its sender gave up is dropped: " + text); break;
    case TTicket::Failed:
      // A sender that still waits opens the text itself.
      Log("!TAppProxyWindow: a hand-over whose ticket cannot be taken is dropped: " + text);
      message.Result = DroppedAnswer;
      return;
    }
  }
  message.Result = 0;
}
