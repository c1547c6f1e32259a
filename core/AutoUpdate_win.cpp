/*
 * Downloads the update file on a detached thread and hands the versions found to the main window.
 * TUpdateCheck starts the thread, which runs CheckUpdates; by default that calls DownloadToFile,
 * where a TDownload drives asynchronous WinINet calls and waits for each completion, the cancel
 * event or the time-out. Two shared states outlive their owners: TAsync serves calls the system
 * ends late, and TState serves a thread that runs on after its TUpdateCheck is gone. The result is
 * written and posted under TState's lock, so it is either handed over before the owner leaves or
 * not at all.
 */
#include "AutoUpdate.h"

#include "FileVersionInfo.h"
#include "MultiLog.h"
#include "SysUtils.h"

#include <wininet.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

TUpdateInfo UpdateResult;

namespace {
// The numeric header value, 0 when missing or the query fails.
DWORD QueryNumber(HINTERNET request, DWORD which) {
  DWORD value = 0, size = sizeof value, index = 0;
  if (!HttpQueryInfoA(request, which | HTTP_QUERY_FLAG_NUMBER, &value, &size, &index)) return 0;
  return value;
}

// What one download's asynchronous calls share with the status callback.
// The download holds one reference and its session another, dropped when
// the session's handle closes: a call that the download gave up on may
// still end later inside the system, and it writes only here.
struct TAsync {
  // A reference to itself, which keeps the object alive until StatusCallback sees the session
  // close.
  std::shared_ptr<TAsync> SessionHold;
  HINTERNET Session = nullptr;
  // Auto-reset: a wait that sees the completion also consumes it.
  HANDLE Completed = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  INTERNET_ASYNC_RESULT Result{};
  char Buffer[1024];
  DWORD Read = 0;
  ~TAsync() {
    if (Completed) CloseHandle(Completed);
  }
};

void CALLBACK StatusCallback(HINTERNET handle, DWORD_PTR context, DWORD status, void* information, DWORD) {
  auto* async = reinterpret_cast<TAsync*>(context);
  if (!async) return;
  if (status == INTERNET_STATUS_REQUEST_COMPLETE) {
    // Copied before the event is set, because the waiting thread reads Result as soon as it wakes.
    async->Result = *static_cast<const INTERNET_ASYNC_RESULT*>(information);
    SetEvent(async->Completed);
  } else if (status == INTERNET_STATUS_HANDLE_CLOSING && handle == async->Session) {
    // Moved into a local so that the object, if this was its last reference, is destroyed at the
    // end of this block and not while its own member is being changed.
    const std::shared_ptr<TAsync> last = std::move(async->SessionHold); // nothing follows the session's closing
  }
}

using TInternetHandle = std::unique_ptr<void, decltype(&InternetCloseHandle)>;

class TDownload {
public:
  TDownload(HANDLE cancel, unsigned timeoutMs) : cancel_(cancel), timeoutMs_(timeoutMs) {}

  bool Run(const std::string& address, const std::string& file) {
    // WAIT_TIMEOUT from a wait of 0 ms means the cancel event is not signalled; any other answer
    // ends the download before it opens a session.
    if (!cancel_ || !async_->Completed || WaitForSingleObject(cancel_, 0) != WAIT_TIMEOUT) return false;
    session_.reset(InternetOpenA("Tarvel AutoUpdate", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr,
                                 INTERNET_FLAG_ASYNC));
    if (!session_) return false;
    async_->Session = session_.get();
    DWORD_PTR context = reinterpret_cast<DWORD_PTR>(async_.get());
    // The session itself needs the context value: its closing notice would otherwise reach
    // StatusCallback with none, and SessionHold would never be dropped.
    if (!InternetSetOptionA(session_.get(), INTERNET_OPTION_CONTEXT_VALUE, &context, sizeof context) ||
        InternetSetStatusCallbackA(session_.get(), StatusCallback) == INTERNET_INVALID_STATUS_CALLBACK)
      return false;
    // Set only once the callback is installed, since nothing else releases it; the early returns
    // above leave no such reference behind.
    async_->SessionHold = async_;
    for (DWORD option :
         {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT}) {
      DWORD value = timeoutMs_;
      InternetSetOptionA(session_.get(), option, &value, sizeof value);
    }
    // Clears a completion still signalled, which would let Await return before this call has
    // ended.
    ResetEvent(async_->Completed);
    HINTERNET request = InternetOpenUrlA(
        session_.get(), address.c_str(), nullptr, 0,
        INTERNET_FLAG_RELOAD | INTERNET_FLAG_PRAGMA_NOCACHE | INTERNET_FLAG_NO_CACHE_WRITE, context);
    // A null handle with ERROR_IO_PENDING is a call under way, not a failure; the request's handle
    // then arrives in Result.
    if (!request) {
      if (GetLastError() != ERROR_IO_PENDING || !Await()) return false;
      request = reinterpret_cast<HINTERNET>(async_->Result.dwResult);
    }
    request_.reset(request);
    return ReadToFile(file);
  }

private:
  // Waits for the pending call; false when it failed, the download was
  // cancelled or the step took longer than the time-out.
  bool Await() {
    // The cancel event comes first because the wait reports the lowest signalled index: a cancel
    // wins over a completion that arrives with it.
    const HANDLE handles[] = {cancel_, async_->Completed};
    return WaitForMultipleObjects(2, handles, FALSE, timeoutMs_) == WAIT_OBJECT_0 + 1 && async_->Result.dwResult != 0;
  }

  // Up to a buffer of the response's body; 0 at its end, -1 on failure.
  long ReadSome() {
    ResetEvent(async_->Completed);
    async_->Read = 0;
    if (!InternetReadFile(request_.get(), async_->Buffer, sizeof async_->Buffer, &async_->Read) &&
        (GetLastError() != ERROR_IO_PENDING || !Await()))
      return -1;
    return static_cast<long>(async_->Read);
  }

  bool ReadToFile(const std::string& file) {
    if (QueryNumber(request_.get(), HTTP_QUERY_STATUS_CODE) != 200) return false;
    const DWORD length = QueryNumber(request_.get(), HTTP_QUERY_CONTENT_LENGTH);
    // QueryNumber gives 0 for a missing length, so a response that does not state its size is
    // refused here.
    if (length == 0 || length > MaxUpdateFile) return false;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    std::size_t total = 0;
    for (;;) {
      const long read = ReadSome();
      if (read < 0) return false; // also a receive time-out or the cancel
      if (read == 0) break;
      // Checked before the write, so the file never grows past the limit even when the server
      // sends more than it announced.
      if (total + read > MaxUpdateFile) return false;
      out.write(async_->Buffer, read);
      total += read;
    }
    // Closing flushes the stream, so a write that fails only then still shows in good().
    out.close();
    return out.good() && total == length; // a transfer cut short is no update file
  }

  HANDLE cancel_;
  unsigned timeoutMs_;
  // Declared before the handles and so released after them: StatusCallback may still use it while
  // they close.
  std::shared_ptr<TAsync> async_ = std::make_shared<TAsync>();
  // Closed request first, then the session, which ends a call still pending.
  TInternetHandle session_{nullptr, InternetCloseHandle};
  TInternetHandle request_{nullptr, InternetCloseHandle};
};
} // namespace

// Manual-reset: once cancelled it stays signalled, for every later wait too.
TDownloadCancel::TDownloadCancel() : event_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

TDownloadCancel::~TDownloadCancel() {
  if (event_) CloseHandle(event_);
}

void TDownloadCancel::Cancel() {
  if (event_) SetEvent(event_);
}

bool DownloadToFile(const std::string& address, const std::string& target, unsigned timeoutMs,
                    TDownloadCancel* cancel) {
  TDownloadCancel none;
  const std::string temporary = target + ".tmp";
  // Without a caller's cancel an event that is never set stands in, as Run needs one to wait on.
  // The file is closed by the time Run returns, so it can be moved or deleted.
  bool ok = TDownload(cancel ? cancel->Event() : none.Event(), timeoutMs).Run(address, temporary);
  if (ok && MoveFileExA(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  DeleteFileA(temporary.c_str());
  return false;
}

struct TUpdateCheck::TState {
  TDownloadCancel Download;
  std::mutex Lock;       // held while the results are handed over
  bool Abandoned = false; // the owner is gone: nothing more is written
  HANDLE Ended = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ~TState() {
    if (Ended) CloseHandle(Ended);
  }
};

namespace {
void CheckUpdates(const std::shared_ptr<TUpdateCheck::TState>& state, const TDownloader& download,
                  const std::string& address, const std::string& programFile, HWND mainWindow) {
  TUpdateInfo info;
  const std::string target = classlib::ExtractFilePath(programFile) + "autoupdate.xml";
  const bool downloaded = download ? download(address, target, state->Download)
                                   : DownloadToFile(address, target, 10000, &state->Download);
  if (!downloaded || !classlib::FileExists(target)) return;
  // A document that throws does not end the check: info keeps what was read so far, and the own
  // version is still reported.
  try {
    TXMLTree doc;
    doc.LoadFromFile(target);
    ReadUpdateFile(doc, info);
  } catch (const std::exception&) {
  }
  TFileVersionInfo version(programFile);
  info.OwnVersion = version.ShortVersion();
  info.OwnBuild = version.Format("{B}");
  // Held over the test, the write and the post, so the destructor cannot set Abandoned between
  // them.
  const std::lock_guard<std::mutex> hold(state->Lock);
  if (state->Abandoned) return;
  UpdateResult = info;
  PostMessageA(mainWindow, WM_CHECKUPDATE, 0, 0);
  Log("PostMessage");
}
} // namespace

TUpdateCheck::TUpdateCheck(const std::string& address, const std::string& programFile, HWND mainWindow,
                           TDownloader download)
    : state_(std::make_shared<TState>()) {
  // The thread works on copies and its own reference to the state, never on this object, which may
  // be gone first.
  std::thread([state = state_, download = std::move(download), address, programFile, mainWindow] {
    CheckUpdates(state, download, address, programFile, mainWindow);
    SetEvent(state->Ended);
  }).detach();
}

TUpdateCheck::~TUpdateCheck() {
  {
    // Released before the wait below: a thread blocked on this lock could not reach Ended.
    const std::lock_guard<std::mutex> hold(state_->Lock);
    state_->Abandoned = true;
  }
  state_->Download.Cancel();
  if (!state_->Ended || WaitForSingleObject(state_->Ended, EndWait) != WAIT_OBJECT_0)
    Log("!TUpdateCheck: the check did not end in time; it is left to end on its own");
}

std::unique_ptr<TUpdateCheck> StartUpdateCheck(const std::string& address, const std::string& programFile,
                                               HWND mainWindow, TDownloader download) {
  // std::thread throws std::system_error when the system cannot start a thread.
  try {
    return std::make_unique<TUpdateCheck>(address, programFile, mainWindow, std::move(download));
  } catch (const std::system_error&) {
    return nullptr;
  }
}
