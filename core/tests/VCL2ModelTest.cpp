// Real controls of the system bound to named models in a window of the
// test's own: clicks and keys posted to the controls change the models,
// model changes move the controls, and registering or removing a model
// enables or disables its control.
#include "VCL2Model.h"

#include "ComCtrls.h"
#include "Forms.h"
#include "LogCapture.h"
#include "MessagePump.h"
#include "StdCtrls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

using namespace classlib;

namespace {
// Handles what is queued now, and what that sends on.
void Drain() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

void Click(TWinControl& control, int x, int y) {
  PostMessageA(control.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  PostMessageA(control.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

// Counts the calls of a handler.
struct TCounter {
  int Count = 0;
  void Tick() { ++Count; }
  TBlindHandler Handler() { return MakeHandler<&TCounter::Tick>(this); }
};

class TBoundForm : public TForm {
public:
  TButton button;
  TCheckBox check;
  TTrackBar track;
  TUpDown upDown;

  TBoundForm() {
    SetBorderStyle(bsNone);
    SetBounds(40, 40, 300, 200);
    button.SetParent(this);
    button.SetBounds(10, 10, 80, 24);
    check.SetParent(this);
    check.SetBounds(10, 40, 120, 20);
    check.SetCaption("Enabled");
    track.SetParent(this);
    track.SetBounds(150, 10, 30, 150);
    track.SetOrientation(trVertical);
    track.SetRange(0, 10);
    upDown.SetParent(this);
    upDown.SetBounds(200, 10, 20, 40);
    upDown.SetRange(-100, 100);
  }
};

class VCL2Model : public testing::Test {
protected:
  VCL2Model() {
    bindings.Prefix = "App.Subs";
    form.Show();
  }
  TSInt32Model& AddInt(const std::string& name, int value) {
    auto model = std::make_unique<TSInt32Model>(value);
    TSInt32Model& m = *model;
    models.Register(name, std::move(model));
    return m;
  }

  TLogCapture log;
  TModelManager models;
  TBoundForm form;
  TVCL2Model bindings{models};
};
} // namespace

TEST_F(VCL2Model, CheckBoxFollowsItsModelAndSetsIt) {
  bindings.Bind("Enabled0", form.check);
  EXPECT_FALSE(IsWindowEnabled(form.check.Handle())) << "no model yet";

  TSInt32Model& model = AddInt("App.Subs.Enabled0", 1);
  EXPECT_TRUE(IsWindowEnabled(form.check.Handle()));
  EXPECT_EQ(SendMessageA(form.check.Handle(), BM_GETCHECK, 0, 0), BST_CHECKED);

  // A click sets the model and notifies the others once.
  TCounter others;
  models.Subscribe("App.Subs.Enabled0", others.Handler());
  Click(form.check, 5, 10);
  ASSERT_TRUE(PumpUntil([&] { return model.GetValue() == 0; }));
  EXPECT_EQ(others.Count, 1);
  EXPECT_FALSE(form.check.Checked());
  Click(form.check, 5, 10);
  ASSERT_TRUE(PumpUntil([&] { return model.GetValue() == 1; }));
  EXPECT_EQ(others.Count, 2);

  model.SetValue(0);
  EXPECT_EQ(SendMessageA(form.check.Handle(), BM_GETCHECK, 0, 0), BST_UNCHECKED);

  // Removed: disabled, its last state shown.
  models.Unregister("App.Subs.Enabled0");
  EXPECT_FALSE(IsWindowEnabled(form.check.Handle()));
  EXPECT_FALSE(form.check.Checked());
  // A new model under the name is followed.
  AddInt("App.Subs.Enabled0", 1);
  EXPECT_TRUE(form.check.Checked());

  bindings.Clear();
  const auto lines = log.Messages();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "TVCLProxy.Create(App.Subs.Enabled0)"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "TVCLProxy.Destroy(App.Subs.Enabled0)"), lines.end());
}

TEST_F(VCL2Model, VerticalTrackBarCountsUpwardsAndSharesItsNameWithAnUpDown) {
  bindings.Bind("VPos0", form.track);
  bindings.Bind("VPos0", form.upDown);
  TSInt32Model& model = AddInt("App.Subs.VPos0", 8);
  EXPECT_EQ(form.track.Position(), 2);
  EXPECT_EQ(form.upDown.Position(), 8);

  // One step down the slider: position 3 is the value 7.
  PostMessageA(form.track.Handle(), WM_KEYDOWN, VK_DOWN, 0);
  PostMessageA(form.track.Handle(), WM_KEYUP, VK_DOWN, 0);
  ASSERT_TRUE(PumpUntil([&] { return model.GetValue() == 7; })) << model.GetValue();
  EXPECT_EQ(form.track.Position(), 3);
  EXPECT_EQ(form.upDown.Position(), 7);

  model.SetValue(10);
  EXPECT_EQ(form.track.Position(), 0);

  // The up arrow: one more.
  Click(form.upDown, 10, 5);
  ASSERT_TRUE(PumpUntil([&] { return model.GetValue() == 11; })) << model.GetValue();
  EXPECT_EQ(form.upDown.Position(), 11);
  EXPECT_EQ(form.track.Position(), 0); // 11 lies beyond the slider's range
}

TEST_F(VCL2Model, ButtonExecutesOnlyACommand) {
  TCounter executed;
  bindings.Prefix = "App";
  bindings.Bind("Prefs", form.button);
  models.Register("App.Prefs", std::make_unique<TCommandModel>(executed.Handler()));
  EXPECT_TRUE(IsWindowEnabled(form.button.Handle()));
  Click(form.button, 10, 10);
  ASSERT_TRUE(PumpUntil([&] { return executed.Count == 1; }));

  // An integer model under the name: the click changes nothing.
  TSInt32Model& model = AddInt("App.Prefs", 5);
  Click(form.button, 10, 10);
  Drain();
  EXPECT_EQ(model.GetValue(), 5);
  EXPECT_EQ(executed.Count, 1);
}
