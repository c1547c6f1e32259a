#include "AutoUpdate.h"

#include "FileVersionInfo.h"
#include "MultiLog.h"
#include "SysUtils.h"

#include <wininet.h>

#include <fstream>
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

bool ReadToFile(HINTERNET request, const std::string& file) {
  if (QueryNumber(request, HTTP_QUERY_STATUS_CODE) != 200) return false;
  const DWORD length = QueryNumber(request, HTTP_QUERY_CONTENT_LENGTH);
  if (length == 0 || length > MaxUpdateFile) return false;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  std::size_t total = 0;
  char buffer[1024];
  for (;;) {
    DWORD read = 0;
    if (!InternetReadFile(request, buffer, sizeof buffer, &read)) return false; // also a receive time-out
    if (read == 0) break;
    if (total + read > MaxUpdateFile) return false;
    out.write(buffer, read);
    total += read;
  }
  out.close();
  return out.good() && total == length; // a transfer cut short is no update file
}
} // namespace

void TDownloadCancel::Cancel() {
  const std::lock_guard<std::mutex> hold(lock_);
  cancelled_ = true;
  if (session_) InternetCloseHandle(std::exchange(session_, nullptr));
}

bool TDownloadCancel::Adopt(HINTERNET session) {
  const std::lock_guard<std::mutex> hold(lock_);
  if (cancelled_) return false;
  session_ = session;
  return true;
}

bool TDownloadCancel::GiveBack(HINTERNET session) {
  const std::lock_guard<std::mutex> hold(lock_);
  if (session_ != session) return false;
  session_ = nullptr;
  return true;
}

bool DownloadToFile(const std::string& address, const std::string& target, unsigned timeoutMs,
                    TDownloadCancel* cancel) {
  HINTERNET session = InternetOpenA("Tarvel AutoUpdate", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (!session) return false;
  TDownloadCancel none;
  TDownloadCancel& owner = cancel ? *cancel : none;
  if (!owner.Adopt(session)) {
    InternetCloseHandle(session);
    return false;
  }
  for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT}) {
    DWORD value = timeoutMs;
    InternetSetOptionA(session, option, &value, sizeof value);
  }
  HINTERNET request = InternetOpenUrlA(session, address.c_str(), nullptr, 0,
                                       INTERNET_FLAG_RELOAD | INTERNET_FLAG_PRAGMA_NOCACHE | INTERNET_FLAG_NO_CACHE_WRITE,
                                       0);
  const std::string temporary = target + ".tmp";
  bool ok = request && ReadToFile(request, temporary);
  if (owner.GiveBack(session)) {
    if (request) InternetCloseHandle(request);
    InternetCloseHandle(session);
  } else {
    ok = false; // cancelled: the session went with its request
  }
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
void CheckUpdates(const std::shared_ptr<TUpdateCheck::TState>& state, const std::string& address,
                  const std::string& programFile, HWND mainWindow) {
  TUpdateInfo info;
  const std::string target = classlib::ExtractFilePath(programFile) + "autoupdate.xml";
  if (!DownloadToFile(address, target, 10000, &state->Download) || !classlib::FileExists(target)) return;
  try {
    TXMLTree doc;
    doc.LoadFromFile(target);
    ReadUpdateFile(doc, info);
  } catch (const std::exception&) {
  }
  TFileVersionInfo version(programFile);
  info.OwnVersion = version.ShortVersion();
  info.OwnBuild = version.Format("{B}");
  const std::lock_guard<std::mutex> hold(state->Lock);
  if (state->Abandoned) return;
  UpdateResult = info;
  PostMessageA(mainWindow, WM_CHECKUPDATE, 0, 0);
  Log("PostMessage");
}
} // namespace

TUpdateCheck::TUpdateCheck(const std::string& address, const std::string& programFile, HWND mainWindow)
    : state_(std::make_shared<TState>()) {
  std::thread([state = state_, address, programFile, mainWindow] {
    CheckUpdates(state, address, programFile, mainWindow);
    SetEvent(state->Ended);
  }).detach();
}

TUpdateCheck::~TUpdateCheck() {
  {
    const std::lock_guard<std::mutex> hold(state_->Lock);
    state_->Abandoned = true;
  }
  state_->Download.Cancel();
  if (!state_->Ended || WaitForSingleObject(state_->Ended, EndWait) != WAIT_OBJECT_0)
    Log("!TUpdateCheck: the check did not end in time; it is left to end on its own");
}

std::unique_ptr<TUpdateCheck> StartUpdateCheck(const std::string& address, const std::string& programFile,
                                               HWND mainWindow) {
  try {
    return std::make_unique<TUpdateCheck>(address, programFile, mainWindow);
  } catch (const std::system_error&) {
    return nullptr;
  }
}
