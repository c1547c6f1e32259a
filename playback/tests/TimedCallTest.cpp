// The deadline caller of the graph's state changes: a call made from a
// message handled while another call waits.
#include "Forms.h"
#include "Messages.h"
#include "TestWaits.h"
#include "TimedCall.h"

#include <gtest/gtest.h>

#include <vfwmsgs.h>

#include <optional>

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
        testwaits::StepMs);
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
      testwaits::StepMs);
  EXPECT_FALSE(outer.TimedOut);
  EXPECT_EQ(outer.Result, S_FALSE);
  EXPECT_FALSE(inner.TimedOut);
  EXPECT_TRUE(inner.Refused);
  EXPECT_EQ(inner.Result, VFW_E_WRONG_STATE);
  EXPECT_EQ(innerRuns, 0);

  // The caller goes on as before.
  const TTimedCallResult next = caller.Call([] { return static_cast<HRESULT>(7); }, testwaits::StepMs);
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
      [&] { return WaitForSingleObject(entered.Handle, 0) == WAIT_OBJECT_0; }, nullptr);
  ASSERT_TRUE(call.TimedOut);
  ASSERT_TRUE(call.Left);
  EXPECT_FALSE(call.Left->Returned());
  call.Left->WhenReturned([&] {
    thenThread = GetCurrentThreadId();
    SetEvent(ran.Handle);
  });
  SetEvent(release.Handle);
  ASSERT_EQ(WaitForSingleObject(ran.Handle, testwaits::StepMs), WAIT_OBJECT_0);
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
// A message handled during the wait that opens a modal dialog has the
// program wait for the user: that time does not count against the
// deadline. A handler that is merely busy as long counts.
TEST(DeadlineCaller, OnlyTheTimeInAModalLoopDoesNotCountAgainstTheDeadline) {
  constexpr DWORD timeoutMs = 3000;
  for (const bool modal : {true, false}) {
    TDeadlineCaller caller;
    TEventHandle handled;
    classlib::TUtilWindow window([&](classlib::TMessage& message) {
      if (message.Msg != WM_USER) return false;
      // Past the deadline, in a modal loop or not.
      std::optional<classlib::TApplication::TModalScope> dialog;
      if (modal) dialog.emplace();
      Sleep(timeoutMs + 1000);
      dialog.reset();
      SetEvent(handled.Handle);
      return true;
    });
    PostMessageA(window.Handle(), WM_USER, 0, 0);
    // The call returns a moment after the handler.
    const TTimedCallResult call = caller.CallPumping(
        [&] {
          WaitForSingleObject(handled.Handle, INFINITE);
          Sleep(500);
          return static_cast<HRESULT>(3);
        },
        timeoutMs,
        [] {
          MSG msg;
          while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        },
        [] { return false; }, [] { return classlib::Application.ModalMs(); });
    EXPECT_EQ(call.TimedOut, !modal) << (modal ? "a dialog" : "a busy handler");
    if (modal) EXPECT_EQ(call.Result, 3);
  }
}
