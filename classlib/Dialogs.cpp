/*
 * Fills the Windows common-dialog structures from the dialog objects' fields, shows the dialog and
 * copies the answer back into the same fields after OK. TOpenDialog and TSaveDialog share Run,
 * which picks the system call by its save flag and leaves taking a multiple selection apart to
 * SplitFileList. Cancelling or failure leaves FileName, Color and Font as they were. A TModalScope
 * is alive around the common-dialog calls.
 */
#include "Dialogs.h"

#include "FileDialogText.h"
#include "Forms.h"
#include "Utf8.h"

namespace classlib {

namespace {
// Room for many selected names.
constexpr std::size_t FileBufferSize = 64 * 1024;

// Paths are in the system's ANSI code page.
std::wstring PathToWide(std::string_view path) {
  const std::u16string wide = AnsiToWide(path);
  return {wide.begin(), wide.end()};
}

std::string WideToPath(std::wstring_view wide) { return WideToAnsi(std::u16string(wide.begin(), wide.end())); }
} // namespace

bool TOpenDialog::Execute(HWND owner) { return Run(owner, false); }

bool TSaveDialog::Execute(HWND owner) { return Run(owner, true); }

bool TOpenDialog::Run(HWND owner, bool save) {
  TForm* mainForm = Application.MainForm();
  if (!owner && mainForm && mainForm->HandleAllocated()) owner = mainForm->Handle();
  // Title and filter are screen texts; names and folders are paths.
  const std::wstring filter = Utf8ToWide(MakeFilterList(Filter));
  const std::wstring title = Utf8ToWide(Title);
  const std::wstring initialDir = PathToWide(InitialDir);
  const std::wstring defaultExt = PathToWide(DefaultExt);
  std::vector<wchar_t> buffer(FileBufferSize, L'\0');
  // Stops two characters short of the buffer's end, so a name of any length keeps its terminating
  // zero; a longer one is cut.
  PathToWide(FileName).copy(buffer.data(), buffer.size() - 2);

  // The structure holds bare pointers into the strings and the buffer above, so these must live
  // until the dialog returns.
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
  ofn.nFilterIndex = static_cast<DWORD>(FilterIndex);
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  ofn.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
  ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
  ofn.lpstrDefExt = defaultExt.empty() ? nullptr : defaultExt.c_str();
  ofn.Flags = Options | OFN_EXPLORER;

  // Cleared before the dialog opens, so Files() is empty after a cancel while FileName keeps its
  // old value.
  files_.clear();
  BOOL ok = FALSE;
  {
    const TApplication::TModalScope modal;
    ok = save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
  }
  if (!ok || !buffer[0]) return false;
  const std::wstring_view names(buffer.data(), buffer.size());
  // With several files a zero stands before the first name. A single choice is a full path with a
  // backslash there, even when multiple selection is on.
  if ((Options & ofAllowMultiSelect) && ofn.nFileOffset > 0 && names[ofn.nFileOffset - 1] == L'\0') {
    // A folder and names, up to the empty name that ends the list.
    const std::size_t end = names.find(std::wstring_view(L"\0\0", 2));
    const std::string list = WideToPath(end == std::wstring_view::npos ? names : names.substr(0, end + 2));
    // The offset is found again in the converted text, since a wide character may become more than
    // one ANSI byte. With the folder C:\a the first zero is at 4 and the names start at 5.
    files_ = SplitFileList(list, list.find('\0') + 1);
  } else {
    files_.push_back(WideToPath(buffer.data()));
  }
  if (files_.empty()) return false;
  FileName = files_.front();
  FilterIndex = static_cast<int>(ofn.nFilterIndex);
  return true;
}

void ShowMessage(const std::string& text) { Application.MessageBox(text, Application.Title(), MB_OK); }

namespace {
// Unlike Run, this prefers the thread's active window to the main form, so a dialog opened from a
// second form stays above that form.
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
  // The dialog writes its custom colours straight into the member array, which carries them over
  // to the next Execute.
  cc.lpCustColors = CustomColors;
  cc.Flags = CC_RGBINIT | CC_FULLOPEN;
  const TApplication::TModalScope modal;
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
  // Copies at most 31 characters; the zero-filled structure supplies the terminator.
  Font.Name.copy(lf.lfFaceName, sizeof lf.lfFaceName - 1);
  CHOOSEFONTA cf{};
  cf.lStructSize = sizeof cf;
  cf.hwndOwner = DialogOwner(owner);
  cf.lpLogFont = &lf;
  cf.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT;
  cf.rgbColors = ColorToRGB(Font.Color);
  const TApplication::TModalScope modal;
  if (!ChooseFontA(&cf)) return false;
  Font.Name = lf.lfFaceName;
  Font.Height = lf.lfHeight;
  // Weights from 700 up count as bold, so a semi-bold choice of 600 comes back without fsBold.
  Font.Style = static_cast<TFontStyles>((lf.lfWeight >= FW_BOLD ? fsBold : 0) | (lf.lfItalic ? fsItalic : 0) |
                                        (lf.lfUnderline ? fsUnderline : 0) | (lf.lfStrikeOut ? fsStrikeOut : 0));
  Font.Charset = lf.lfCharSet;
  Font.Color = static_cast<TColor>(cf.rgbColors);
  return true;
}

} // namespace classlib
