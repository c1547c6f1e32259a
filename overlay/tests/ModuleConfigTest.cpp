// The parameter framework over the overlay's own parameters, with a test
// module whose apply step copies pending values into its record.
#include "DVDenoiserConfig.h"
#include "Guids.h"

#include <gtest/gtest.h>
#include <wrl/client.h>

#include <string>
#include <vector>

using namespace DENOISER;
using Microsoft::WRL::ComPtr;
using ModuleConfig::ScopedVariant;

namespace {

// The record is a base so that it exists before MCConfig declares the
// parameters bound to it.
struct TestRecord {
  DVDenoiserConfig record;
};

// TestRecord must stay the first base, since bases are built in the order listed. A commit in
// MCConfig calls ApplyParamChanges here, which logs the parameter ids and then moves the values
// into the record.
class TestModule : public TestRecord, public MCConfig {
public:
  TestModule() : MCConfig(&record) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    // One IModuleConfig pointer answers for all four interfaces, so IModuleConfig has to derive
    // from the persist interfaces.
    if (iid == IID_IUnknown || iid == IID_IPersist || iid == IID_IPersistStream ||
        iid == IID_IModuleConfig) {
      *object = static_cast<IModuleConfig*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  // Reaching zero deletes nothing, because the tests keep their modules on the stack.
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }

  HRESULT CheckConfigVersion() override { return configVersion_ == 1 ? S_OK : E_FAIL; }

  HRESULT ApplyParamChanges(long count, const GUID* ids, VARIANT*) override {
    // Logged before the forced failure, so applied also shows the attempts that failed.
    applied.emplace_back(ids, ids + count);
    if (FAILED(applyResult))
      return applyResult;
    for (long i = 0; i < count; ++i) {
      // A new variant for each parameter, so no value carries over from the one before.
      ScopedVariant value;
      // FALSE asks for the pending value; the committed one is still what the record holds. Only
      // position, interval and text are copied below, so for other parameters a test can check the
      // logged ids but not a new record value.
      FindParam(ids[i])->GetValue(&value, FALSE);
      if (ids[i] == ParamPosition)
        record.position = value.lVal;
      else if (ids[i] == ParamInterval)
        record.interval = value.dblVal;
      else if (ids[i] == ParamText)
        record.text.Assign(value.bstrVal, SysStringLen(value.bstrVal));
    }
    return S_OK;
  }

  // One entry for each call, including an empty one for a commit without changes.
  std::vector<std::vector<GUID>> applied;
  // Set to a failure code to make the next commits fail.
  HRESULT applyResult = S_OK;
  ULONG refs = 1;
};

// Keeps the number of changed parameters from each notification, so the length of counts is the
// number of calls. The fixed reference counts suit an object on the stack.
class CountingCallback : public IModuleCallback {
public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE OnModuleNotify(long count, GUID*) override {
    counts.push_back(count);
    return S_OK;
  }
  std::vector<long> counts;
};

// Returns the variant's address so that it can be filled within a call. The variant must be empty,
// because its old content is overwritten without being freed.
ScopedVariant* Text(ScopedVariant& value, const wchar_t* text) {
  value.vt = VT_BSTR;
  value.bstrVal = SysAllocString(text);
  return &value;
}

std::wstring Committed(IModuleConfig& module, const GUID& id) {
  ScopedVariant value;
  EXPECT_EQ(S_OK, module.GetValue(&id, &value));
  // "?" stands for a value that is not a string, so a wrong type shows up as a failed comparison.
  return value.vt == VT_BSTR ? std::wstring(value.bstrVal, SysStringLen(value.bstrVal)) : L"?";
}

double CommittedNumber(IModuleConfig& module, const GUID& id) {
  ScopedVariant value;
  EXPECT_EQ(S_OK, module.GetValue(&id, &value));
  // Integer and floating point parameters are brought to one type, so both compare with plain
  // numbers.
  EXPECT_EQ(S_OK, VariantChangeType(&value, &value, 0, VT_R8));
  return value.dblVal;
}

} // namespace

TEST(ModuleConfig, ClientWritesStayPendingUntilCommitted) {
  TestModule module;
  ScopedVariant three;
  Text(three, L"3");
  // The text "3" is converted to the parameter's own type, S_FALSE reports this, and the caller's
  // variant is rewritten to the VT_I4 value 3.
  EXPECT_EQ(S_FALSE, module.SetValue(&ParamPosition, &three)); // converted
  EXPECT_EQ(VT_I4, three.vt);
  EXPECT_EQ(3, three.lVal);
  EXPECT_EQ(0, CommittedNumber(module, ParamPosition));
  // S_FALSE means not dirty: a pending write alone does not count as a change to save.
  EXPECT_EQ(S_FALSE, module.IsDirty());

  ScopedVariant exact;
  exact.vt = VT_I4;
  exact.lVal = 4;
  // A value already of the right type gives S_OK. It replaces the pending 3, so the commit below
  // applies 4 and lists the parameter once.
  EXPECT_EQ(S_OK, module.SetValue(&ParamPosition, &exact));

  EXPECT_EQ(S_OK, module.CommitChanges(nullptr));
  ASSERT_EQ(1u, module.applied.size());
  EXPECT_EQ(std::vector<GUID>{ParamPosition}, module.applied[0]);
  EXPECT_EQ(4, CommittedNumber(module, ParamPosition));

  // Nothing is marked any more: the next commit applies nothing.
  EXPECT_EQ(S_OK, module.CommitChanges(nullptr));
  EXPECT_TRUE(module.applied.back().empty());
}

TEST(ModuleConfig, CallbacksAreToldEveryCommitInRegistrationOrder) {
  TestModule module;
  CountingCallback callback;
  module.RegisterForNotifies(&callback);
  // The same callback registered twice is called twice for each commit.
  module.RegisterForNotifies(&callback);
  EXPECT_EQ(S_OK, module.CommitChanges(nullptr));
  // A commit without changes still notifies, with a count of 0.
  EXPECT_EQ((std::vector<long>{0, 0}), callback.counts);

  ComPtr<IParamConfig> param;
  ASSERT_EQ(S_OK, module.GetParamConfig(&ParamSpeed, &param));
  param->SetVisible(FALSE); // marks the parameter changed
  EXPECT_EQ(S_OK, module.CommitChanges(nullptr));
  // Changing the visibility is enough to list the parameter in the commit, though its value is the
  // same.
  EXPECT_EQ(std::vector<GUID>{ParamSpeed}, module.applied.back());
  EXPECT_EQ((std::vector<long>{0, 0, 1, 1}), callback.counts);

  // One call removes both registrations: the commit that follows adds nothing to the four counts.
  module.UnregisterFromNotifies(&callback);
  module.CommitChanges(nullptr);
  EXPECT_EQ(4u, callback.counts.size());
}

TEST(ModuleConfig, FailedApplyKeepsMarksForTheNextCommit) {
  TestModule module;
  CountingCallback callback;
  module.RegisterForNotifies(&callback);
  ScopedVariant value;
  Text(value, L"Hello");
  module.SetValue(&ParamText, &value);
  module.applyResult = E_FAIL;
  // The apply step's error comes back from the commit, and the callbacks hear nothing of it.
  EXPECT_EQ(E_FAIL, module.CommitChanges(nullptr));
  EXPECT_TRUE(callback.counts.empty());
  module.applyResult = S_OK;
  // No new SetValue is needed. The mark and the pending text outlived the failure, so this commit
  // applies them.
  EXPECT_EQ(S_OK, module.CommitChanges(nullptr));
  EXPECT_EQ(std::vector<GUID>{ParamText}, module.applied.back());
  EXPECT_EQ(L"Hello", Committed(module, ParamText));
}

TEST(ModuleConfig, StringParameterTakesOnlyStrings) {
  TestModule module;
  ComPtr<IParamConfig> text;
  ASSERT_EQ(S_OK, module.GetParamConfig(&ParamText, &text));
  ScopedVariant number;
  number.vt = VT_I4;
  // Unlike a number parameter, this one does not convert: an integer is refused.
  EXPECT_EQ(E_FAIL, text->SetValue(&number, FALSE));
  ScopedVariant null;
  null.vt = VT_BSTR;
  // A null BSTR is accepted but marks nothing, as the empty commit below shows.
  EXPECT_EQ(S_OK, text->SetValue(&null, FALSE));
  module.CommitChanges(nullptr);
  EXPECT_TRUE(module.applied.back().empty());

  // A committing write stores the text and applies that one parameter.
  ScopedVariant value;
  // TRUE commits at once, so the apply step has run before SetValue returns and no CommitChanges
  // is needed.
  EXPECT_EQ(S_OK, text->SetValue(Text(value, L"Now"), TRUE));
  EXPECT_EQ(std::vector<GUID>{ParamText}, module.applied.back());
  EXPECT_EQ(L"Now", Committed(module, ParamText));
  EXPECT_EQ(E_NOTIMPL, text->GetFullInfo(nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(E_NOTIMPL, text->EnumValidValues(nullptr, nullptr, nullptr));
}

TEST(ModuleConfig, NumberParameterDescribesItself) {
  TestModule module;
  ComPtr<IParamConfig> param;
  ASSERT_EQ(S_OK, module.GetParamConfig(&ParamTransparency, &param));
  BSTR name = nullptr;
  ASSERT_EQ(S_OK, param->GetName(&name));
  EXPECT_STREQ(L"[Noise] densiti", name);
  SysFreeString(name);

  ScopedVariant defaultValue;
  ASSERT_EQ(S_OK, param->GetDefValue(&defaultValue));
  EXPECT_EQ(VT_R8, defaultValue.vt);
  EXPECT_EQ(5.0, defaultValue.dblVal);

  ScopedVariant value;
  BSTR fullName = nullptr;
  // Both flags start as the opposite of what is expected, which proves that the call writes them.
  BOOL readOnly = TRUE, visible = FALSE;
  // The call fills the value, the full name and both flags even though it answers E_NOTIMPL, and
  // it accepts null for the second argument. The caller frees the returned name.
  EXPECT_EQ(E_NOTIMPL, param->GetFullInfo(&value, nullptr, &fullName, &readOnly, &visible));
  EXPECT_EQ(VT_R8, value.vt);
  EXPECT_STREQ(L"[Noise] densiti", fullName);
  SysFreeString(fullName);
  EXPECT_FALSE(readOnly);
  EXPECT_TRUE(visible);

  // Starts at 5 to show that the count is set to 0 even when the call fails.
  long count = 5;
  EXPECT_EQ(E_UNEXPECTED, param->EnumValidValues(&count, nullptr, nullptr));
  EXPECT_EQ(0, count);
  EXPECT_EQ(E_POINTER, param->EnumValidValues(nullptr, nullptr, nullptr));
  EXPECT_EQ(E_NOTIMPL, param->GetValidRange(nullptr, nullptr, nullptr));
  EXPECT_EQ(E_UNEXPECTED, param->ValueToMeaning(&value, nullptr));

  ScopedVariant text;
  Text(text, L"not a number");
  // The text cannot be read as a number, and the conversion error is passed on unchanged.
  EXPECT_EQ(DISP_E_TYPEMISMATCH, param->SetValue(&text, FALSE));
}

TEST(ModuleConfig, LookupsByGuid) {
  TestModule module;
  const GUID unknown = {0x12345678, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
  ScopedVariant value;
  // Filled beforehand to show that a failed GetValue empties the caller's variant and does not
  // leave the 9 in it.
  value.vt = VT_I4;
  value.lVal = 9;
  EXPECT_EQ(E_INVALIDARG, module.GetValue(&unknown, &value));
  EXPECT_EQ(VT_EMPTY, value.vt);
  // An unknown id gives E_UNEXPECTED when writing but E_INVALIDARG when reading.
  EXPECT_EQ(E_UNEXPECTED, module.SetValue(&unknown, &value));
  EXPECT_EQ(E_POINTER, module.SetValue(nullptr, &value));
  EXPECT_EQ(E_POINTER, module.GetValue(&ParamSpeed, nullptr));
  // A pointer that is not null shows that the failed lookup sets it to null.
  IParamConfig* param = reinterpret_cast<IParamConfig*>(1);
  EXPECT_EQ(E_INVALIDARG, module.GetParamConfig(&unknown, &param));
  EXPECT_EQ(nullptr, param);
  EXPECT_EQ(S_OK, module.IsSupported(&ParamPicturePath));
  EXPECT_EQ(S_FALSE, module.IsSupported(&unknown));

  long count = 0;
  // Without an array the call only reports how many ids there are and returns S_FALSE. The second
  // call passes that count along with an array of the same size.
  EXPECT_EQ(S_FALSE, module.EnumParams(&count, nullptr));
  EXPECT_EQ(12, count);
  std::vector<GUID> ids(12);
  EXPECT_EQ(S_OK, module.EnumParams(&count, ids.data()));
  // These checks fix the order in which parameters are listed, so adding or moving one means
  // changing the indexes and the count here.
  EXPECT_EQ(ParamFramesCount, ids.front());
  EXPECT_EQ(ParamInterval, ids[8]);
  EXPECT_EQ(ParamPicturePath, ids.back());
}

TEST(ModuleConfig, DeclineAndDefaults) {
  TestModule module;
  ScopedVariant value;
  value.vt = VT_R8;
  value.dblVal = 12.5;
  module.SetValue(&ParamInterval, &value);
  // The 12.5 is dropped, yet the apply step still runs for the parameter. It copies the pending
  // value into the record and the record stays at 60, so the pending value was put back first.
  EXPECT_EQ(S_OK, module.DeclineChanges());
  EXPECT_EQ(std::vector<GUID>{ParamInterval}, module.applied.back());
  EXPECT_EQ(60.0, module.record.interval);

  // Defaults reach every writable parameter as one commit.
  module.record.position = 3;
  EXPECT_EQ(S_OK, module.SetDefState());
  // All twelve ids arrive in a single apply call. The 3 written straight into the record above
  // returns to 0 by way of that call.
  EXPECT_EQ(12u, module.applied.back().size());
  EXPECT_EQ(0, module.record.position);
  EXPECT_EQ(L"Lumaveil", Committed(module, ParamText));
}

namespace {

// Fails for the font size alone, which gives ReadAll a failure partway through its reads.
class FailingModule : public TestModule {
public:
  HRESULT STDMETHODCALLTYPE GetValue(const GUID* id, VARIANT* value) override {
    return *id == ParamFontSize ? E_FAIL : TestModule::GetValue(id, value);
  }
};

} // namespace

TEST(SettingsRecord, ReadAllStopsAtTheFirstFailure) {
  FailingModule module;
  module.record.position = 3;
  module.record.interval = 5;
  DVDenoiserConfig target;
  // Differs from the module's 5, so it shows whether the interval was read.
  target.interval = 1;
  // The position is read before the font size and the interval after it. What was read before the
  // failure stays in the target, so a failed ReadAll leaves a mixture of new and old values.
  EXPECT_EQ(E_FAIL, target.ReadAll(&module));
  EXPECT_EQ(3, target.position);
  EXPECT_EQ(1.0, target.interval);
  EXPECT_EQ(E_INVALIDARG, target.ReadAll(nullptr));
  EXPECT_EQ(E_INVALIDARG, target.WriteAll(nullptr));
}

TEST(SettingsRecord, CopyDefaultsAndValidation) {
  DVDenoiserConfig source;
  source.transparency = 33;
  source.text.Assign(L"copied");
  source.inputWidth = 640;
  source.savePending = 1;
  source.workFrame.reset(new uint32_t[4]);
  DVDenoiserConfig copy;
  copy.CopyFrom(source);
  EXPECT_EQ(33.0, copy.transparency);
  EXPECT_EQ(L"copied", copy.text.Str());
  // With a shared buffer, changing or freeing the text of one record would affect the other.
  EXPECT_NE(source.text.Get(), copy.text.Get()); // its own string
  // The work buffer belongs to its own record and is not copied; the copy starts without one.
  EXPECT_EQ(nullptr, copy.workFrame);

  // Resets the user's settings only. The width of 640 and the pending flag checked below came from
  // CopyFrom and must survive.
  copy.SetDefState();
  EXPECT_EQ(75.0, copy.transparency);
  EXPECT_EQ(L"Lumaveil", copy.text.Str());
  EXPECT_EQ(640, copy.inputWidth); // format state and flag stay
  EXPECT_EQ(1, copy.savePending);

  copy.transparency = 101;
  copy.interval = -3;
  copy.keepProportions = -2;
  // Values out of range move to the nearest limit: 101 becomes 100 and -3 becomes 0. The flag is
  // treated differently, as -2 becomes 1 and not 0.
  copy.Validate();
  EXPECT_EQ(100.0, copy.transparency);
  EXPECT_EQ(0.0, copy.interval);
  EXPECT_EQ(1, copy.keepProportions);
}
