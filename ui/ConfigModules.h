// What the module pages of the configuration dialog reach of the program:
// the remote-control client, the other player's plug-ins, the DirectShow
// helper's property frame and the filter chooser. The program fills it;
// every member may be empty.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

class TWinIRC;
struct IBaseFilter;

struct TConfigModuleHost {
  std::function<TWinIRC*()> WinIRC;
  std::function<std::vector<std::string>()> PluginNames;
  std::function<void(int index)> ConfigurePlugin;
  // Shows the filter's property frame over owner.
  std::function<void(HWND owner, IBaseFilter* filter)> ShowFilterProperties;
  // Runs the filter chooser modally over owner; true with the chosen class.
  std::function<bool(HWND owner, GUID& clsid)> ChooseFilter;
};

TConfigModuleHost& ConfigModuleHost();
