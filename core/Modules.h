// Optional features as modules: each exists exactly while its switch, the
// attribute "enabled" of the preferences element Modules.<Name>, is on. The
// manager knows the module kinds by name through factory functions.
#pragma once

#include "XMLPrefs.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A module kind derives from TModule; its constructor starts the feature
// and its destructor stops it.
class TModule {
public:
  TModule(std::string name, TXMLPrefs prefs);
  virtual ~TModule();
  TModule(const TModule&) = delete;
  TModule& operator=(const TModule&) = delete;

  TXMLPrefs Prefs; // the module's own element Modules.<Name>
  const std::string Name;
};

using TModuleFactory = std::function<std::unique_ptr<TModule>(const std::string& name, TXMLPrefs prefs)>;

template <class T>
TModuleFactory ModuleClass() {
  return [](const std::string& name, TXMLPrefs prefs) { return std::make_unique<T>(name, prefs); };
}

struct TModuleRec {
  TModuleFactory ModuleClass;
  std::string Name;
  std::unique_ptr<TModule> Instance;
};

class TModuleManager {
public:
  // prefs: the element "Modules". Registers the built-in kinds.
  explicit TModuleManager(TXMLPrefs prefs);

  void AddModule(std::string name, TModuleFactory moduleClass);
  // Creates the modules whose switch is on, in registration order.
  void LoadModules();
  // Frees every module, in order.
  void UnloadModules();
  // Frees the modules switched off and creates those switched on.
  void SyncModules();
  // The module of the last record of that name (case ignored), or null.
  TModule* FindModule(std::string_view name) const;
  bool IsLoaded(std::string_view name) const { return FindModule(name) != nullptr; }
  // Writes the switch, then SyncModules.
  void SetEnabled(std::string_view name, bool enabled);

  TXMLPrefs Prefs;
  std::vector<TModuleRec> Modules;

private:
  void RegisterBuiltIns();
  bool IsEnabled(const TModuleRec& rec) const;
  void Create(TModuleRec& rec);
};
