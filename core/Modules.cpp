/*
 * Keeps a list of module records, each a name with a factory, and makes or frees a record's
 * Instance as its switch in the preferences says. The constructor registers the built-in kinds but
 * starts none; that waits for LoadModules, SyncModules or SetEnabled. A switch changed elsewhere
 * takes effect at the next such call.
 */
#include "Modules.h"

#include "GlobalKeys.h"

#include "MultiLog.h"
#include "SysUtils.h"

// The body logs the member, since the parameter has been moved from.
TModule::TModule(std::string name, TXMLPrefs prefs) : Prefs(prefs), Name(std::move(name)) {
  Log("+TModule.Create(" + Name + ")");
  Log("-TModule.Create(" + Name + ")");
}

TModule::~TModule() {
  Log("+TModule.Destroy(" + Name + ")");
  Log("-TModule.Destroy(" + Name + ")");
}

TModuleManager::TModuleManager(TXMLPrefs prefs) : Prefs(prefs) { RegisterBuiltIns(); }

void TModuleManager::RegisterBuiltIns() {
#ifdef _WIN32
  AddModule("GlobalKeys", GlobalKeysModule());
#endif
  AddModule("Stub", ModuleClass<TModule>());
}

void TModuleManager::AddModule(std::string name, TModuleFactory moduleClass) {
  Modules.push_back({std::move(moduleClass), std::move(name), nullptr});
}

bool TModuleManager::IsEnabled(const TModuleRec& rec) const { return Prefs.ReadBool(rec.Name + ".enabled"); }

void TModuleManager::Create(TModuleRec& rec) { rec.Instance = rec.ModuleClass(rec.Name, Prefs.Section(rec.Name)); }

void TModuleManager::LoadModules() {
  for (TModuleRec& rec : Modules)
    if (IsEnabled(rec)) Create(rec);
}

void TModuleManager::UnloadModules() {
  for (TModuleRec& rec : Modules) rec.Instance.reset();
}

void TModuleManager::SyncModules() {
  for (TModuleRec& rec : Modules) {
    const bool enabled = IsEnabled(rec);
    if (!enabled && rec.Instance)
      rec.Instance.reset();
    else if (enabled && !rec.Instance)
      Create(rec);
  }
}

// Walks backwards, so a later record hides an earlier one of the same name even while the later
// one has no instance.
TModule* TModuleManager::FindModule(std::string_view name) const {
  for (auto it = Modules.rbegin(); it != Modules.rend(); ++it)
    if (classlib::SameText(it->Name, name)) return it->Instance.get();
  return nullptr;
}

void TModuleManager::SetEnabled(std::string_view name, bool enabled) {
  // Written first, because SyncModules reads the switches back from Prefs.
  Prefs.WriteBool(std::string(name) + ".enabled", enabled);
  SyncModules();
}
