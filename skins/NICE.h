// The ZIP-skin front end: a skin from the program's "Skins\" folder, a lazy
// modeller through which the program publishes models for it, and the
// skin's window "Main".
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ModelMgr.h"
#include "NiceSkin.h"

// Has no state or behaviour; lives as long as the front end.
class TWindowManager {};

class TNICE {
public:
  // On its own model manager when none is given.
  explicit TNICE(TModelManager* models);
  ~TNICE();
  TNICE(const TNICE&) = delete;
  TNICE& operator=(const TNICE&) = delete;

  void LoadFromSkinsDir(const std::string& name);
  void LoadSkinFromFile(const std::string& path);
  // Shows the window "Main"; false when the skin has none.
  bool LaunchSkin();
  bool ShowWindow(const std::string& id);

  TModelManager& Models() { return *models_; }
  TLazyModeller& Modeller() { return *modeller_; }
  TNiceSkin& Skin() { return *skin_; }
  TSkinWindow* Window() const { return window_.get(); }
  // Runs when the user closes the shown window (WM_CLOSE, Alt+F4) in place
  // of hiding it.
  std::function<void()> OnWindowClosed;

private:
  std::unique_ptr<TModelManager> ownModels_;
  TModelManager* models_;
  std::unique_ptr<TLazyModeller> modeller_;
  std::unique_ptr<TNiceSkin> skin_;
  std::unique_ptr<TWindowManager> windows_;
  std::unique_ptr<TSkinWindow> window_;
};
