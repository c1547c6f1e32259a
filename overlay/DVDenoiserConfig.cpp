/*
 * Moves the filter's settings between plain records and the parameters of a module, which are
 * addressed by GUID and passed as VARIANTs. WriteSettings and Read work through IModuleConfig
 * alone, so a caller with just that interface can keep a record of its own. On the other side,
 * MCConfig declares the parameters and ties each to a field of the record it is given.
 * DVDenoiserConfigControl ties them to paramRecord_ and keeps filterRecord_ beside it; both start
 * from the same defaults, and its statistics setters write to both.
 */
#include "DVDenoiserConfig.h"

#include "Guids.h"

namespace DENOISER {

using ModuleConfig::CParamImpl;
using ModuleConfig::CParamStr;
using ModuleConfig::ScopedVariant;

namespace {

// The type of the field picks the overload: integers travel as VT_I4, doubles as VT_R8.
HRESULT WriteNumber(IModuleConfig* module, const GUID& id, int32_t number) {
  ScopedVariant value;
  value.vt = VT_I4;
  value.lVal = number;
  return module->SetValue(&id, &value);
}

HRESULT WriteNumber(IModuleConfig* module, const GUID& id, double number) {
  ScopedVariant value;
  value.vt = VT_R8;
  value.dblVal = number;
  return module->SetValue(&id, &value);
}

// The variant is given a copy of the text, so the record keeps its own string.
HRESULT WriteText(IModuleConfig* module, const GUID& id, const ModuleConfig::OleString& text) {
  ScopedVariant value;
  value.vt = VT_BSTR;
  value.bstrVal = text.Copy();
  return module->SetValue(&id, &value);
}

// Reads a parameter into an integer or double field. A value of another type is converted first,
// so a VT_I4 of 60 arrives in a double field as 60.0. If reading or converting fails, the field
// keeps its old value.
template <class T>
HRESULT ReadNumber(IModuleConfig* module, const GUID& id, T& number) {
  ScopedVariant value;
  HRESULT hr = module->GetValue(&id, &value);
  if (FAILED(hr))
    return hr;
  constexpr VARTYPE type = std::is_same_v<T, double> ? VT_R8 : VT_I4;
  if (value.vt != type && FAILED(hr = VariantChangeType(&value, &value, 0, type)))
    return hr;
  if constexpr (std::is_same_v<T, double>)
    number = value.dblVal;
  else
    number = value.lVal;
  return S_OK;
}

HRESULT ReadText(IModuleConfig* module, const GUID& id, ModuleConfig::OleString& text) {
  ScopedVariant value;
  HRESULT hr = module->GetValue(&id, &value);
  if (FAILED(hr))
    return hr;
  // Unlike numbers, text is not converted: anything but a BSTR is refused.
  if (value.vt != VT_BSTR)
    return DISP_E_TYPEMISMATCH;
  // The length comes from the BSTR itself, not from a search for a terminator. SysStringLen gives
  // 0 for a null BSTR, which stands for empty text.
  return text.Assign(value.bstrVal, SysStringLen(value.bstrVal)) ? S_OK : E_OUTOFMEMORY;
}

} // namespace

void frame_info_::CopyFrom(const frame_info_& other) {
  start = other.start;
  stop = other.stop;
  syncPoint = other.syncPoint;
  preroll = other.preroll;
  discontinuity = other.discontinuity;
}

// Fields are copied one by one, so a field added to the record has to be added here too, or copies
// will lack it.
void DVDenoiserConfig::CopyFrom(const DVDenoiserConfig& other) {
  if (&other == this)
    return;
  inputCode = other.inputCode;
  outputCode = other.outputCode;
  inputWidth = other.inputWidth;
  inputHeight = other.inputHeight;
  outputWidth = other.outputWidth;
  outputHeight = other.outputHeight;
  inputPitch = other.inputPitch;
  outputPitch = other.outputPitch;
  frameRate = other.frameRate;
  sample.CopyFrom(other.sample);
  framesCount = other.framesCount;
  frameCounter = other.frameCounter;
  speed = other.speed;
  interlaced = other.interlaced;
  text = other.text;
  picturePath = other.picturePath;
  interval = other.interval;
  transparency = other.transparency;
  position = other.position;
  fontSizeIndex = other.fontSizeIndex;
  savePending = other.savePending;
  keepProportions = other.keepProportions;
}

// Writes no more than WriteSettings does: the statistics and the input size are not sent to the
// module.
HRESULT DVDenoiserConfig::WriteAll(IModuleConfig* module) const { return WriteSettings(module); }

HRESULT DVDenoiserConfig::WriteSettings(IModuleConfig* module) const {
  if (!module)
    return E_INVALIDARG;
  HRESULT hr;
  // The chain stops at the first failure and returns its code. Values written before that point
  // stay in the module.
  if (FAILED(hr = WriteNumber(module, ParamPosition, position)) ||
      FAILED(hr = WriteNumber(module, ParamFontSize, fontSizeIndex)) ||
      FAILED(hr = WriteNumber(module, ParamSavePending, savePending)) ||
      FAILED(hr = WriteNumber(module, ParamKeepProportions, keepProportions)) ||
      FAILED(hr = WriteNumber(module, ParamInterval, interval)) ||
      FAILED(hr = WriteNumber(module, ParamTransparency, transparency)) ||
      FAILED(hr = WriteText(module, ParamText, text)) ||
      FAILED(hr = WriteText(module, ParamPicturePath, picturePath)))
    return hr;
  return S_OK;
}

HRESULT DVDenoiserConfig::ReadAll(IModuleConfig* module) { return Read(module, true); }

HRESULT DVDenoiserConfig::ReadSettings(IModuleConfig* module) { return Read(module, false); }

// Stops at the first failure, like WriteSettings, so a failed read can leave the record with some
// new and some old values. The input size is always read, although it is never written back.
HRESULT DVDenoiserConfig::Read(IModuleConfig* module, bool withStatistics) {
  if (!module)
    return E_INVALIDARG;
  HRESULT hr;
  if (FAILED(hr = ReadNumber(module, ParamPosition, position)) ||
      FAILED(hr = ReadNumber(module, ParamFontSize, fontSizeIndex)) ||
      FAILED(hr = ReadNumber(module, ParamSavePending, savePending)) ||
      FAILED(hr = ReadNumber(module, ParamInputWidth, inputWidth)) ||
      FAILED(hr = ReadNumber(module, ParamInputHeight, inputHeight)) ||
      FAILED(hr = ReadNumber(module, ParamKeepProportions, keepProportions)) ||
      FAILED(hr = ReadNumber(module, ParamInterval, interval)) ||
      FAILED(hr = ReadNumber(module, ParamTransparency, transparency)))
    return hr;
  // ReadAll asks for the two statistics as well; ReadSettings leaves those fields of the record as
  // they are.
  if (withStatistics && (FAILED(hr = ReadNumber(module, ParamFramesCount, framesCount)) ||
                         FAILED(hr = ReadNumber(module, ParamSpeed, speed))))
    return hr;
  if (FAILED(hr = ReadText(module, ParamText, text)) ||
      FAILED(hr = ReadText(module, ParamPicturePath, picturePath)))
    return hr;
  return S_OK;
}

// Resets the statistics and the user's settings only. The formats, sizes and savePending keep
// their values. Some values differ from the declared defaults in DeclareParams: transparency is 75
// here and 5 there.
HRESULT DVDenoiserConfig::SetDefState() {
  framesCount = 0.0;
  speed = 0.0;
  position = PositionCentre;
  fontSizeIndex = 0;
  interval = 60.0;
  transparency = 75.0;
  keepProportions = 1;
  text.Assign(L"Lumaveil");
  picturePath.Assign(L"");
  return S_OK;
}

// Corrects values in place instead of refusing them, so it always returns S_OK. A transparency of
// 130 becomes 100 and one of -5 becomes 0; interval has a lower limit only, and any nonzero
// keepProportions becomes 1.
HRESULT DVDenoiserConfig::Validate() {
  if (transparency < 0)
    transparency = 0;
  if (transparency > 100)
    transparency = 100;
  if (interval < 0)
    interval = 0;
  if (keepProportions != 0)
    keepProportions = 1;
  return S_OK;
}

MCConfig::MCConfig(DVDenoiserConfig* record) : CModuleConfigImpl(&CLSID_DVDenoiser, 1) {
  DeclareParams(record);
}

// Each parameter gets the address of a field in the record, so the record has to live as long as
// the parameters do. The C++ type of the field must match the Number, Integer or string class used
// for it.
void MCConfig::DeclareParams(DVDenoiserConfig* record) {
  using Number = CParamImpl<double>;
  using Integer = CParamImpl<int>;
  DeclareParam(std::make_unique<Number>(this, &ParamFramesCount, "[INFO] Frames Count",
                                        &record->framesCount, 0.0));
  DeclareParam(std::make_unique<Number>(this, &ParamSpeed, "[INFO] Speed", &record->speed, 0.0));
  DeclareParam(std::make_unique<Integer>(this, &ParamKeepProportions, "[Noise] saveproportions",
                                         &record->keepProportions, 0));
  DeclareParam(std::make_unique<Integer>(this, &ParamInputHeight, "[Noise] inPutHeight",
                                         &record->inputHeight, 0));
  DeclareParam(std::make_unique<Integer>(this, &ParamInputWidth, "[Noise] inPutWidth",
                                         &record->inputWidth, 0));
  DeclareParam(std::make_unique<Integer>(this, &ParamSavePending, "[Noise] used instance",
                                         &record->savePending, 0, false, false));
  DeclareParam(std::make_unique<Integer>(this, &ParamPosition, "[Noise] position",
                                         &record->position, 0));
  DeclareParam(std::make_unique<Integer>(this, &ParamFontSize, "[Noise] font size",
                                         &record->fontSizeIndex, 0));
  DeclareParam(std::make_unique<Number>(this, &ParamInterval, "[Noise] densiti",
                                        &record->interval, 60.0));
  DeclareParam(std::make_unique<Number>(this, &ParamTransparency, "[Noise] densiti",
                                        &record->transparency, 5.0));
  // Tied to the text field, whatever the name string suggests; WriteSettings and Read reach it by
  // the GUID.
  DeclareParam(std::make_unique<CParamStr>(this, &ParamText, "[INFO] Current Device",
                                           &record->text, L"Lumaveil"));
  DeclareParam(std::make_unique<CParamStr>(this, &ParamPicturePath, "[INFO] image file",
                                           &record->picturePath, L""));
}

DVDenoiserConfigControl::DVDenoiserConfigControl() : MCConfig(&paramRecord_) {
  // A new filter starts from the record defaults, not from what the
  // parameter declarations wrote into the parameter record.
  DVDenoiserConfig defaults;
  // Both records get the same values, so the filter's own state and the parameters agree from the
  // start.
  filterRecord_.CopyFrom(defaults);
  paramRecord_.CopyFrom(defaults);
}

DVDenoiserConfigControl::~DVDenoiserConfigControl() = default;

// The count goes into both records: filterRecord_ holds the filter's own state, while paramRecord_
// is what a read of ParamFramesCount is tied to.
void DVDenoiserConfigControl::SetFramesCount(double count) {
  filterRecord_.framesCount = count;
  paramRecord_.framesCount = count;
}

// Written to both records for the same reason as the frame count; ParamSpeed is tied to the second
// one.
void DVDenoiserConfigControl::SetSpeed(double speed) {
  filterRecord_.speed = speed;
  paramRecord_.speed = speed;
}

} // namespace DENOISER
