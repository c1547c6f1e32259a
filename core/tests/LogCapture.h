// Runs a debug-log session in a temporary folder for the lifetime of the
// object and hands out what was logged.
#pragma once

#include "MultiLog.h"
#include "SysUtils.h"
#include "TestSupport.h"

#include <string>
#include <vector>

class TLogCapture {
public:
  TLogCapture() : dir_("log_capture") {
    testsupport::WriteFile(dir_ / "KZ.log", "");
    OpenLogSessionIn(dir_.Path());
  }
  ~TLogCapture() { CloseLogSession(); }

  // The messages logged since the session header, without time stamps
  // and indentation.
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    bool header = true;
    for (const auto& line : classlib::SplitString(testsupport::ReadFile(dir_ / "KZ.log"), '\n')) {
      const std::string message = classlib::Trim(line.substr(line.find(']') + 1));
      if (!header && !message.empty()) out.push_back(message);
      if (message == "-SysInfo") header = false;
    }
    return out;
  }

private:
  testsupport::TTempDir dir_;
};
