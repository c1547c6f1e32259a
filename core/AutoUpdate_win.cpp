#include "AutoUpdate.h"

#include "FileVersionInfo.h"
#include "MultiLog.h"
#include "SysUtils.h"

#include <wininet.h>

#include <fstream>
#include <thread>

TUpdateInfo UpdateResult;

namespace {
struct TInternetHandle {
  HINTERNET h;
  ~TInternetHandle() {
    if (h) InternetCloseHandle(h);
  }
};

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

bool DownloadToFile(const std::string& address, const std::string& target, unsigned timeoutMs) {
  TInternetHandle session{InternetOpenA("Tarvel AutoUpdate", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0)};
  if (!session.h) return false;
  for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT}) {
    DWORD value = timeoutMs;
    InternetSetOptionA(session.h, option, &value, sizeof value);
  }
  TInternetHandle request{InternetOpenUrlA(session.h, address.c_str(), nullptr, 0,
                                           INTERNET_FLAG_RELOAD | INTERNET_FLAG_PRAGMA_NOCACHE |
                                               INTERNET_FLAG_NO_CACHE_WRITE,
                                           0)};
  if (!request.h) return false;
  const std::string temporary = target + ".tmp";
  const bool ok = ReadToFile(request.h, temporary);
  if (ok && MoveFileExA(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  DeleteFileA(temporary.c_str());
  return false;
}

void StartUpdateCheck(const std::string& address, const std::string& programFile, HWND mainWindow) {
  std::thread([address, programFile, mainWindow] {
    TUpdateInfo info;
    const std::string target = classlib::ExtractFilePath(programFile) + "autoupdate.xml";
    if (!DownloadToFile(address, target) || !classlib::FileExists(target)) return;
    try {
      TXMLTree doc;
      doc.LoadFromFile(target);
      ReadUpdateFile(doc, info);
    } catch (const std::exception&) {
    }
    TFileVersionInfo version(programFile);
    info.OwnVersion = version.ShortVersion();
    info.OwnBuild = version.Format("{B}");
    UpdateResult = info;
    PostMessageA(mainWindow, WM_CHECKUPDATE, 0, 0);
    Log("PostMessage");
  }).detach();
}
