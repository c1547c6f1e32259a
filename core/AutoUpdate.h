// The update check: a thread downloads "autoupdate.xml", reads the official
// and beta versions and tells the main window, which shows alerts. Nothing
// downloaded is run. The reading and the comparison are portable.
#pragma once

#include "XMLTree.h"

#include <cstdint>
#include <string>
#include <vector>

struct TUpdateInfo {
  std::string OfficialVersion;
  std::int32_t OfficialBuild = 0;
  std::string BetaVersion;
  std::int32_t BetaBuild = 0;
  std::string OwnVersion;
  std::string OwnBuild;
};

// The message the check posts to the main window.
constexpr unsigned WM_CHECKUPDATE = 0x464;
// The largest update file taken.
constexpr std::size_t MaxUpdateFile = 64 * 1024;

// "Official.Version", "Official.build", "Beta.Version", "Beta.build" of the
// document's root (names without regard to case).
void ReadUpdateFile(TXMLTree& doc, TUpdateInfo& info);
// The alert texts the main window shows for the results, in order.
std::vector<std::string> UpdateAlerts(const TUpdateInfo& info, bool notifyBeta, const std::string& newVerText,
                                      const std::string& newBetaText);

#ifdef _WIN32
#include <windows.h>
#include <wininet.h>

#include <functional>
#include <memory>
// The results, written by the check thread before it posts WM_CHECKUPDATE.
extern TUpdateInfo UpdateResult;

// Ends a download from another thread: the download waits for its network
// calls or for Cancel, whichever comes first, and one not yet started fails.
class TDownloadCancel {
public:
  TDownloadCancel();
  ~TDownloadCancel();
  TDownloadCancel(const TDownloadCancel&) = delete;
  TDownloadCancel& operator=(const TDownloadCancel&) = delete;
  void Cancel();
  // Signalled once Cancel was called.
  HANDLE Event() const { return event_; }

private:
  HANDLE event_;
};

// HTTP GET into target: status 200 with a Content-Length above 0, at most
// MaxUpdateFile bytes; written to a temporary file that replaces target only
// on success. Each network step may take up to timeoutMs. A cancelled
// download fails at once.
bool DownloadToFile(const std::string& address, const std::string& target, unsigned timeoutMs = 10000,
                    TDownloadCancel* cancel = nullptr);

// How the check downloads (address, target, cancel); DownloadToFile by default.
using TDownloader = std::function<bool(const std::string&, const std::string&, TDownloadCancel&)>;

// The check on a thread of its own. Freed (at shutdown), it cancels the
// download and waits a bounded time for the thread; a thread that is still
// running then writes no result, posts nothing and logs nothing.
class TUpdateCheck {
public:
  TUpdateCheck(const std::string& address, const std::string& programFile, HWND mainWindow,
               TDownloader download = nullptr);
  ~TUpdateCheck();
  TUpdateCheck(const TUpdateCheck&) = delete;
  TUpdateCheck& operator=(const TUpdateCheck&) = delete;

  // How long the destructor waits for the thread, in ms.
  static constexpr DWORD EndWait = 2000;
  struct TState;

private:
  std::shared_ptr<TState> state_;
};

// Starts the check; nil when no thread could be made.
std::unique_ptr<TUpdateCheck> StartUpdateCheck(const std::string& address, const std::string& programFile,
                                               HWND mainWindow, TDownloader download = nullptr);
#endif
