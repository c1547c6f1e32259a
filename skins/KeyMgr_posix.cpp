/*
 * Stands in for the hot-key window where there is none: the pointer stays null, and releasing a
 * key does nothing.
 */
#include "KeyMgr.h"

class THotKeyWindow {};

void THotKeyWindowDeleter::operator()(THotKeyWindow* window) const { delete window; }
THotKeyWindowPtr CreateHotKeyWindow(TKeyboardManager&) { return nullptr; }
void DestroyHotKeyWindow(THotKeyWindowPtr& window) { window.reset(); }
void ReleaseHotKey(THotKeyWindow*, std::uint16_t) {}
void* HotKeyWindowHandle(const THotKeyWindow*) { return nullptr; }
