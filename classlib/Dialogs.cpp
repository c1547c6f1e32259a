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

} // namespace classlib
