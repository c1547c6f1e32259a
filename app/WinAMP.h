// The bridge for general-purpose plug-ins of the other player: modules in the
// folder "WinAMP\" get a hidden bridge window as their main window; their
// commands and queries on it are answered from the player through the host.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The plug-in's header: int version, then six pointer-sized fields.
struct TWinampPluginHeader {
  int version;
  const char* description;
  int (*init)();
  void (*config)();
  void (*quit)();
  HWND hwndParent;
  HINSTANCE hDllInstance;
};
static_assert(offsetof(TWinampPluginHeader, description) == 8);
static_assert(offsetof(TWinampPluginHeader, init) == 16);
static_assert(offsetof(TWinampPluginHeader, config) == 24);
static_assert(offsetof(TWinampPluginHeader, quit) == 32);
static_assert(offsetof(TWinampPluginHeader, hwndParent) == 40);
static_assert(offsetof(TWinampPluginHeader, hDllInstance) == 48);

// What the bridge reads from and does to the player.
struct TWinAMPHost {
  std::function<void(int command)> PostCommand;
  std::function<int()> PlayState;                     // 0 nothing, 1 playing, 2 paused, 3 fast play
  std::function<bool()> HasHelper;                    // a DirectShow helper exists
  std::function<std::int64_t()> Position;             // 100-ns units
  std::function<std::int64_t()> Duration;             // 100-ns units
  std::function<void(int volume)> SetVolume;          // 0..100
  std::function<int()> CurrentIndex;                  // -1 when none
  std::function<bool(std::string& file, std::string& name)> CurrentEntry; // false when none
  std::function<std::optional<int>(int what)> AudioInfo; // 0 sample rate, 1 kbit/s, 2 channels
};

class TWinAMP {
public:
  // programFolder: with a trailing "\"; emulate: the window class "Winamp v1.x".
  TWinAMP(TWinAMPHost host, std::string programFolder, bool emulate, HWND owner);
  ~TWinAMP();
  TWinAMP(const TWinAMP&) = delete;
  TWinAMP& operator=(const TWinAMP&) = delete;

  void LoadPlugins();
  void UnloadPlugins();
  std::vector<std::string> GetPluginNames() const;
  void ConfigurePlugin(int index);
  HWND Window() const { return window_; }

private:
  static LRESULT CALLBACK BridgeWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Answer(UINT message, WPARAM wParam, LPARAM lParam, LRESULT result);

  struct TPlugin {
    TWinampPluginHeader* Header;
    HMODULE Module;
  };
  TWinAMPHost host_;
  std::string folder_;
  std::string className_;
  HINSTANCE instance_ = nullptr;
  HWND window_ = nullptr;
  std::vector<TPlugin> plugins_;
  LONG_PTR savedWndProc_ = 0;
  std::string file_, name_; // the texts handed out by queries 211 and 212
};
