/*
 * Lets the user pick a registered DirectShow filter and hands back its class identifier. Each list
 * item carries the name with the 38-character braced CLSID at its end; drawing hides that tail and
 * TakeChoice parses it. The item text is thus the only link between a row and its filter, and
 * sorting cannot break it. Prepare fills the list before the showing, and closing the window
 * stores the choice.
 */
#include "FilterChooser.h"

#include "DShowHlp.h"
#include "SysUtils.h"
#include "ToolRules.h"

#include <wrl/client.h>

using Microsoft::WRL::ComPtr;
using namespace classlib;

namespace {
// Gives no value if the property is missing or not a string; an empty string still counts as a
// value.
std::optional<std::string> BagText(IPropertyBag* bag, const wchar_t* name) {
  VARIANT value;
  VariantInit(&value);
  std::optional<std::string> text;
  if (SUCCEEDED(bag->Read(name, &value, nullptr)) && value.vt == VT_BSTR && value.bstrVal) {
    const int size = WideCharToMultiByte(CP_ACP, 0, value.bstrVal, -1, nullptr, 0, nullptr, nullptr);
    // The reported size includes the closing zero, which std::string adds by itself: "AVI" gives
    // 4, so the string gets 3 characters and the second call's zero lands on the string's own
    // terminator.
    std::string s(size > 0 ? size - 1 : 0, '\0');
    if (size > 1) WideCharToMultiByte(CP_ACP, 0, value.bstrVal, -1, s.data(), size, nullptr, nullptr);
    text = std::move(s);
  }
  // Frees the string that Read allocated; it must come after the conversion.
  VariantClear(&value);
  return text;
}
} // namespace

// COM must be initialised on the calling thread. A filter whose property bag or CLSID cannot be
// read is skipped, and FilterItem may turn down others.
std::vector<std::string> ListLegacyFilterItems() {
  std::vector<std::string> items;
  ComPtr<ICreateDevEnum> devices;
  TDirectShowHelper::Check(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                            reinterpret_cast<void**>(devices.GetAddressOf())),
                           "CoCreateInstance(CLSID_SystemDeviceEnum)");
  ComPtr<IEnumMoniker> monikers;
  TDirectShowHelper::Check(devices->CreateClassEnumerator(CLSID_LegacyAmFilterCategory, &monikers, 0),
                           "CDENum.CreateClassEnumerator()");
  // For an empty category the call succeeds with S_FALSE and a null enumerator.
  if (!monikers) return items;
  ComPtr<IMoniker> moniker;
  while (monikers->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
    ComPtr<IPropertyBag> bag;
    if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(bag.GetAddressOf()))))
      continue;
    const std::optional<std::string> clsid = BagText(bag.Get(), L"CLSID");
    if (!clsid) continue;
    if (auto item = tools::FilterItem(BagText(bag.Get(), L"FriendlyName"), *clsid)) items.push_back(std::move(*item));
  }
  return items;
}

TfrFilter::TfrFilter() {
  SetCaption("Select Filter...");
  SetBorderIcons(biSystemMenu);
  SetPosition(poScreenCenter);
  SetClientSize(245, 253);
  frFilter = this;
  lbFilters.SetParent(this);
  lbFilters.SetStyle(lbOwnerDrawFixed);
  lbFilters.SetItemHeight(14);
  lbFilters.SetSorted(true);
  lbFilters.SetBounds(4, 4, 237, 212);
  lbFilters.SetAnchors(akLeft | akTop | akRight | akBottom);
  lbFilters.OnDrawItem = [this](TWinControl*, int index, const TRect& rect, TOwnerDrawState state) {
    const std::string& text = lbFilters[index];
    DrawListItem(lbFilters.Canvas(), std::string(), rect, state);
    lbFilters.Canvas().Brush.Style = bsClear;
    // Shows all but the last 38 characters, the length of a braced CLSID (36 and two braces): an
    // item of 50 shows its first 12. A shorter item shows nothing.
    lbFilters.Canvas().TextOut(rect.Left + 2, rect.Top + 1, text.substr(0, text.size() >= 38 ? text.size() - 38 : 0));
  };
  lbFilters.OnDblClick = [this](TObject*) { SetModalResult(mrOk); };
  btOK.SetParent(this);
  btOK.SetCaption("OK");
  btOK.SetBounds(84, 224, 75, 25);
  btOK.SetAnchors(akRight | akBottom);
  btOK.OnClick = [this](TObject*) { SetModalResult(mrOk); };
  btCancel.SetParent(this);
  btCancel.SetCaption("Cancel");
  btCancel.SetBounds(166, 224, 75, 25);
  btCancel.SetAnchors(akRight | akBottom);
  btCancel.OnClick = [this](TObject*) { Close(); };
  OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
    if (key == VK_RETURN) {
      key = 0;
      SetModalResult(mrOk);
    } else if (key == VK_ESCAPE) {
      key = 0;
      SetModalResult(mrCancel);
    }
  };
  SetKeyPreview(true);
  // Every close takes the choice, OK or not: the caller decides by the result.
  OnClose = [this](TObject*, TCloseAction&) { TakeChoice(); };
}

TfrFilter::~TfrFilter() {
  if (frFilter == this) frFilter = nullptr;
}

void TfrFilter::Prepare() {
  ListFilters();
  chosen_ = GUID{};
}

void TfrFilter::ListFilters() {
  lbFilters.Clear();
  // The whole enumeration runs before the first item is added, so if it fails the list stays empty
  // and the window still works.
  try {
    // A name in the system's code page, then the class id.
    for (const std::string& item : ListLegacyFilterItems()) lbFilters.Add(AnsiToUtf8(item));
  } catch (...) {
    Application.HandleException(this);
  }
}

void TfrFilter::TakeChoice() {
  // Cleared first, so that no selection, a short item or text that does not parse all leave zeros.
  chosen_ = GUID{};
  const int index = lbFilters.ItemIndex();
  if (index < 0) return;
  const std::string& text = lbFilters[index];
  if (text.size() < 38) return;
  // Counted from the end, because the name before it varies in length. Hex digits, dashes and
  // braces are ASCII, so widening byte by byte is enough.
  std::wstring wide(text.end() - 38, text.end());
  GUID guid;
  if (SUCCEEDED(CLSIDFromString(wide.data(), &guid))) chosen_ = guid;
}
