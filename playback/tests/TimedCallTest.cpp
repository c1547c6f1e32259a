// The deadline caller of the graph's state changes: a call made from a
// message handled while another call waits.
#include "Messages.h"
#include "TimedCall.h"

#include <gtest/gtest.h>

#include <vfwmsgs.h>

TEST(DeadlineCaller, ACallFromAMessageHandledDuringAWaitIsRefusedAndTheWaitGoesOn) {
  TDeadlineCaller caller;
  // The first call sends a message to a window of the calling thread, as a
  // renderer does while the graph changes state; its handler calls again.
  TTimedCallResult inner{};
  int innerRuns = 0;
  classlib::TUtilWindow window([&](classlib::TMessage& message) {
    if (message.Msg != WM_USER) return false;
    inner = caller.Call(
        [&innerRuns] {
          ++innerRuns;
          return S_OK;
        },
        5000);
    return true;
  });
  HWND wnd = window.Handle();
  // An inner call that waited for the thread, busy with the outer one,
  // would hold the outer call past its deadline.
  const TTimedCallResult outer = caller.Call(
      [wnd] {
        SendMessageA(wnd, WM_USER, 0, 0);
        return S_FALSE;
      },
      5000);
  EXPECT_FALSE(outer.TimedOut);
  EXPECT_EQ(outer.Result, S_FALSE);
  EXPECT_FALSE(inner.TimedOut);
  EXPECT_TRUE(inner.Refused);
  EXPECT_EQ(inner.Result, VFW_E_WRONG_STATE);
  EXPECT_EQ(innerRuns, 0);

  // The caller goes on as before.
  const TTimedCallResult next = caller.Call([] { return static_cast<HRESULT>(7); }, 5000);
  EXPECT_FALSE(next.TimedOut);
  EXPECT_EQ(next.Result, 7);
}

namespace {

struct TEventHandle {
  TEventHandle() : Handle(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
  ~TEventHandle() { CloseHandle(Handle); }
  HANDLE Handle;
};

} // namespace

TEST(DeadlineCaller, ACallLeftToItsThreadKnowsItAndRunsWhatWaitsForItOnceItReturns) {
  TDeadlineCaller caller;
  TEventHandle entered, release, ran;
  bool leftInside = false;
  DWORD thenThread = 0;
  // The call tells the waiting thread it has begun; the wait is given up
  // then.
  classlib::TUtilWindow window([](classlib::TMessage& message) { return message.Msg == WM_USER; });
  const TTimedCallResult call = caller.CallPumping(
      [&, wnd = window.Handle()] {
        SetEvent(entered.Handle);
        PostMessageA(wnd, WM_USER, 0, 0);
        WaitForSingleObject(release.Handle, INFINITE);
        leftInside = TDeadlineCaller::CallLeft();
        return S_OK;
      },
      INFINITE,
      [] {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
      },
      [&] { return WaitForSingleObject(entered.Handle, 0) == WAIT_OBJECT_0; });
  ASSERT_TRUE(call.TimedOut);
  ASSERT_TRUE(call.Left);
  EXPECT_FALSE(call.Left->Returned());
  call.Left->WhenReturned([&] {
    thenThread = GetCurrentThreadId();
    SetEvent(ran.Handle);
  });
  SetEvent(release.Handle);
  ASSERT_EQ(WaitForSingleObject(ran.Handle, 30000), WAIT_OBJECT_0);
  EXPECT_TRUE(call.Left->Returned());
  EXPECT_TRUE(leftInside) << "the call was not told that its caller had stopped waiting";
  EXPECT_NE(thenThread, GetCurrentThreadId()) << "what waits for the call runs on its thread";

  // Once it has returned, what is set runs at once, here.
  bool atOnce = false;
  call.Left->WhenReturned([&] { atOnce = true; });
  EXPECT_TRUE(atOnce);

  // A call waited for to its end is not told it was left.
  bool left = true;
  const TTimedCallResult next = caller.Call(
      [&] {
        left = TDeadlineCaller::CallLeft();
        return S_OK;
      },
      30000);
  EXPECT_FALSE(next.TimedOut);
  EXPECT_FALSE(next.Left);
  EXPECT_FALSE(left);
}

// A modal dialog opened from a message handled during the wait (the user's
// preferences while a file opens) keeps the wait from counting: a call that
// returns behind the dialog is its result, not a timeout.
TEST(DeadlineCaller, TheTimeSpentInAMessageHandlerDoesNotCountAgainstTheDeadline) {
  TDeadlineCaller caller;
  TEventHandle release, returning, never;
  constexpr DWORD timeoutMs = 3000;
  bool handled = false;
  classlib::TUtilWindow window([&](classlib::TMessage& message) {
    if (message.Msg != WM_USER) return false;
    handled = true;
    // The dialog stays open past the deadline, then the call returns
    // behind it before it closes.
    WaitForSingleObject(never.Handle, timeoutMs + 500);
    SetEvent(release.Handle);
    WaitForSingleObject(returning.Handle, INFINITE);
    return true;
  });
  PostMessageA(window.Handle(), WM_USER, 0, 0);
  const TTimedCallResult call = caller.CallPumping(
      [&] {
        WaitForSingleObject(release.Handle, INFINITE);
        SetEvent(returning.Handle);
        return static_cast<HRESULT>(3);
      },
      timeoutMs,
      [] {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
      },
      [] { return false; });
  EXPECT_TRUE(handled);
  EXPECT_FALSE(call.TimedOut);
  EXPECT_EQ(call.Result, 3);
}
