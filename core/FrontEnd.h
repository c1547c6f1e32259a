// The user interface as the core reaches it: the main window and the
// configuration dialog. Each is set by its window while it exists and is nil
// otherwise. Windows only.
#pragma once

#include <windows.h>

#include <string>

class IMainWindow {
public:
  virtual HWND Handle() const = 0;
  virtual int VolumePosition() const = 0; // the volume bar, 0 ... 100
  // The volume bar's SetPosition: clamps to 0 ... 100 and applies the volume.
  virtual void SetVolumePosition(int value) = 0;
  virtual std::string CaptionText() const = 0; // the title in the caption bar
  virtual bool StayOnTopActive() const = 0;    // the stay-on-top button is usable

protected:
  ~IMainWindow() = default;
};

class IConfigDialog {
public:
  // Whether the dialog keeps itself above all other windows.
  virtual bool KeepsOnTop() const = 0;
  // true: the dialog leaves the topmost band and puts window into it; false:
  // the dialog takes the band back on its next tick.
  virtual void LendTopmost(HWND window, bool lend) = 0;

protected:
  ~IConfigDialog() = default;
};

extern IMainWindow* frMain;
extern IConfigDialog* frConfig; // nil while the dialog is closed
