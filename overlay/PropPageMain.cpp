/*
 * Runs a property page that edits a filter's overlay settings through IModuleConfig. Two records
 * carry the state: asRead_ holds the settings last read from the filter, and edited_ follows the
 * controls. A control's WM_COMMAND updates its field in edited_ and marks the page dirty if the
 * field differs from asRead_. Applying writes edited_ to the filter, commits, reads the settings
 * back and makes them the new asRead_. OnConnect has to obtain the interface before the page is
 * activated.
 */
#include "PropPageMain.h"

#include "FrameText.h"
#include "resource.h"

#include <commdlg.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

namespace DENOISER {

namespace {

// An item's index is the number kept in the position setting, so the order must not change: index
// 2 is the upper left corner.
const wchar_t* const PositionItems[] = {
    L"Строго по центру",   L"Случайно по всему кадру", L"Верхний левый угол",
    L"Верхний правый угол", L"Нижний левый угол",       L"Нижний правый угол",
};

// The list is emptied first because UpdateControls runs repeatedly and would otherwise add the
// items again. A selected index outside the list leaves nothing selected.
void FillList(HWND dialog, int control, const wchar_t* const* items, size_t count, int selected) {
  SendDlgItemMessageW(dialog, control, CB_RESETCONTENT, 0, 0);
  for (size_t i = 0; i < count; ++i)
    SendDlgItemMessageW(dialog, control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(items[i]));
  SendDlgItemMessageW(dialog, control, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

} // namespace

// On failure the result is E_OUTOFMEMORY and the return value null; on success the result is left
// as the caller set it.
dshowbase::CUnknown* PropPageMain::CreateInstance(IUnknown* outer, HRESULT* result) {
  auto* page = new (std::nothrow) PropPageMain(outer);
  if (!page)
    *result = E_OUTOFMEMORY;
  return page;
}

PropPageMain::PropPageMain(IUnknown* outer)
    : CBasePropertyPage(outer, IDD_PROPPAGE_MAIN, IDS_TITLE_MAIN) {}

PropPageMain::~PropPageMain() = default;

HRESULT PropPageMain::OnConnect(IUnknown* object) {
  // GetAddressOf hands out the pointer without releasing what it holds, so an earlier interface
  // has to be released first.
  config_.Reset();
  HRESULT hr = object->QueryInterface(IID_IModuleConfig, reinterpret_cast<void**>(config_.GetAddressOf()));
  if (FAILED(hr))
    return hr;
  if (FAILED(hr = asRead_.ReadAll(config_.Get())))
    return hr;
  edited_.CopyFrom(asRead_);
  return S_OK;
}

HRESULT PropPageMain::OnDisconnect() {
  config_.Reset();
  return S_OK;
}

// The settings may have changed since OnConnect, so both records are read afresh before the
// controls are filled.
HRESULT PropPageMain::OnActivate() {
  HRESULT hr;
  if (FAILED(hr = asRead_.ReadAll(config_.Get())) || FAILED(hr = edited_.ReadAll(config_.Get())))
    return hr;
  UpdateControls();
  return S_OK;
}

HRESULT PropPageMain::OnApplyChanges() {
  if (!config_)
    return S_OK;
  // The filter saves its settings at every apply.
  edited_.savePending = 1;
  edited_.WriteSettings(config_.Get());
  ModuleConfig::ScopedVariant reason;
  config_->CommitChanges(&reason);
  // Reading back shows what the filter holds after the commit, which may differ from what was
  // written. This becomes the new basis for comparison, so the next edit is judged against it.
  edited_.ReadAll(config_.Get());
  asRead_.CopyFrom(edited_);
  UpdateControls();
  return S_OK;
}

void PropPageMain::UpdateControls() {
  HWND dialog = window_;
  CheckDlgButton(dialog, IDC_KEEP_PROPORTIONS, edited_.keepProportions ? BST_CHECKED : BST_UNCHECKED);
  // Copies: setting an edit's text reports a change that rewrites the
  // edited record from the control.
  ModuleConfig::OleString text = edited_.text, picture = edited_.picturePath;
  SetDlgItemTextW(dialog, IDC_TEXT, text.Get() ? text.Get() : L"");
  SetDlgItemTextW(dialog, IDC_PICTURE, picture.Get() ? picture.Get() : L"");
  // Copied for the same reason as the texts: filling an edit box leads back into OnCommand, which
  // stores the displayed number in the record.
  const double interval = edited_.interval, transparency = edited_.transparency;
  char number[64];
  std::snprintf(number, sizeof(number), "%.1f", static_cast<double>(static_cast<float>(interval)));
  SetDlgItemTextA(dialog, IDC_INTERVAL, number);
  // The fraction is dropped, not rounded: 49.9 is shown as 49.
  std::snprintf(number, sizeof(number), "%i", static_cast<int>(transparency));
  SetDlgItemTextA(dialog, IDC_TRANSPARENCY, number);

  FillList(dialog, IDC_POSITION, PositionItems, std::size(PositionItems), edited_.position);
  // Item 0 is automatic sizing; items 1..20 are the renderer's fixed sizes.
  constexpr size_t FixedSizes = 20;
  std::wstring sizes[FixedSizes + 1] = {L"Автоматически"};
  const wchar_t* sizeItems[FixedSizes + 1] = {sizes[0].c_str()};
  for (size_t i = 1; i <= FixedSizes; ++i) {
    // The text must be in place before its pointer is taken, as assigning to a string can change
    // its buffer. Both arrays live until FillList returns.
    sizes[i] = std::to_wstring(FrameText::FixedFontSize(static_cast<int32_t>(i)));
    sizeItems[i] = sizes[i].c_str();
  }
  FillList(dialog, IDC_FONT_SIZE, sizeItems, std::size(sizeItems), edited_.fontSizeIndex);
}

// The notification code isn't looked at, so a mere change of focus reaches OnCommand too. This
// does no harm to the dirty state, as the field cases there compare values before setting it.
INT_PTR PropPageMain::OnReceiveMessage(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND)
    OnCommand(LOWORD(wParam));
  return 0;
}

void PropPageMain::OnCommand(int control) {
  HWND dialog = window_;
  // The page is marked dirty here but never unmarked: typing the old value again doesn't undo it.
  auto changed = [this](bool differs) {
    if (differs)
      SetDirty();
  };
  auto readText = [dialog](int id, ModuleConfig::OleString& target) {
    wchar_t buffer[256] = L"";
    GetDlgItemTextW(dialog, id, buffer, 256);
    target.Assign(buffer);
  };
  auto readNumber = [dialog](int id) {
    char buffer[256] = "";
    GetDlgItemTextA(dialog, id, buffer, 256);
    // Text that doesn't start with a number, or an empty box, gives 0.
    return std::atof(buffer);
  };
  auto selection = [dialog](int id) {
    // Without a selection the result is CB_ERR, which is -1.
    return static_cast<int32_t>(SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0));
  };

  switch (control) {
  // The defaults go to the filter at once but are not committed until the page is applied. The
  // page is marked dirty without a comparison.
  case IDC_DEFAULTS:
    edited_.SetDefState();
    edited_.WriteAll(config_.Get());
    UpdateControls();
    SetDirty();
    break;
  case IDC_POSITION:
    edited_.position = selection(IDC_POSITION);
    changed(edited_.position != asRead_.position);
    break;
  case IDC_TEXT:
    readText(IDC_TEXT, edited_.text);
    changed(edited_.text.Narrow(CP_THREAD_ACP) != asRead_.text.Narrow(CP_THREAD_ACP));
    break;
  case IDC_INTERVAL:
    edited_.interval = readNumber(IDC_INTERVAL);
    changed(edited_.interval != asRead_.interval);
    break;
  case IDC_TRANSPARENCY:
    edited_.transparency = readNumber(IDC_TRANSPARENCY);
    changed(edited_.transparency != asRead_.transparency);
    break;
  case IDC_FONT_SIZE:
    edited_.fontSizeIndex = selection(IDC_FONT_SIZE);
    changed(edited_.fontSizeIndex != asRead_.fontSizeIndex);
    break;
  case IDC_PICTURE:
    readText(IDC_PICTURE, edited_.picturePath);
    changed(edited_.picturePath.Narrow(CP_THREAD_ACP) !=
            asRead_.picturePath.Narrow(CP_THREAD_ACP));
    break;
  case IDC_KEEP_PROPORTIONS:
    edited_.keepProportions = IsDlgButtonChecked(dialog, IDC_KEEP_PROPORTIONS) == BST_CHECKED;
    changed(edited_.keepProportions != asRead_.keepProportions);
    break;
  case IDC_BROWSE_TEXT:
    // A filter is a list of null-separated pairs ended by an extra null, which the literal's own
    // terminator supplies.
    Browse(IDC_TEXT, "TEXT Files (*.txt)\0*.txt\0All Files (*.*)\0*.*\0", "txt");
    break;
  case IDC_BROWSE_PICTURE:
    Browse(IDC_PICTURE,
           "JPEG Files (*.jpg)\0*.jpg\0PNG Files (*.png)\0*.png\0GIF Files (*.gif)\0*.gif\0"
           "All Files (*.*)\0*.*\0",
           "jpg");
    break;
  default:
    break;
  }
}

// Puts the chosen path into the edit box only. The box then reports a change, and OnCommand copies
// the text into edited_, so no record is touched here. Cancelling leaves the box as it was.
void PropPageMain::Browse(int edit, const char* filter, const char* defaultExtension) {
  char file[MAX_PATH] = "";
  OPENFILENAMEA dialog{};
  dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
  dialog.hwndOwner = window_;
  dialog.lpstrFilter = filter;
  dialog.lpstrFile = file;
  dialog.nMaxFile = MAX_PATH;
  dialog.lpstrDefExt = defaultExtension;
  dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY;
  if (GetOpenFileNameA(&dialog))
    SetDlgItemTextA(window_, edit, file);
}

} // namespace DENOISER
