// A ZIP skin read into its document and resources, and the windows built
// from its WINDOW elements.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Entities.h"
#include "KeyMgr.h"
#include "LanguageManager.h"
#include "NiceRes.h"
#include "NiceWnd.h"
#include "XMLTree.h"

class TModelManager;

struct TSkinClass {
  std::string Tag;
  std::function<std::unique_ptr<TNiceControl>(TSkinResManager&)> Create;
};

class TNiceSkin {
public:
  explicit TNiceSkin(TModelManager* models);
  // The windows built from the skin are freed before it.
  ~TNiceSkin();
  TNiceSkin(const TNiceSkin&) = delete;
  TNiceSkin& operator=(const TNiceSkin&) = delete;

  // Any failure ends loading silently.
  void LoadFromZIP(classlib::TStream& file);
  void Load(TStreamPack& pack);
  void Clear();
  // The first WINDOW of that id, built and finished; nil when there is none.
  // In parentheses: past the system's CreateWindow macro.
  std::unique_ptr<TSkinWindow> (CreateWindow)(const std::string& id);
  const TXMLNode* FindNode(const TXMLNode* node, const std::string& tag, const std::string& id) const;
  // The last class registered for the tag, else a plain control.
  std::unique_ptr<TNiceControl> CreateControl(const std::string& tag);
  template <class T> void RegisterClass(const std::string& tag) {
    Classes.push_back({tag, [](TSkinResManager& r) { return std::make_unique<T>(r); }});
  }

  std::vector<TSkinClass> Classes;
  TSkinResManager Resources;
  TXMLTree Document;

  // Limits of one window's tree; what lies beyond is skipped.
  static constexpr int MaxDepth = 32;
  static constexpr int MaxControls = 3000;

private:
  struct TBuild;
  TNiceControl* BuildControl(TNiceControl* owner, const TXMLNode* element, TBuild& build, int depth);

  TEntityManager entities_;
  TLanguageManager language_;
  TKeyboardManager keys_{entities_};
};
