/*
 * Turns system-wide key presses into player commands. The constructor reads the key list from the
 * preferences, SyncRegistration registers or unregisters the whole list to follow
 * GlobalKeysSuspended, and WndProc matches each WM_HOTKEY by its atom and posts the command's
 * number to the main window.
 */
#include "GlobalKeys.h"

#include "FrontEnd.h"
#include "Messages.h"
#include "MultiLog.h"
#include "OtherGlobalVars.h"
#include "SysUtils.h"

#include <windows.h>

#include <vector>

namespace {
constexpr UINT WM_PLAYERCOMMAND = 0x89C8;

// The atom doubles as the hot key's identifier, which Windows hands back in WParam of WM_HOTKEY.
struct TSysHotKey {
  ATOM Atom;
  std::string Text;
  std::string Name;
};

class TGlobalKeys : public TModule {
public:
  TGlobalKeys(const std::string& name, TXMLPrefs prefs) : TModule(name, prefs) {
    Window = classlib::AllocateHWnd([this](classlib::TMessage& m) { return WndProc(m); });
    const TXMLNode* root = prefs.Node;
    while (root && root->Parent) root = root->Parent; // the preference tree
    const TXMLNode* keys = root ? root->FindChild("GlobalKeys") : nullptr;
    if (!keys) return;
    for (const auto& child : keys->Children())
      if (classlib::SameText(child->Name, "Keys"))
        Keys.push_back({GlobalAddAtomA(child->GetAttr("Key").c_str()), child->GetAttr("Key"),
                        globalkeys::HotKeyCommandName(child->GetAttr("Name"))});
    // A registered key never reaches the window that records one: the keys
    // stay unregistered while they are suspended.
    SyncRegistration();
  }
  ~TGlobalKeys() override {
    const HWND window = Window->Handle();
    Window.reset();
    UnregisterAll(window);
  }

  void SyncRegistration() {
    const bool wanted = !GlobalKeysSuspended;
    // Registered starts false, so a module built while the keys are suspended registers nothing.
    if (wanted == Registered) return;
    Registered = wanted;
    for (const TSysHotKey& k : Keys) {
      if (!wanted) {
        UnregisterHotKey(Window->Handle(), k.Atom);
        continue;
      }
      unsigned modifiers = 0, key = 0;
      // Keys 16 to 18 are Shift, Ctrl and Alt. A refused key is logged and not tried again before
      // the next suspend and resume.
      globalkeys::ParseKey(k.Text, modifiers, key);
      // A bare modifier (or nothing) would take that key from every program.
      if (key != 0 && (key < 16 || key > 18) && !RegisterHotKey(Window->Handle(), k.Atom, modifiers, key))
        LogLastError("!TGlobalKeys.RegisterKey(" + k.Text + ")");
    }
  }

private:
  void UnregisterAll(HWND window) {
    for (const TSysHotKey& k : Keys) {
      UnregisterHotKey(window, k.Atom);
      GlobalDeleteAtom(k.Atom);
    }
    Keys.clear();
  }
  bool WndProc(classlib::TMessage& m) {
    if (m.Msg != WM_HOTKEY) return false;
    // No break: entries with the same key text share one atom, and each posts its command.
    for (const TSysHotKey& k : Keys)
      if (k.Atom == m.WParam) PostNamedCommand(k.Name);
    return true;
  }
  static void PostNamedCommand(const std::string& name) {
    // A WM_HOTKEY queued before the suspension can still arrive after it.
    if (GlobalKeysSuspended || !frMain) return;
    const int command = globalkeys::CommandOfName(name);
    if (command) PostMessageA(frMain->Handle(), WM_PLAYERCOMMAND, static_cast<WPARAM>(command), 0);
  }

  std::vector<TSysHotKey> Keys;
  bool Registered = false;
  std::unique_ptr<classlib::TUtilWindow> Window;
};
} // namespace

TModuleFactory GlobalKeysModule() { return ModuleClass<TGlobalKeys>(); }

void SuspendGlobalKeys(TModule* module, bool suspended) {
  GlobalKeysSuspended = suspended;
  // The flag is set first because SyncRegistration reads it; with a null module only the flag
  // changes.
  if (auto* keys = dynamic_cast<TGlobalKeys*>(module)) keys->SyncRegistration();
}
