/*
 * Implements the parameter objects and the module base that owns them. A client's write through
 * the module lands in a parameter's pending value and marks it changed. Committing, restoring
 * defaults and declining each gather a list of parameters and hand it to ApplyCollected, which
 * calls the derived module's ApplyParamChanges, then clears the marks and notifies the callbacks.
 * A write made directly on a parameter with commit set skips that list and calls ApplyParamChanges
 * for its own identifier, without notifying callbacks.
 */
#include "ModuleConfig.h"

#include <algorithm>
#include <new>

// {86C3EB0A-70AC-403B-8A16-F4C56BC44430}
const IID IID_IModuleConfig = {0x86C3EB0A, 0x70AC, 0x403B,
                               {0x8A, 0x16, 0xF4, 0xC5, 0x6B, 0xC4, 0x44, 0x30}};
// {303E4CA5-988D-41C5-8997-634151EE748D}
const IID IID_IParamConfig = {0x303E4CA5, 0x988D, 0x41C5,
                              {0x89, 0x97, 0x63, 0x41, 0x51, 0xEE, 0x74, 0x8D}};

namespace ModuleConfig {

namespace {

// Left undefined for other types, so a number parameter of an unsupported type cannot be built.
template <class T>
constexpr VARTYPE VariantTypeOf();
template <>
constexpr VARTYPE VariantTypeOf<double>() {
  return VT_R8;
}
template <>
constexpr VARTYPE VariantTypeOf<int>() {
  return VT_I4;
}

// Both overloads overwrite the target without clearing it, so it must not own a string or an
// interface at that point.
void StoreNumber(VARIANT* target, double value) {
  target->vt = VT_R8;
  target->dblVal = value;
}
void StoreNumber(VARIANT* target, int value) {
  target->vt = VT_I4;
  target->lVal = value;
}
// Reads the field without converting, so the variant must already hold the type of T; SetValue
// sees to that first.
template <class T>
T NumberOf(const VARIANT& value) {
  if constexpr (VariantTypeOf<T>() == VT_R8)
    return value.dblVal;
  else
    return value.lVal;
}

} // namespace

std::string WideToNarrow(const wchar_t* text, size_t length, UINT codePage) {
  if (!text || length == 0)
    return {};
  // The first call only measures. The length is passed explicitly, so no terminating null is
  // counted or written into the result.
  int size = WideCharToMultiByte(codePage, 0, text, static_cast<int>(length), nullptr, 0, nullptr,
                                 nullptr);
  std::string result(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(codePage, 0, text, static_cast<int>(length), result.data(), size, nullptr,
                      nullptr);
  return result;
}

// Empty input still gives an allocated, empty BSTR, so a null result means that memory ran out.
// The caller frees the string.
BSTR NarrowToBstr(const char* text, size_t length, UINT codePage) {
  int size = length ? MultiByteToWideChar(codePage, 0, text, static_cast<int>(length), nullptr, 0) : 0;
  BSTR result = SysAllocStringLen(nullptr, static_cast<UINT>(size));
  if (result && size > 0)
    MultiByteToWideChar(codePage, 0, text, static_cast<int>(length), result, size);
  return result;
}

// OleString

OleString::OleString(const wchar_t* text) { Assign(text); }

OleString::OleString(const OleString& other) { Assign(other.text_, other.Length()); }

OleString& OleString::operator=(const OleString& other) {
  if (this != &other)
    Assign(other.text_, other.Length());
  return *this;
}

OleString::~OleString() { SysFreeString(text_); }

bool OleString::Assign(const wchar_t* text, UINT length) {
  // Copying before freeing keeps the old text on failure and lets text point into the string being
  // replaced. Null text is no failure: it drops the string and leaves null.
  BSTR copy = text ? SysAllocStringLen(text, length) : nullptr;
  if (text && !copy)
    return false;
  SysFreeString(text_);
  text_ = copy;
  return true;
}

bool OleString::Assign(const wchar_t* text) {
  return Assign(text, text ? static_cast<UINT>(wcslen(text)) : 0);
}

BSTR OleString::Copy() const { return text_ ? SysAllocStringLen(text_, Length()) : nullptr; }

// CBaseParam

CBaseParam::CBaseParam(CModuleConfig* owner, const GUID* id, std::string name, bool readOnly,
                       bool visible)
    : CUnknown(nullptr), owner_(owner), id_(id), readOnly_(readOnly), name_(std::move(name)),
      visible_(visible) {}

HRESULT STDMETHODCALLTYPE CBaseParam::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (!object)
    return E_POINTER;
  if (iid == IID_IParamConfig)
    return dshowbase::GetInterface(static_cast<IParamConfig*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(iid, object);
}

// The count never lands on the parameter itself, so a client's Release cannot delete it; the
// owning pointer in the module's list does.
ULONG STDMETHODCALLTYPE CBaseParam::NonDelegatingAddRef() { return owner_->AddRef(); }
ULONG STDMETHODCALLTYPE CBaseParam::NonDelegatingRelease() { return owner_->Release(); }

HRESULT STDMETHODCALLTYPE CBaseParam::SetVisible(BOOL visible) {
  visible_ = visible != FALSE;
  // Marks the parameter even if the flag keeps its value, so the next commit includes it.
  // RestoreVisible sets the flag without this effect.
  changed_ = true;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseParam::GetVisible(BOOL* visible) {
  if (!visible)
    return E_POINTER;
  *visible = visible_ ? 1 : 0;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseParam::GetParamID(GUID* id) {
  if (!id)
    return E_POINTER;
  *id = *id_;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseParam::GetName(BSTR* name) {
  if (!name)
    return E_POINTER;
  *name = NarrowToBstr(name_.data(), name_.size(), CP_ACP);
  return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT STDMETHODCALLTYPE CBaseParam::GetReadOnly(BOOL* readOnly) {
  if (!readOnly)
    return E_POINTER;
  *readOnly = readOnly_ ? 1 : 0;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseParam::GetValidRange(VARIANT*, VARIANT*, VARIANT*) {
  return E_NOTIMPL;
}

// No parameter carries a list of valid values.
HRESULT STDMETHODCALLTYPE CBaseParam::ValueToMeaning(const VARIANT*, BSTR*) { return E_UNEXPECTED; }
HRESULT STDMETHODCALLTYPE CBaseParam::MeaningToValue(BSTR, VARIANT*) { return E_UNEXPECTED; }

// CParamImpl

template <class T>
CParamImpl<T>::CParamImpl(CModuleConfig* owner, const GUID* id, std::string name, T* bound,
                          T defaultValue, bool readOnly, bool visible)
    : CBaseParam(owner, id, std::move(name), readOnly, visible), bound_(bound),
      pending_(defaultValue), default_(defaultValue) {
  *bound_ = defaultValue;
}

template <class T>
HRESULT STDMETHODCALLTYPE CParamImpl<T>::SetValue(VARIANT* value, BOOL commit) {
  if (!value)
    return E_POINTER;
  if (readOnly_)
    return E_ACCESSDENIED;
  HRESULT result = S_OK;
  if (value->vt != VariantTypeOf<T>()) {
    // Converts inside the caller's variant, which therefore changes type: a double 2.6 sent to an
    // int parameter comes back as VT_I4 holding 3. S_FALSE reports that a conversion took place.
    HRESULT hr = VariantChangeType(value, value, 0, VariantTypeOf<T>());
    if (FAILED(hr))
      return hr;
    result = S_FALSE;
  }
  T number = NumberOf<T>(*value);
  // Without commit the bound field stays untouched, and the mark makes the next CommitChanges pick
  // the parameter up.
  if (!commit) {
    pending_ = number;
    changed_ = true;
    return result;
  }
  *bound_ = number;
  // Both copies are set before the module is called, because ApplyParamChanges receives only the
  // identifier and has to find the new number in place.
  pending_ = number;
  if (SUCCEEDED(owner_->ApplyParamChanges(1, id_, nullptr)))
    changed_ = false;
  return result;
}

template <class T>
HRESULT STDMETHODCALLTYPE CParamImpl<T>::GetValue(VARIANT* value, BOOL committed) {
  if (!value)
    return E_POINTER;
  // A read-only parameter refuses SetValue, so its pending value never leaves the default; only
  // the bound field can show what the module put there.
  StoreNumber(value, committed || readOnly_ ? *bound_ : pending_);
  return S_OK;
}

template <class T>
HRESULT STDMETHODCALLTYPE CParamImpl<T>::GetFullInfo(VARIANT* value, BSTR* meaning, BSTR* name,
                                                     BOOL* readOnly, BOOL* visible) {
  if (value) {
    StoreNumber(value, *bound_);
    if (meaning)
      ValueToMeaning(value, meaning);
  }
  if (name)
    GetName(name);
  if (readOnly)
    GetReadOnly(readOnly);
  if (visible)
    GetVisible(visible);
  return E_NOTIMPL;
}

template <class T>
HRESULT STDMETHODCALLTYPE CParamImpl<T>::GetDefValue(VARIANT* value) {
  if (!value)
    return E_POINTER;
  StoreNumber(value, default_);
  return S_OK;
}

template <class T>
HRESULT STDMETHODCALLTYPE CParamImpl<T>::EnumValidValues(long* count, VARIANT*, BSTR*) {
  if (!count)
    return E_POINTER;
  *count = 0;
  return E_UNEXPECTED;
}

// The member definitions are in this source file, so only the types instantiated here can be
// linked from elsewhere. A further type also needs its own VariantTypeOf and StoreNumber.
template class CParamImpl<double>;
template class CParamImpl<int>;

// CParamStr

CParamStr::CParamStr(CModuleConfig* owner, const GUID* id, std::string name, OleString* bound,
                     const wchar_t* defaultValue, bool readOnly, bool visible)
    : CBaseParam(owner, id, std::move(name), readOnly, visible), bound_(bound),
      pending_(defaultValue), default_(defaultValue) {
  // The default must not be null, since pending_ and default_ are std::wstring objects built from
  // it.
  bound_->Assign(defaultValue);
}

HRESULT STDMETHODCALLTYPE CParamStr::SetValue(VARIANT* value, BOOL commit) {
  if (!value)
    return E_POINTER;
  if (readOnly_)
    return E_ACCESSDENIED;
  // Unlike the number parameters, text is not converted from other variant types.
  if (value->vt != VT_BSTR)
    return E_FAIL;
  // A null string is accepted and changes nothing. To empty the text, a client has to pass an
  // allocated BSTR of length 0.
  if (!value->bstrVal)
    return S_OK;
  if (!commit) {
    pending_.assign(value->bstrVal, SysStringLen(value->bstrVal));
    changed_ = true;
    // Here S_FALSE means stored but not committed. It still counts as success, which SetDefState
    // relies on when it tests the result.
    return S_FALSE;
  }
  // Assigned first, so that running out of memory leaves the committed text, the pending text and
  // the mark as they were.
  if (!bound_->Assign(value->bstrVal, SysStringLen(value->bstrVal)))
    return E_FAIL;
  pending_ = bound_->Str();
  HRESULT hr = owner_->ApplyParamChanges(1, id_, nullptr);
  if (SUCCEEDED(hr))
    changed_ = false;
  return hr;
}

HRESULT STDMETHODCALLTYPE CParamStr::GetValue(VARIANT* value, BOOL committed) {
  if (!value)
    return E_POINTER;
  value->vt = VT_BSTR;
  // Either branch makes a new string that the caller owns and has to clear, as ScopedVariant does
  // in DeclineChanges.
  value->bstrVal = committed || readOnly_
                       ? bound_->Copy()
                       : SysAllocStringLen(pending_.data(), static_cast<UINT>(pending_.size()));
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CParamStr::GetFullInfo(VARIANT*, BSTR*, BSTR*, BOOL*, BOOL*) {
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CParamStr::GetDefValue(VARIANT* value) {
  if (!value)
    return E_POINTER;
  value->vt = VT_BSTR;
  value->bstrVal = SysAllocStringLen(default_.data(), static_cast<UINT>(default_.size()));
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CParamStr::EnumValidValues(long*, VARIANT*, BSTR*) { return E_NOTIMPL; }

// CModuleConfig

CModuleConfig::CModuleConfig(const CLSID* clsid, int32_t version)
    : clsid_(clsid), configVersion_(version) {}

CModuleConfig::~CModuleConfig() = default;

// Compares identifiers by value in declaration order, so the first of two equal ones would win.
// The pointer stays owned by the module.
CBaseParam* CModuleConfig::FindParam(const GUID& id) const {
  for (const auto& param : params_)
    if (param->Id() == id)
      return param.get();
  return nullptr;
}

void CModuleConfig::NotifyCallbacks(long count, GUID* ids) {
  for (IModuleCallback* callback : callbacks_)
    callback->OnModuleNotify(count, ids);
}

HRESULT STDMETHODCALLTYPE CModuleConfig::GetClassID(CLSID* clsid) {
  if (!clsid)
    return E_POINTER;
  *clsid = *clsid_;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CModuleConfig::IsDirty() { return S_FALSE; }

HRESULT STDMETHODCALLTYPE CModuleConfig::SetValue(const GUID* id, VARIANT* value) {
  if (!id || !value)
    return E_POINTER;
  CBaseParam* param = FindParam(*id);
  if (!param)
    return E_UNEXPECTED;
  // Only the pending value is written; it takes effect with CommitChanges.
  return param->SetValue(value, FALSE);
}

HRESULT STDMETHODCALLTYPE CModuleConfig::GetValue(const GUID* id, VARIANT* value) {
  if (!id || !value)
    return E_POINTER;
  // The result is reset first, so an unknown identifier leaves an empty variant. Old contents are
  // overwritten, not released.
  value->vt = VT_EMPTY;
  value->llVal = 0;
  CBaseParam* param = FindParam(*id);
  if (!param)
    return E_INVALIDARG;
  // Asks for the committed value: after SetValue a client keeps reading the old one here until it
  // commits.
  return param->GetValue(value, TRUE);
}

HRESULT STDMETHODCALLTYPE CModuleConfig::GetParamConfig(const GUID* id, IParamConfig** result) {
  if (!result || !id)
    return E_POINTER;
  *result = nullptr;
  CBaseParam* param = FindParam(*id);
  if (!param)
    return E_INVALIDARG;
  // References on the returned interface are counted on the module, so holding it keeps the whole
  // module alive.
  return dshowbase::GetInterface(static_cast<IParamConfig*>(param),
                                 reinterpret_cast<void**>(result));
}

HRESULT STDMETHODCALLTYPE CModuleConfig::IsSupported(const GUID* id) {
  if (!id)
    return E_POINTER;
  return FindParam(*id) ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CModuleConfig::EnumParams(long* count, GUID* ids) {
  if (!count)
    return E_POINTER;
  long total = static_cast<long>(params_.size());
  // Supports a query in two calls. With 12 parameters and room for 5, count becomes 12, no
  // identifier is written and S_FALSE asks for a larger array.
  if (!ids || *count < total) {
    *count = total;
    return S_FALSE;
  }
  for (long i = 0; i < total; ++i)
    ids[i] = params_[i]->Id();
  *count = total;
  return S_OK;
}

bool CModuleConfig::Reserve(std::vector<CBaseParam*>& list) const {
  try {
    // Each parameter enters a working list at most once, so with this room the later push_back
    // calls cannot throw out of a COM method.
    list.reserve(params_.size());
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// The caller picks the code for failed allocation: CommitChanges reports E_OUTOFMEMORY, the other
// two E_FAIL. An empty list is still applied and announced, with a count of 0.
HRESULT CModuleConfig::ApplyCollected(const std::vector<CBaseParam*>& params, VARIANT* reason,
                                      HRESULT allocationFailure) {
  std::vector<GUID> ids;
  try {
    ids.reserve(params.size());
  } catch (const std::bad_alloc&) {
    return allocationFailure;
  }
  for (CBaseParam* param : params)
    ids.push_back(param->Id());
  long count = static_cast<long>(ids.size());
  HRESULT hr = ApplyParamChanges(count, ids.data(), reason);
  // On failure the marks stay and no callback is told, so the same changes can be committed again.
  if (FAILED(hr))
    return hr;
  // Cleared before the callbacks run, so one that commits again does not collect these changes a
  // second time.
  for (CBaseParam* param : params)
    param->ClearChanged();
  NotifyCallbacks(count, ids.data());
  return hr;
}

HRESULT STDMETHODCALLTYPE CModuleConfig::CommitChanges(VARIANT* reason) {
  std::vector<CBaseParam*> collected;
  if (!Reserve(collected))
    return E_OUTOFMEMORY;
  for (const auto& param : params_)
    if (param->IsChanged() || param->IsReadOnly())
      collected.push_back(param.get());
  HRESULT hr = ApplyCollected(collected, reason, E_OUTOFMEMORY);
  // Turns other success codes of the module into S_OK; SetDefState and DeclineChanges pass them
  // on.
  return SUCCEEDED(hr) ? S_OK : hr;
}

HRESULT STDMETHODCALLTYPE CModuleConfig::SetDefState() {
  std::vector<CBaseParam*> collected;
  if (!Reserve(collected))
    return E_FAIL;
  for (const auto& param : params_) {
    if (param->IsReadOnly())
      continue;
    ScopedVariant value;
    // Defaults take the pending route and are then applied at once, without a separate
    // CommitChanges. A parameter whose default cannot be read or stored is left out, and the rest
    // go on.
    if (SUCCEEDED(param->GetDefValue(&value)) && SUCCEEDED(param->SetValue(&value, FALSE)))
      collected.push_back(param.get());
  }
  return ApplyCollected(collected, nullptr, E_FAIL);
}

HRESULT STDMETHODCALLTYPE CModuleConfig::DeclineChanges() {
  std::vector<CBaseParam*> collected;
  if (!Reserve(collected))
    return E_FAIL;
  for (const auto& param : params_) {
    if (!param->IsChanged())
      continue;
    // A read-only parameter can be marked through SetVisible but has no pending value to restore,
    // so it is only collected.
    if (!param->IsReadOnly()) {
      ScopedVariant committed;
      if (SUCCEEDED(param->GetValue(&committed, TRUE)))
        param->SetValue(&committed, FALSE);
    }
    collected.push_back(param.get());
  }
  return ApplyCollected(collected, nullptr, E_FAIL);
}

HRESULT STDMETHODCALLTYPE CModuleConfig::RegisterForNotifies(IModuleCallback* callback) {
  // Stores the bare pointer without AddRef, so a callback must unregister before it goes away.
  // Registering twice brings two calls per commit.
  callbacks_.push_back(callback);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CModuleConfig::UnregisterFromNotifies(IModuleCallback* callback) {
  // Removes every entry of this callback at once, also after repeated registration; an unknown one
  // is ignored.
  std::erase(callbacks_, callback);
  return S_OK;
}

} // namespace ModuleConfig
