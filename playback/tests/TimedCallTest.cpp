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
