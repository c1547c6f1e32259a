// Named, typed parameters of a module behind COM interfaces. Each
// parameter has a pending value that clients write and a committed value
// in the module's settings record; a commit hands the changed parameters
// to the module, which makes them effective, and then notifies the
// registered callbacks. The module also saves its parameters to a stream
// and to the registry.
#pragma once

#include "ComBase.h"

#include <windows.h>
#include <objidl.h>
#include <oleauto.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern const IID IID_IModuleConfig;
extern const IID IID_IParamConfig;

struct IParamConfig : public IUnknown {
  // Writes the pending value, or with commit the committed value too.
  virtual HRESULT STDMETHODCALLTYPE SetValue(VARIANT* value, BOOL commit) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetValue(VARIANT* value, BOOL committed) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetVisible(BOOL visible) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetVisible(BOOL* visible) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetParamID(GUID* id) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetName(BSTR* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetReadOnly(BOOL* readOnly) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFullInfo(VARIANT* value, BSTR* meaning, BSTR* name,
                                                BOOL* readOnly, BOOL* visible) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDefValue(VARIANT* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetValidRange(VARIANT* minimum, VARIANT* maximum,
                                                  VARIANT* step) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumValidValues(long* count, VARIANT* values,
                                                    BSTR* meanings) = 0;
  virtual HRESULT STDMETHODCALLTYPE ValueToMeaning(const VARIANT* value, BSTR* meaning) = 0;
  virtual HRESULT STDMETHODCALLTYPE MeaningToValue(BSTR meaning, VARIANT* value) = 0;
};

// Told which parameters a commit changed.
struct IModuleCallback : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE OnModuleNotify(long count, GUID* ids) = 0;
};

struct IModuleConfig : public IPersistStream {
  virtual HRESULT STDMETHODCALLTYPE SetValue(const GUID* id, VARIANT* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetValue(const GUID* id, VARIANT* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetParamConfig(const GUID* id, IParamConfig** param) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsSupported(const GUID* id) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDefState() = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumParams(long* count, GUID* ids) = 0;
  virtual HRESULT STDMETHODCALLTYPE CommitChanges(VARIANT* reason) = 0;
  virtual HRESULT STDMETHODCALLTYPE DeclineChanges() = 0;
  virtual HRESULT STDMETHODCALLTYPE SaveToRegistry(HKEY root, BSTR keyName,
                                                   BOOL preferReadable) = 0;
  virtual HRESULT STDMETHODCALLTYPE LoadFromRegistry(HKEY root, BSTR keyName,
                                                     BOOL preferReadable) = 0;
  virtual HRESULT STDMETHODCALLTYPE RegisterForNotifies(IModuleCallback* callback) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnregisterFromNotifies(IModuleCallback* callback) = 0;
};

__CRT_UUID_DECL(IModuleConfig, 0x86C3EB0A, 0x70AC, 0x403B, 0x8A, 0x16, 0xF4, 0xC5, 0x6B, 0xC4,
                0x44, 0x30)
__CRT_UUID_DECL(IParamConfig, 0x303E4CA5, 0x988D, 0x41C5, 0x89, 0x97, 0x63, 0x41, 0x51, 0xEE, 0x74,
                0x8D)

namespace ModuleConfig {

// Text in a narrow code page (CP_ACP, CP_THREAD_ACP, CP_UTF8) from wide
// text, and a new BSTR from narrow text.
std::string WideToNarrow(const wchar_t* text, size_t length, UINT codePage);
BSTR NarrowToBstr(const char* text, size_t length, UINT codePage);

// An owned BSTR.
class OleString {
public:
  OleString() = default;
  explicit OleString(const wchar_t* text);
  OleString(const OleString& other);
  OleString& operator=(const OleString& other);
  ~OleString();

  // Replaces the text with a copy of length characters; false without
  // memory, leaving the old text.
  bool Assign(const wchar_t* text, UINT length);
  bool Assign(const wchar_t* text);
  BSTR Get() const { return text_; }
  UINT Length() const { return text_ ? SysStringLen(text_) : 0; }
  std::wstring Str() const { return std::wstring(text_ ? text_ : L"", Length()); }
  std::string Narrow(UINT codePage) const { return WideToNarrow(text_, Length(), codePage); }
  // A new BSTR copy for an out parameter.
  BSTR Copy() const;

private:
  BSTR text_ = nullptr;
};

// Clears a VARIANT when it goes out of scope.
struct ScopedVariant : VARIANT {
  ScopedVariant() { VariantInit(this); }
  ~ScopedVariant() { VariantClear(this); }
  ScopedVariant(const ScopedVariant&) = delete;
  ScopedVariant& operator=(const ScopedVariant&) = delete;
};

class CModuleConfig;

class CBaseParam : public dshowbase::CUnknown, public IParamConfig {
public:
  CBaseParam(CModuleConfig* owner, const GUID* id, std::string name, bool readOnly, bool visible);

  DSHOWBASE_DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;
  // A parameter lives as long as its module: its references keep the
  // module alive.
  ULONG STDMETHODCALLTYPE NonDelegatingAddRef() override;
  ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;

  HRESULT STDMETHODCALLTYPE SetVisible(BOOL visible) override;
  HRESULT STDMETHODCALLTYPE GetVisible(BOOL* visible) override;
  HRESULT STDMETHODCALLTYPE GetParamID(GUID* id) override;
  HRESULT STDMETHODCALLTYPE GetName(BSTR* name) override;
  HRESULT STDMETHODCALLTYPE GetReadOnly(BOOL* readOnly) override;
  HRESULT STDMETHODCALLTYPE GetValidRange(VARIANT* minimum, VARIANT* maximum,
                                          VARIANT* step) override;
  HRESULT STDMETHODCALLTYPE ValueToMeaning(const VARIANT* value, BSTR* meaning) override;
  HRESULT STDMETHODCALLTYPE MeaningToValue(BSTR meaning, VARIANT* value) override;

  // Bytes the parameter may take in a settings stream.
  virtual ULONG GetStreamSize() const { return 36; }

  const GUID& Id() const { return *id_; }
  const std::string& Name() const { return name_; }
  bool IsReadOnly() const { return readOnly_; }
  bool IsVisible() const { return visible_; }
  bool IsChanged() const { return changed_; }
  void ClearChanged() { changed_ = false; }
  // Sets the visible flag without marking the parameter changed.
  void RestoreVisible(bool visible) { visible_ = visible; }

protected:
  CModuleConfig* owner_;
  const GUID* id_;
  bool changed_ = false;
  bool readOnly_;
  std::string name_;
  bool visible_;
};

// A number parameter: T is double (VT_R8) or int (VT_I4).
template <class T>
class CParamImpl : public CBaseParam {
public:
  // Writes the default into the bound field and takes it as pending.
  CParamImpl(CModuleConfig* owner, const GUID* id, std::string name, T* bound, T defaultValue,
             bool readOnly = false, bool visible = true);

  HRESULT STDMETHODCALLTYPE SetValue(VARIANT* value, BOOL commit) override;
  HRESULT STDMETHODCALLTYPE GetValue(VARIANT* value, BOOL committed) override;
  HRESULT STDMETHODCALLTYPE GetFullInfo(VARIANT* value, BSTR* meaning, BSTR* name, BOOL* readOnly,
                                        BOOL* visible) override;
  HRESULT STDMETHODCALLTYPE GetDefValue(VARIANT* value) override;
  HRESULT STDMETHODCALLTYPE EnumValidValues(long* count, VARIANT* values, BSTR* meanings) override;

private:
  T* bound_;
  T pending_;
  T default_;
};

class CParamStr : public CBaseParam {
public:
  CParamStr(CModuleConfig* owner, const GUID* id, std::string name, OleString* bound,
            const wchar_t* defaultValue, bool readOnly = false, bool visible = true);

  HRESULT STDMETHODCALLTYPE SetValue(VARIANT* value, BOOL commit) override;
  HRESULT STDMETHODCALLTYPE GetValue(VARIANT* value, BOOL committed) override;
  HRESULT STDMETHODCALLTYPE GetFullInfo(VARIANT* value, BSTR* meaning, BSTR* name, BOOL* readOnly,
                                        BOOL* visible) override;
  HRESULT STDMETHODCALLTYPE GetDefValue(VARIANT* value) override;
  HRESULT STDMETHODCALLTYPE EnumValidValues(long* count, VARIANT* values, BSTR* meanings) override;

  ULONG GetStreamSize() const override { return 40 + 2 * bound_->Length(); }

private:
  OleString* bound_;
  std::wstring pending_;
  std::wstring default_;
};

// The module side of IModuleConfig. A derived module declares its
// parameters, supplies the IUnknown methods and makes committed values
// effective in ApplyParamChanges.
class CModuleConfig : public IModuleConfig {
public:
  CModuleConfig(const CLSID* clsid, int32_t version);
  virtual ~CModuleConfig();
  CModuleConfig(const CModuleConfig&) = delete;
  CModuleConfig& operator=(const CModuleConfig&) = delete;

  // IPersist, IPersistStream: the settings stream.
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;
  HRESULT STDMETHODCALLTYPE IsDirty() override;
  HRESULT STDMETHODCALLTYPE Load(IStream* stream) override;
  HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL clearDirty) override;
  HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override;

  // IModuleConfig
  HRESULT STDMETHODCALLTYPE SetValue(const GUID* id, VARIANT* value) override;
  HRESULT STDMETHODCALLTYPE GetValue(const GUID* id, VARIANT* value) override;
  HRESULT STDMETHODCALLTYPE GetParamConfig(const GUID* id, IParamConfig** param) override;
  HRESULT STDMETHODCALLTYPE IsSupported(const GUID* id) override;
  HRESULT STDMETHODCALLTYPE SetDefState() override;
  HRESULT STDMETHODCALLTYPE EnumParams(long* count, GUID* ids) override;
  HRESULT STDMETHODCALLTYPE CommitChanges(VARIANT* reason) override;
  HRESULT STDMETHODCALLTYPE DeclineChanges() override;
  HRESULT STDMETHODCALLTYPE SaveToRegistry(HKEY root, BSTR keyName, BOOL preferReadable) override;
  HRESULT STDMETHODCALLTYPE LoadFromRegistry(HKEY root, BSTR keyName,
                                             BOOL preferReadable) override;
  HRESULT STDMETHODCALLTYPE RegisterForNotifies(IModuleCallback* callback) override;
  HRESULT STDMETHODCALLTYPE UnregisterFromNotifies(IModuleCallback* callback) override;

  // S_OK when the settings version just read from a stream is acceptable.
  virtual HRESULT CheckConfigVersion() = 0;
  // Makes the listed parameters' values effective in the module.
  virtual HRESULT ApplyParamChanges(long count, const GUID* ids, VARIANT* reason) = 0;

  CBaseParam* FindParam(const GUID& id) const;
  void NotifyCallbacks(long count, GUID* ids);

  // One value of a settings stream: its type code and payload.
  static HRESULT ReadVariant(IStream* stream, VARIANT* value);
  static HRESULT WriteVariant(IStream* stream, const VARIANT* value);

  HRESULT SaveToRegistryStorage(HKEY root, const std::string& keyName);
  HRESULT LoadFromRegistryStorage(HKEY root, const std::string& keyName);
  HRESULT SaveToRegistryValues(HKEY root, const std::string& keyName);
  HRESULT LoadFromRegistryValues(HKEY root, const std::string& keyName);

protected:
  void DeclareParam(std::unique_ptr<CBaseParam> param) { params_.push_back(std::move(param)); }
  // Room for every parameter in a working list; false without memory.
  bool Reserve(std::vector<CBaseParam*>& list) const;
  // Applies the collected parameters; on success clears their marks and
  // notifies the callbacks.
  HRESULT ApplyCollected(const std::vector<CBaseParam*>& params, VARIANT* reason,
                         HRESULT allocationFailure);

  std::vector<std::unique_ptr<CBaseParam>> params_;
  std::vector<IModuleCallback*> callbacks_;
  const CLSID* clsid_;
  bool dirty_ = false;
  int32_t configVersion_;
};

// A module bound to a settings record of type T.
template <class T>
class CModuleConfigImpl : public CModuleConfig {
public:
  using CModuleConfig::CModuleConfig;
  ~CModuleConfigImpl() override = default;
};

} // namespace ModuleConfig
