/*
 * Turns hot-key messages into queued commands and looks up key names among aliases. System calls
 * sit behind four free functions that each platform file defines.
 */
#include "KeyMgr.h"

#include "Entities.h"
#include "SysUtils.h"

namespace {
constexpr std::uint32_t WmHotKey = 0x0312;
}

// The platform half: the window and the system's hot-key table.
THotKeyWindowPtr CreateHotKeyWindow(TKeyboardManager& owner);
void DestroyHotKeyWindow(THotKeyWindowPtr& window);
void ReleaseHotKey(THotKeyWindow* window, std::uint16_t id);
void* HotKeyWindowHandle(const THotKeyWindow* window);

// window_ is declared last, so HotKeys and entities_ already exist when messages sent during
// window creation reach HandleMessage.
TKeyboardManager::TKeyboardManager(TEntityManager& entities)
    : entities_(entities), window_(CreateHotKeyWindow(*this)) {}

TKeyboardManager::~TKeyboardManager() {
  DestroyHotKeyWindow(window_);
  ClearHotKeys();
}

void TKeyboardManager::ClearHotKeys() {
  for (const auto& key : HotKeys) ReleaseHotKey(window_.get(), key.Atom);
  HotKeys.clear();
}

// Later matches overwrite earlier ones: F1 then F2 for one command gives F2, and no match gives an
// empty string.
std::string TKeyboardManager::KeyOf(std::string_view context, std::string_view command) const {
  std::string key;
  for (const auto& alias : Aliases)
    if (classlib::SameText(alias.Command, command) && (context == "*" || classlib::SameText(alias.Context, context)))
      key = alias.Key;
  return key;
}

bool TKeyboardManager::HandleMessage(std::uint32_t message, std::uintptr_t wParam) {
  if (message != WmHotKey) return false;
  for (std::size_t i = 0; i < HotKeys.size(); ++i)
    if (HotKeys[i].Atom == wParam) entities_.PushToQueue(HotKeys[i].Command);
  return true;
}

void* TKeyboardManager::WindowHandle() const { return HotKeyWindowHandle(window_.get()); }
