// The download against an HTTP server on 127.0.0.1 run by the test.
#include "AutoUpdate.h"

#include "SysUtils.h"
#include "TestSupport.h"
#include "TestWaits.h"

#include <gtest/gtest.h>

#include <winsock2.h>

#include <thread>

namespace {
// Answers one request with the given bytes (then holds the connection open
// for stallMs before closing it). With holding, the answer waits until
// Release; Received tells when the request is in.
class THttpServer {
public:
  // Port 0 in the zeroed address lets the system pick a free port, which getsockname then reports.
  // listen comes before the thread starts, so a client can connect before Serve reaches accept.
  THttpServer(std::string response, int stallMs = 0, bool holding = false)
      : response_(std::move(response)), stallMs_(stallMs), holding_(holding) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    int size = sizeof a;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size);
    port_ = ntohs(a.sin_port);
    listen(listener_, 4);
    thread_ = std::thread([this] { Serve(); });
  }
  // Release frees a held answer, and closing the listener makes an accept that still waits fail,
  // so that join returns. The events are closed only after it because Serve uses them.
  ~THttpServer() {
    Release();
    closesocket(listener_);
    thread_.join();
    CloseHandle(received_);
    CloseHandle(release_);
    WSACleanup();
  }
  bool Received(DWORD ms) { return WaitForSingleObject(received_, ms) == WAIT_OBJECT_0; }
  void Release() { SetEvent(release_); }
  std::string Address() const { return "http://127.0.0.1:" + std::to_string(port_) + "/autoupdate.xml"; }
  // The join ends all writing to request_; it also waits out a stall, and blocks while no client
  // has connected. The empty thread keeps thread_ joinable, since the destructor joins again and a
  // second join on the same thread would throw.
  std::string Request() {
    thread_.join();
    thread_ = std::thread([] {});
    return request_;
  }

private:
  void Serve() {
    const SOCKET peer = accept(listener_, nullptr, nullptr);
    if (peer == INVALID_SOCKET) return;
    char buffer[4096];
    // A request can arrive in pieces; the blank line ends its headers, and a GET has no body to
    // wait for.
    while (request_.find("\r\n\r\n") == std::string::npos) {
      const int n = recv(peer, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      request_.append(buffer, static_cast<std::size_t>(n));
    }
    SetEvent(received_);
    // Held longer than the test waits for anything.
    if (holding_) WaitForSingleObject(release_, 2 * testwaits::StepMs);
    // send may take only part of the bytes. A client that breaks off the connection ends the loop
    // through the error.
    for (std::size_t sent = 0; sent < response_.size();) {
      const int n = send(peer, response_.data() + sent, static_cast<int>(std::min<std::size_t>(response_.size() - sent, 65536)), 0);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    if (stallMs_) Sleep(stallMs_);
    closesocket(peer);
  }
  std::string response_, request_;
  int stallMs_;
  bool holding_;
  // Manual-reset events stay set, so a Release that comes before the wait in Serve is not lost.
  HANDLE received_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE release_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  SOCKET listener_;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

const std::string Body = "<U><Official Version=\"9.1\" build=\"77\"/></U>";
std::string Ok(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}
} // namespace

TEST(AutoUpdateDownload, CasesOfTheServer) {
  testsupport::TTempDir dir("autoupdate_download");
  const std::string target = dir / "autoupdate.xml";
  struct Case {
    const char* what;
    std::string response;
    bool ok;
    int stallMs = 0;
  };
  const std::string big(50 * 1024 * 1024, 'x');
  // The stalled answer promises 5000 bytes, sends only Body and keeps the connection open for 3000
  // ms, past the 1500 given to DownloadToFile. The 50 MB answer is whole and states its true
  // length, yet has to be refused.
  const Case cases[] = {
      {"newer", Ok(Body), true},
      {"no length", "HTTP/1.0 200 OK\r\nConnection: close\r\n\r\n" + Body, false},
      {"zero length", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", false},
      {"404 with body", "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found", false},
      {"50 MB", "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(big.size()) + "\r\n\r\n" + big, false},
      {"stalled", "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + Body, false, 3000},
  };
  for (const Case& c : cases) {
    // Written anew for each case, so that a file left alone reads "previous" and not the Body of
    // an earlier case.
    testsupport::WriteFile(target, "previous");
    THttpServer server(c.response, c.stallMs);
    EXPECT_EQ(DownloadToFile(server.Address(), target, 1500), c.ok) << c.what;
    // Only a whole download replaces the file; nothing else is left behind.
    EXPECT_EQ(testsupport::ReadFile(target), c.ok ? Body : "previous") << c.what;
    EXPECT_FALSE(classlib::FileExists(target + ".tmp")) << c.what;
    // Request joins the server's thread, so request_ is complete before it is searched.
    const std::string request = server.Request();
    EXPECT_NE(request.find("GET /autoupdate.xml HTTP/1.1\r\n"), std::string::npos) << request;
    EXPECT_NE(request.find("User-Agent: Tarvel AutoUpdate\r\n"), std::string::npos) << request;
    EXPECT_NE(request.find("no-cache"), std::string::npos) << request;
  }
  // No server at all.
  EXPECT_FALSE(DownloadToFile("http://127.0.0.1:1/autoupdate.xml", target, 1500));
}

TEST(AutoUpdateDownload, TheCheckPostsItsResultsToTheMainWindow) {
  testsupport::TTempDir dir("autoupdate_check");
  const std::string program = dir / "KZ.exe";
  testsupport::WriteFile(program, "");
  THttpServer server(Ok(Body));
  // A message-only window is enough to receive posts. It belongs to the test's thread, as
  // PeekMessage sees only messages for windows of the calling thread.
  HWND window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  const std::unique_ptr<TUpdateCheck> check = StartUpdateCheck(server.Address(), program, window);
  ASSERT_TRUE(check);
  MSG msg{};
  bool posted = false;
  // The unsigned difference stays right when GetTickCount wraps to zero. Waiting at most 50 ms at
  // a time lets the loop notice that StepMs has passed.
  for (DWORD start = GetTickCount(); !posted && GetTickCount() - start < testwaits::StepMs;) {
    if (PeekMessageA(&msg, window, WM_CHECKUPDATE, WM_CHECKUPDATE, PM_REMOVE)) posted = true;
    else MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_POSTMESSAGE);
  }
  ASSERT_TRUE(posted);
  // Read only once the message is in. Body has no beta entry, so BetaVersion must be empty.
  EXPECT_EQ(UpdateResult.OfficialVersion, "9.1");
  EXPECT_EQ(UpdateResult.OfficialBuild, 77);
  EXPECT_EQ(UpdateResult.BetaVersion, "");
  EXPECT_EQ(testsupport::ReadFile(dir / "autoupdate.xml"), Body);
  DestroyWindow(window);
}

// The program ends while the server holds its answer: the download ends
// with it, long before the server would answer, and nothing is written.
TEST(AutoUpdateDownload, ADownloadEndsWhenTheProgramEnds) {
  testsupport::TTempDir dir("autoupdate_quit");
  const std::string program = dir / "KZ.exe";
  testsupport::WriteFile(program, "");
  // UpdateResult is shared by the tests in this process; a "9.1" left by an earlier one would fail
  // the check below.
  UpdateResult = {};
  THttpServer server(Ok(Body), 0, true);
  HWND window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  const HANDLE returned = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::unique_ptr<TUpdateCheck> check =
      StartUpdateCheck(server.Address(), program, window,
                       [returned](const std::string& address, const std::string& target, TDownloadCancel& cancel) {
                         // The limit is twice the wait for returned below, so a download that
                         // merely runs out its time would set the event too late to pass.
                         const bool ok = DownloadToFile(address, target, 2 * testwaits::StepMs, &cancel);
                         SetEvent(returned);
                         return ok;
                       });
  ASSERT_TRUE(check);
  // The request must have reached the server first, or the test could end a download that is not
  // yet waiting for its answer.
  ASSERT_TRUE(server.Received(testwaits::StepMs));
  check.reset();
  // The server still holds its answer.
  EXPECT_EQ(WaitForSingleObject(returned, testwaits::StepMs), WAIT_OBJECT_0) << "the download did not end";
  server.Release();
  // Called for its join: the server is done with its late answer before the checks that nothing
  // came of it.
  server.Request();
  MSG msg{};
  EXPECT_FALSE(PeekMessageA(&msg, window, WM_CHECKUPDATE, WM_CHECKUPDATE, PM_REMOVE));
  EXPECT_EQ(UpdateResult.OfficialVersion, "");
  EXPECT_FALSE(classlib::FileExists(dir / "autoupdate.xml"));
  EXPECT_FALSE(classlib::FileExists(dir / "autoupdate.xml.tmp"));
  CloseHandle(returned);
  DestroyWindow(window);
}

// A download that completes just as the program ends: the check, handing
// over its results only after the owner has gone, writes and posts nothing.
TEST(AutoUpdateDownload, ACheckThatEndsAfterTheProgramWritesNothing) {
  testsupport::TTempDir dir("autoupdate_late");
  const std::string program = dir / "KZ.exe";
  testsupport::WriteFile(program, "");
  UpdateResult = {};
  THttpServer server(Ok(Body));
  HWND window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  const HANDLE downloaded = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::unique_ptr<TUpdateCheck> check = StartUpdateCheck(
      server.Address(), program, window,
      [downloaded](const std::string& address, const std::string& target, TDownloadCancel& cancel) {
        // The result stays true although the cancel follows, so the check is given a successful
        // download and has to hold back the results itself.
        const bool ok = DownloadToFile(address, target, testwaits::StepMs, &cancel);
        SetEvent(downloaded);
        // Returns once the owner is going.
        WaitForSingleObject(cancel.Event(), testwaits::StepMs);
        return ok;
      });
  ASSERT_TRUE(check);
  // Waiting here keeps the cancel from reaching a download that still runs; reset then meets a
  // check whose file is in place but whose results are not handed over.
  ASSERT_EQ(WaitForSingleObject(downloaded, testwaits::StepMs), WAIT_OBJECT_0);
  EXPECT_EQ(testsupport::ReadFile(dir / "autoupdate.xml"), Body);
  check.reset();
  MSG msg{};
  EXPECT_FALSE(PeekMessageA(&msg, window, WM_CHECKUPDATE, WM_CHECKUPDATE, PM_REMOVE));
  EXPECT_EQ(UpdateResult.OfficialVersion, "");
  CloseHandle(downloaded);
  DestroyWindow(window);
}
