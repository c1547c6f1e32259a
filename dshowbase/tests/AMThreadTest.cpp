#include "AMThread.h"
#include "TestWaits.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <thread>
#include <vector>

namespace {

enum : DWORD { cmdExit = 0x10000, cmdBusy = 0x10001 }; // above the numbers echoed

// Answers every command c with 2c. cmdBusy makes it poll inside a loop
// until the next command arrives, which its command loop then answers.
class EchoWorker : public TAMThread {
public:
  ~EchoWorker() override { Close(); }
  using TAMThread::CheckRequest;

  TAMEvent ready{true};
  bool noneAtStart = false;
  DWORD untouched = 0xDEAD;
  DWORD polled = 0;
  bool multithreaded = false;

protected:
  DWORD ThreadProc() override {
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    multithreaded = hr == S_FALSE; // already in the multithreaded apartment
    if (SUCCEEDED(hr)) CoUninitialize();
    noneAtStart = !CheckRequest(&untouched);
    ready.Signal();
    for (;;) {
      const DWORD c = GetRequest();
      if (c == cmdExit) {
        Reply(S_OK);
        return 0;
      }
      if (c == cmdBusy) {
        Reply(S_OK);
        while (!CheckRequest(&polled)) Sleep(1);
        continue; // the command stays pending for GetRequest
      }
      Reply(static_cast<HRESULT>(c * 2));
    }
  }
};

} // namespace

TEST(AMEvent, ManualResetStaysSignalledAutoResetIsConsumed) {
  TAMEvent manual(true), automatic(false);
  EXPECT_FALSE(manual.Check());
  EXPECT_FALSE(automatic.Wait(10));
  manual.Signal();
  automatic.Signal();
  EXPECT_TRUE(manual.Check());
  EXPECT_TRUE(manual.Check());
  EXPECT_TRUE(automatic.Check());
  EXPECT_FALSE(automatic.Check());
  manual.Reset();
  EXPECT_FALSE(manual.Check());
}

TEST(AMThread, WithoutWorkerCallsFailAndCloseIsHarmless) {
  EchoWorker w;
  EXPECT_FALSE(w.ThreadExists());
  EXPECT_EQ(w.CallWorker(5), E_FAIL);
  w.Close();
  w.Close();
  EXPECT_FALSE(w.CheckRequest(nullptr)); // the call posted nothing
}

TEST(AMThread, WorkerAnswersInMultithreadedApartmentAndRestartsAfterClose) {
  EchoWorker w;
  ASSERT_TRUE(w.CreateThread());
  EXPECT_FALSE(w.CreateThread());
  ASSERT_TRUE(w.ready.Wait(testwaits::StepMs));
  EXPECT_TRUE(w.multithreaded);
  EXPECT_TRUE(w.noneAtStart);
  EXPECT_EQ(w.untouched, 0xDEADu);
  EXPECT_EQ(w.CallWorker(21), 42);

  EXPECT_EQ(w.CallWorker(cmdExit), S_OK);
  w.Close();
  EXPECT_FALSE(w.ThreadExists());
  ASSERT_TRUE(w.CreateThread());
  EXPECT_EQ(w.CallWorker(4), 8);
  EXPECT_EQ(w.CallWorker(cmdExit), S_OK);
}

TEST(AMThread, PolledCommandComesAgainFromGetRequest) {
  EchoWorker w;
  ASSERT_TRUE(w.CreateThread());
  EXPECT_EQ(w.CallWorker(cmdBusy), S_OK);
  EXPECT_EQ(w.CallWorker(7), 14); // seen by the poll, answered by the loop
  EXPECT_EQ(w.polled, 7u);
  EXPECT_EQ(w.CallWorker(cmdExit), S_OK);
}

TEST(AMThread, ConcurrentCallersEachGetTheirOwnReply) {
  EchoWorker w;
  ASSERT_TRUE(w.CreateThread());
  constexpr int callers = 4, calls = 300;
  std::vector<int> wrong(callers, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < callers; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < calls; ++i) {
        const DWORD c = static_cast<DWORD>(t * calls + i);
        if (w.CallWorker(c) != static_cast<HRESULT>(c * 2)) ++wrong[t];
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong, std::vector<int>(callers, 0));
  EXPECT_EQ(w.CallWorker(cmdExit), S_OK);
}

// A worker that ends without replying: the caller is not left waiting.
TEST(AMThread, WorkerThatEndsWithoutReplyingFailsTheCall) {
  class Quitter : public TAMThread {
  public:
    ~Quitter() override { Close(); }
    using TAMThread::CheckRequest;

  protected:
    DWORD ThreadProc() override {
      GetRequest();
      return 1;  // gone without a reply
    }
  };
  Quitter q;
  ASSERT_TRUE(q.CreateThread());
  EXPECT_EQ(q.CallWorker(3), E_FAIL);
  EXPECT_FALSE(q.CheckRequest(nullptr));  // the request is withdrawn
  EXPECT_EQ(q.CallWorker(4), E_FAIL);     // and it stays so until Close
  q.Close();
  EXPECT_FALSE(q.ThreadExists());
}
