// The guard around KZ's start: an exception before the message loop is
// logged and shown, and the start reports failure.
#include "LogCapture.h"
#include "StartupGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

TEST(StartupGuard, ExceptionsAreLoggedShownAndFail) {
  const struct {
    const char* name;
    std::function<void()> startUp;
    int result;
    std::vector<std::string> shown;
  } cases[] = {
      {"a start that returns", [] {}, 0, {}},
      {"a standard exception", [] { throw std::runtime_error("KZ.xml is locked"); }, 1, {"KZ.xml is locked"}},
      {"anything else", [] { throw 42; }, 1, {"unknown error"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TLogCapture log;
    std::vector<std::string> shown;
    EXPECT_EQ(c.result, GuardStartUp(c.startUp, [&](const std::string& text) { shown.push_back(text); }));
    EXPECT_EQ(c.shown, shown);
    const std::vector<std::string> logged = log.Messages();
    if (c.result) EXPECT_NE(std::find(logged.begin(), logged.end(), "!Exception: " + c.shown[0]), logged.end());
  }
  // A failing display is logged and the result stays.
  TLogCapture log;
  EXPECT_EQ(1, GuardStartUp([] { throw std::runtime_error("first"); },
                            [](const std::string&) { throw std::runtime_error("second"); }));
}
