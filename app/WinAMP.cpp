/*
 * Lets plug-in DLLs drive the player through a hidden window. Messages reach BridgeWndProc, which
 * finds the object through the global Bridge and lets Answer turn them into posted commands or
 * values read from the host. LoadPlugins needs the window made by the constructor, and
 * UnloadPlugins has to run while that window still exists.
 */
#include "WinAMP.h"

#include "Commands.h"
#include "Forms.h"

namespace {
TWinAMP* Bridge = nullptr; // the one bridge whose window exists

struct TCommandId {
  WPARAM Id;
  int Command;
};
// Ids not listed here post nothing from the table. Two ids may share a command: 40060 and 40148
// both seek forward.
const TCommandId CommandIds[] = {
    {40001, cmd::Exit},          {40012, cmd::Preferences},     {40019, cmd::StayOnTop},
    {40022, cmd::Repeat},        {40023, cmd::ShufflePlaylist},         {40029, cmd::OpenFile},
    {40040, cmd::Playlist},      {40041, cmd::About},           {40044, cmd::PreviousInPlaylist},
    {40045, cmd::Play},          {40046, cmd::Stop},            {40048, cmd::NextInPlaylist},
    {40058, cmd::VolumeUp},      {40059, cmd::VolumeDown},      {40060, cmd::SeekForward},
    {40148, cmd::SeekForward},   {40061, cmd::SeekBackward},    {40144, cmd::SeekBackward},
    {40184, cmd::PlaySelected},  {40188, cmd::FileOSDInfo},     {40195, cmd::JumpForward},
    {40197, cmd::JumpBackward},  {40258, cmd::Minimize},
};
} // namespace

TWinAMP::TWinAMP(TWinAMPHost host, std::string programFolder, bool emulate, HWND owner)
    : host_(std::move(host)), folder_(std::move(programFolder)), className_(emulate ? "Winamp v1.x" : "WA2KZ") {
  instance_ = GetModuleHandleA(nullptr);
  WNDCLASSA wc{};
  wc.style = CS_PARENTDC;
  wc.lpfnWndProc = BridgeWndProc;
  wc.hInstance = instance_;
  wc.hIcon = LoadIconA(instance_, "MAINICON");
  wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)); // IDC_ARROW
  // Win32 takes a system colour as a class brush when it is given as its index plus one.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  wc.lpszClassName = className_.c_str();
  RegisterClassA(&wc);
  // Set before the window is made. Messages sent during creation still find window_ null, so they
  // get the default answer.
  Bridge = this;
  window_ = CreateWindowExA(0, className_.c_str(), "WA2KZ bridge", 0, -100, -100, 10, 10, owner, nullptr, instance_,
                            nullptr);
}

TWinAMP::~TWinAMP() {
  plugins_.clear();
  if (window_) DestroyWindow(window_);
  // A class can be unregistered only once its windows are gone, hence after DestroyWindow.
  UnregisterClassA(className_.c_str(), instance_);
  if (Bridge == this) Bridge = nullptr;
}

void TWinAMP::LoadPlugins() {
  // Saved before plug-in code runs, since a plug-in may put its own procedure on the window;
  // UnloadPlugins puts this one back.
  savedWndProc_ = GetWindowLongPtrA(window_, GWLP_WNDPROC);
  const std::string dir = folder_ + "WinAMP\\";
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((dir + "*.DLL").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  // The names are collected and the search closed before a module is loaded.
  std::vector<std::string> files;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back(dir + found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  for (const std::string& file : files) {
    HMODULE module = LoadLibraryA(file.c_str()); // by full path only
    if (!module) continue;
    using TGetPlugin = TWinampPluginHeader* (*)();
    auto get = reinterpret_cast<TGetPlugin>(
        reinterpret_cast<void*>(GetProcAddress(module, "winampGetGeneralPurposePlugin")));
    TWinampPluginHeader* header = get ? get() : nullptr;
    // A module is kept only with version 16, a description and all three functions, so later calls
    // through the header need no null checks.
    if (!header || header->version != 16 || !header->description || !header->init || !header->config ||
        !header->quit) {
      FreeLibrary(module);
      continue;
    }
    plugins_.push_back({header, module});
    // Both fields must be filled before init, which may already use the window.
    header->hDllInstance = module;
    header->hwndParent = window_;
    header->init();
  }
}

void TWinAMP::UnloadPlugins() {
  // Plug-ins quit in reverse order of loading, while all modules are still mapped. The window
  // procedure is restored next, and only then are the modules freed; otherwise the window could
  // call into unloaded code.
  for (auto p = plugins_.rbegin(); p != plugins_.rend(); ++p) p->Header->quit();
  if (savedWndProc_) SetWindowLongPtrA(window_, GWLP_WNDPROC, savedWndProc_);
  for (auto p = plugins_.rbegin(); p != plugins_.rend(); ++p) FreeLibrary(p->Module);
  plugins_.clear();
}

std::vector<std::string> TWinAMP::GetPluginNames() const {
  std::vector<std::string> names;
  // Copied into strings, because the description belongs to the plug-in's module. Positions here
  // are the indexes ConfigurePlugin takes.
  for (const TPlugin& p : plugins_) names.emplace_back(p.Header->description);
  return names;
}

void TWinAMP::ConfigurePlugin(int index) {
  if (index >= 0 && index < static_cast<int>(plugins_.size())) plugins_[static_cast<std::size_t>(index)].Header->config();
}

LRESULT CALLBACK TWinAMP::BridgeWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The default handling runs first for every message; its result is the answer wherever the
  // bridge has none of its own.
  const LRESULT result = DefWindowProcA(window, message, wParam, lParam);
  if (!Bridge || window != Bridge->window_) return result;
  // No exception crosses the window procedure: the plug-in that asked gets
  // the default answer and the application's handler logs it.
  try {
    return Bridge->Answer(message, wParam, lParam, result);
  } catch (...) {
    classlib::Application.HandleException(nullptr);
    return result;
  }
}

LRESULT TWinAMP::Answer(UINT message, WPARAM wParam, LPARAM lParam, LRESULT result) {
  const auto post = [this](int command) {
    if (host_.PostCommand) host_.PostCommand(command);
  };
  if (message == WM_COMMAND) {
    // One id gives two commands, so it is handled outside the table; Stop is posted before Rewind.
    if (wParam == 40047) {
      post(cmd::Stop);
      post(cmd::Rewind);
    }
    for (const TCommandId& c : CommandIds)
      if (c.Id == wParam) post(c.Command);
    return result;
  }
  if (message != WM_USER) return result;
  // For WM_USER, lParam selects the query and wParam carries its argument.
  switch (lParam) {
  case 0: return 0x2000;
  case 102: post(cmd::Play); return result;
  case 104: {
    const int state = host_.PlayState ? host_.PlayState() : 0;
    // Playing stays 1, paused goes from 2 to 3, and other states give 0.
    return state == 1 ? 1 : state == 2 ? 3 : 0;
  }
  case 105:
    if (!host_.HasHelper || !host_.HasHelper()) return result;
    // Units differ by wParam: at 90 s the host gives 900000000, which is 90000 ms as a position
    // but 90 s as a duration.
    return wParam == 0 ? static_cast<LRESULT>(host_.Position() / 10000) : static_cast<LRESULT>(host_.Duration() / 10000000);
  case 122: {
    // Clamped while still unsigned, so a huge value cannot turn negative in the cast. The 0..255
    // range is then scaled to 0..100: 128 gives 12800 / 255 = 50.
    const int value = static_cast<int>(wParam > 255 ? 255 : wParam);
    if (host_.SetVolume) host_.SetVolume(value * 100 / 255);
    return result;
  }
  case 125: return host_.CurrentIndex ? host_.CurrentIndex() : -1;
  case 126: {
    if (!host_.AudioInfo) return result;
    const std::optional<int> value = host_.AudioInfo(static_cast<int>(wParam));
    // An empty optional means unknown and gives the default answer; a known 0 is returned as 0.
    return value ? *value : result;
  }
  case 211:
  case 212: {
    std::string file, name;
    if (!host_.PlayState || host_.PlayState() != 1 || !host_.CurrentEntry || !host_.CurrentEntry(file, name))
      return result;
    // The plug-in receives a bare pointer, so the text has to live in a member. Both are replaced
    // by the next successful 211 or 212, which ends the life of pointers handed out earlier.
    file_ = std::move(file);
    name_ = std::move(name);
    return reinterpret_cast<LRESULT>(lParam == 211 ? file_.c_str() : name_.c_str());
  }
  default: return result;
  }
}
