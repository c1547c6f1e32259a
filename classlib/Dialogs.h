// The system's open, save, colour and font dialogs, and message boxes.
#pragma once

#include "Classes.h"
#include "Graphics.h"

#include <windows.h>

#include <commdlg.h>

#include <string>
#include <vector>

namespace classlib {

using TOpenOptions = DWORD;
constexpr TOpenOptions ofReadOnly = OFN_READONLY;
constexpr TOpenOptions ofOverwritePrompt = OFN_OVERWRITEPROMPT;
constexpr TOpenOptions ofHideReadOnly = OFN_HIDEREADONLY;
constexpr TOpenOptions ofNoChangeDir = OFN_NOCHANGEDIR;
constexpr TOpenOptions ofAllowMultiSelect = OFN_ALLOWMULTISELECT;
constexpr TOpenOptions ofPathMustExist = OFN_PATHMUSTEXIST;
constexpr TOpenOptions ofFileMustExist = OFN_FILEMUSTEXIST;
constexpr TOpenOptions ofEnableSizing = OFN_ENABLESIZING;

// The open-file dialog. Filter pairs descriptions and masks with "|"
// ("Video|*.avi;*.mkv|Any file|*.*"); FilterIndex counts from 1. Title and
// Filter are screen texts (UTF-8); names and folders are paths in the
// system's ANSI code page.
class TOpenDialog : public TComponent {
public:
  std::string Title;
  std::string Filter;
  int FilterIndex = 1;
  std::string InitialDir;
  // Without a dot; added to a typed name that has no extension.
  std::string DefaultExt;
  // The name shown at the start; the (first) chosen name afterwards.
  std::string FileName;
  TOpenOptions Options = ofHideReadOnly | ofEnableSizing;

  // The chosen names, full paths, after a successful Execute.
  const std::vector<std::string>& Files() const { return files_; }
  // Shows the dialog over the owner window (the main form when null); false
  // when the user cancelled or the dialog failed.
  virtual bool Execute(HWND owner = nullptr);

protected:
  bool Run(HWND owner, bool save);

private:
  std::vector<std::string> files_;
};

class TSaveDialog : public TOpenDialog {
public:
  bool Execute(HWND owner = nullptr) override;
};

// The colour dialog, starting at Color; Color is the chosen one after OK.
class TColorDialog : public TComponent {
public:
  TColor Color = clBlack;
  // The sixteen custom colours the dialog offers and keeps.
  COLORREF CustomColors[16] = {};
  bool Execute(HWND owner = nullptr);
};

// The font dialog, starting at Font (name, size, style, colour, character
// set); Font is the chosen one after OK.
class TFontDialog : public TComponent {
public:
  TFont Font;
  bool Execute(HWND owner = nullptr);
};

// A message box over the main form with the application's title.
void ShowMessage(const std::string& text);

} // namespace classlib
