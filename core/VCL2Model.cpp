/*
 * Keeps controls and named models in step in both directions. A control's event runs
 * ControlChanged, which writes to the model; a model's notification runs ModelChanged, which
 * writes to the control. Both share Busy, so the echo of one update does not start another.
 * ModelAttached switches to whatever model the name now holds, and TVCL2Model owns the proxies of
 * a window.
 */
#include "VCL2Model.h"

#include "ComCtrls.h"
#include "MultiLog.h"
#include "StdCtrls.h"

using classlib::TFlagScope;

using classlib::Supports;

TVCLProxy::TVCLProxy(TModelManager& manager, classlib::TWinControl& control, std::string name)
    : Manager(manager), Name(std::move(name)), Control(control) {
  Log("TVCLProxy.Create(" + Name + ")");
  Button = dynamic_cast<classlib::TButton*>(&control);
  CheckBox = dynamic_cast<classlib::TCheckBox*>(&control);
  TrackBar = dynamic_cast<classlib::TTrackBar*>(&control);
  UpDown = dynamic_cast<classlib::TUpDown*>(&control);
  HookControl();
  // The control's kind and events are settled by now, as ModelAttached may update the control at
  // once. Calling it directly picks up a model registered earlier.
  Manager.SubscribeAttach(Name, AttachHandler());
  ModelAttached();
}

TVCLProxy::~TVCLProxy() {
  Log("TVCLProxy.Destroy(" + Name + ")");
  // The registry, the model and the control hold handlers that point to this object, so they must
  // be withdrawn before it goes.
  Manager.UnsubscribeAttach(Name, AttachHandler());
  if (Model) Model->Unsubscribe(ChangeHandler());
  // The control may outlive the binding by a little.
  if (Button) Button->OnClick = nullptr;
  if (CheckBox) CheckBox->OnClick = nullptr;
  if (TrackBar) TrackBar->OnChange = nullptr;
  if (UpDown) UpDown->OnClick = nullptr;
}

void TVCLProxy::HookControl() {
  if (Button) Button->OnClick = [this](classlib::TObject*) { ControlChanged(); };
  if (CheckBox) CheckBox->OnClick = [this](classlib::TObject*) { ControlChanged(); };
  if (TrackBar) TrackBar->OnChange = [this](classlib::TObject*) { ControlChanged(); };
  if (UpDown) UpDown->OnClick = [this](classlib::TObject*, classlib::TUDBtnType) { UpDownClick(); };
}

void TVCLProxy::ControlChanged() {
  if (Busy) return;
  TFlagScope busy(Busy);
  try {
    if (auto* command = Supports<ICommandModel>(Model)) command->Execute();
    if (auto* integer = Supports<ISInt32Model>(Model)) {
      // A vertical track bar has its minimum at the top, so the position is mirrored: with range 0
      // to 100, position 30 gives 70. ModelChanged applies the same formula, which undoes itself.
      if (CheckBox) integer->SetValue(CheckBox->Checked() ? 1 : 0);
      else if (UpDown) integer->SetValue(UpDown->Position());
      else if (TrackBar)
        integer->SetValue(TrackBar->Orientation() == classlib::trVertical
                              ? TrackBar->Max() + TrackBar->Min() - TrackBar->Position()
                              : TrackBar->Position());
    }
  } catch (const std::exception& e) {
    Log(std::string("!TVCLProxy.ControlChanged: ") + e.what());
  }
}

void TVCLProxy::ModelAttached() {
  // The old model is still called here, so it must stay alive until the attach handlers have run.
  if (Model) Model->Unsubscribe(ChangeHandler());
  Model = Manager.GetModel(Name);
  if (Model) {
    Model->Subscribe(ChangeHandler());
    ModelChanged();
  }
  Control.SetEnabled(Model != nullptr);
}

void TVCLProxy::ModelChanged() {
  if (Busy) return;
  TFlagScope busy(Busy);
  try {
    if (auto* command = Supports<ICommandModel>(Model); command && Button) Button->SetEnabled(command->IsEnabled());
    if (auto* integer = Supports<ISInt32Model>(Model)) {
      const std::int32_t value = integer->GetValue();
      if (CheckBox) CheckBox->SetChecked(value != 0);
      else if (UpDown) UpDown->SetPosition(static_cast<std::int16_t>(value));
      else if (TrackBar)
        TrackBar->SetPosition(TrackBar->Orientation() == classlib::trVertical
                                  ? TrackBar->Max() + TrackBar->Min() - value
                                  : value);
    }
  } catch (const std::exception& e) {
    Log(std::string("!TVCLProxy.ModelChanged: ") + e.what());
  }
}

void TVCL2Model::Bind(const std::string& name, classlib::TWinControl& control) {
  // Prefix is read now and must be set beforehand: "App.Subs" and "Delay" give "App.Subs.Delay".
  // The proxy keeps a reference to the control.
  Bindings.push_back(std::make_unique<TVCLProxy>(Manager, control, Prefix + "." + name));
}
