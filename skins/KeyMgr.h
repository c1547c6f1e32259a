// Key names for the skin's menus and hot keys that queue commands.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TEntityManager;

struct TKeyAlias {
  std::string Context;
  std::string Key;
  std::string Command;
};

struct TSysHotKey {
  std::uint16_t Atom = 0; // also the hot key's identifier
  std::string Command;
};

// The hidden window that receives WM_HOTKEY; none outside Windows.
class THotKeyWindow;
struct THotKeyWindowDeleter {
  void operator()(THotKeyWindow* window) const;
};
using THotKeyWindowPtr = std::unique_ptr<THotKeyWindow, THotKeyWindowDeleter>;

class TKeyboardManager {
public:
  explicit TKeyboardManager(TEntityManager& entities);
  // Frees the hidden window, then the hot keys.
  ~TKeyboardManager();
  TKeyboardManager(const TKeyboardManager&) = delete;
  TKeyboardManager& operator=(const TKeyboardManager&) = delete;

  void ClearHotKeys();
  // The last alias' key text for the command in the context ("*": any).
  std::string KeyOf(std::string_view context, std::string_view command) const;
  // True when the message was WM_HOTKEY; its hot keys' commands are queued.
  bool HandleMessage(std::uint32_t message, std::uintptr_t wParam);

  std::vector<TKeyAlias> Aliases;
  std::vector<TSysHotKey> HotKeys;
  // The hidden window's handle (nil outside Windows).
  void* WindowHandle() const;

private:
  TEntityManager& entities_;
  THotKeyWindowPtr window_;
};
