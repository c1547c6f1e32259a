// The filter graph window's stop before the property pages takes the
// helper's way: a graph that never stops is given up, and neither the
// window nor the pages call its filters again.
#include "Filters.h"
#include "HangingFilters.h"
#include "PlaybackTestHost.h"

#include <gtest/gtest.h>

using Microsoft::WRL::ComPtr;

TEST(FiltersWindow, StoppingAGraphThatNeverStopsGivesItUpAndShowsNoPages) {
  CoInitialize(nullptr);
  {
    TTestCore host;
    DirectShowHelper = std::make_unique<TDirectShowHelper>();
    TDirectShowHelper& helper = *DirectShowHelper;
    helper.BuildGraph();
    ComPtr<hanging_test::THangingFilter> filter = new hanging_test::THangingFilter;
    ASSERT_HRESULT_SUCCEEDED(helper.AddFilter(filter.Get(), "Hanging"));
    helper.Pause();
    {
      TfrFilters window;
      window.LoadGraph(&helper);
      window.cbStopBeforeProps.SetChecked(true);
      // A short bound for the stop that hangs alone: the pause above keeps
      // the program's, however busy the machine.
      helper.StateChangeTimeout = 1000;
      window.ShowFilterPages(filter.Get());
      EXPECT_FALSE(filter->LetGoByItself()) << "the window waited for the graph";
      EXPECT_NE(host.LogText().find("!TDirectShowHelper: MediaControl.Stop did not complete within 1000 ms"),
                std::string::npos)
          << host.LogText();
      EXPECT_FALSE(helper.Graph);
      EXPECT_TRUE(host.Alerts.empty()) << "the pages of a filter of the graph given up were asked for";
      EXPECT_EQ(window.Box().GetSelectedFilter(), nullptr);
    }
    filter->LetGo();
    DirectShowHelper.reset();
  }
  CoUninitialize();
}
