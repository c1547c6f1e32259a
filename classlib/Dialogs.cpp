#include "Dialogs.h"

#include "FileDialogText.h"
#include "Forms.h"

namespace classlib {

namespace {
// Room for many selected names.
constexpr std::size_t FileBufferSize = 64 * 1024;
} // namespace

bool TOpenDialog::Execute(HWND owner) { return Run(owner, false); }

bool TSaveDialog::Execute(HWND owner) { return Run(owner, true); }

bool TOpenDialog::Run(HWND owner, bool save) {
  TForm* mainForm = Application.MainForm();
  if (!owner && mainForm && mainForm->HandleAllocated()) owner = mainForm->Handle();
  const std::string filter = MakeFilterList(Filter);
  std::vector<char> buffer(FileBufferSize, '\0');
  FileName.copy(buffer.data(), buffer.size() - 2);

  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
  ofn.nFilterIndex = static_cast<DWORD>(FilterIndex);
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  ofn.lpstrInitialDir = InitialDir.empty() ? nullptr : InitialDir.c_str();
  ofn.lpstrTitle = Title.empty() ? nullptr : Title.c_str();
  ofn.lpstrDefExt = DefaultExt.empty() ? nullptr : DefaultExt.c_str();
  ofn.Flags = Options | OFN_EXPLORER;

  files_.clear();
  const BOOL ok = save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
  if (!ok || !buffer[0]) return false;
  if (Options & ofAllowMultiSelect)
    files_ = SplitFileList({buffer.data(), buffer.size()}, ofn.nFileOffset);
  else
    files_.emplace_back(buffer.data());
  FileName = files_.front();
  FilterIndex = static_cast<int>(ofn.nFilterIndex);
  return true;
}

void ShowMessage(const std::string& text) { Application.MessageBox(text, Application.Title(), MB_OK); }

namespace {
HWND DialogOwner(HWND owner) {
  if (owner) return owner;
  if (HWND active = GetActiveWindow()) return active;
  TForm* mainForm = Application.MainForm();
  return mainForm && mainForm->HandleAllocated() ? mainForm->Handle() : nullptr;
}
} // namespace

bool TColorDialog::Execute(HWND owner) {
  CHOOSECOLORA cc{};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = DialogOwner(owner);
  cc.rgbResult = ColorToRGB(Color);
  cc.lpCustColors = CustomColors;
  cc.Flags = CC_RGBINIT | CC_FULLOPEN;
  if (!ChooseColorA(&cc)) return false;
  Color = static_cast<TColor>(cc.rgbResult);
  return true;
}

bool TFontDialog::Execute(HWND owner) {
  LOGFONTA lf{};
  lf.lfHeight = Font.Height;
  lf.lfWeight = Font.Style & fsBold ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = Font.Style & fsItalic ? 1 : 0;
  lf.lfUnderline = Font.Style & fsUnderline ? 1 : 0;
  lf.lfStrikeOut = Font.Style & fsStrikeOut ? 1 : 0;
  lf.lfCharSet = Font.Charset;
  Font.Name.copy(lf.lfFaceName, sizeof lf.lfFaceName - 1);
  CHOOSEFONTA cf{};
  cf.lStructSize = sizeof cf;
  cf.hwndOwner = DialogOwner(owner);
  cf.lpLogFont = &lf;
  cf.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT;
  cf.rgbColors = ColorToRGB(Font.Color);
  if (!ChooseFontA(&cf)) return false;
  Font.Name = lf.lfFaceName;
  Font.Height = lf.lfHeight;
  Font.Style = static_cast<TFontStyles>((lf.lfWeight >= FW_BOLD ? fsBold : 0) | (lf.lfItalic ? fsItalic : 0) |
                                        (lf.lfUnderline ? fsUnderline : 0) | (lf.lfStrikeOut ? fsStrikeOut : 0));
  Font.Charset = lf.lfCharSet;
  Font.Color = static_cast<TColor>(cf.rgbColors);
  return true;
}

} // namespace classlib
