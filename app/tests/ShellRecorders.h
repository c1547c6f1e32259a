// What the program asked of the shell and of the power supply, noted in a
// log in place of being done.
#pragma once

#include "AppLogic.h"
#include "SystemHelper.h"

#include <string>
#include <vector>

class TShellRecorder : public TShellOpener {
public:
  explicit TShellRecorder(std::vector<std::string>& log) : log_(log) {}
  void OpenMaximized(const std::string& target) override { log_.push_back(target); }

private:
  std::vector<std::string>& log_;
};

class TPowerRecorder : public TPowerRequests {
public:
  explicit TPowerRecorder(std::vector<std::string>& log) : log_(log) {}
  void PowerOff() override { log_.push_back("power off"); }

private:
  std::vector<std::string>& log_;
};
