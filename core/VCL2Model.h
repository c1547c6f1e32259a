// Controls bound to named models: a push button executes its command model;
// a check box, track bar or up-down control sets its integer model and
// follows its changes. A control is enabled exactly while its name holds a
// model, and follows the name when a model is registered or removed later.
// Main thread only; Windows only.
#pragma once

#include "ModelMgr.h"

#include <memory>
#include <string>
#include <vector>

namespace classlib {
class TWinControl;
class TButton;
class TCheckBox;
class TTrackBar;
class TUpDown;
} // namespace classlib

// The binding of one control to one model name. It takes over the
// control's click (button, check box, up-down) or change (track bar) event.
class TVCLProxy {
public:
  TVCLProxy(TModelManager& manager, classlib::TWinControl& control, std::string name);
  ~TVCLProxy();
  TVCLProxy(const TVCLProxy&) = delete;
  TVCLProxy& operator=(const TVCLProxy&) = delete;

  // The user operated the control: executes the command model or sets the
  // integer model from the control.
  void ControlChanged();
  void UpDownClick() { ControlChanged(); }
  // A model was registered or removed under the name.
  void ModelAttached();
  // The bound model changed: the control shows it.
  void ModelChanged();

  TModelManager& Manager;
  const std::string Name;
  classlib::TWinControl& Control;
  TModel* Model = nullptr; // bound now; owned by the registry
  // The control seen as each supported kind; at most one is set.
  classlib::TButton* Button = nullptr;
  classlib::TCheckBox* CheckBox = nullptr;
  classlib::TTrackBar* TrackBar = nullptr;
  classlib::TUpDown* UpDown = nullptr;
  // Set while the binding itself changes the model or the control.
  bool Busy = false;

private:
  void HookControl();
  TBlindHandler AttachHandler() { return MakeHandler<&TVCLProxy::ModelAttached>(this); }
  TBlindHandler ChangeHandler() { return MakeHandler<&TVCLProxy::ModelChanged>(this); }
};

// The bindings of one window. The window frees it before its controls.
class TVCL2Model {
public:
  explicit TVCL2Model(TModelManager& manager) : Manager(manager) {}
  ~TVCL2Model() { Clear(); }
  TVCL2Model(const TVCL2Model&) = delete;
  TVCL2Model& operator=(const TVCL2Model&) = delete;

  // Binds the control to the model Prefix + "." + name.
  void Bind(const std::string& name, classlib::TWinControl& control);
  void Clear() { Bindings.clear(); }

  TModelManager& Manager;
  std::vector<std::unique_ptr<TVCLProxy>> Bindings;
  std::string Prefix; // "App.Subs", "App.AudioProps", ...
};
