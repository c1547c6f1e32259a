// The base of every page of the configuration dialog: a borderless area
// that fills the dialog's page area, with the two request flags and the five
// hooks the dialog calls.
#pragma once

#include "ExtCtrls.h"
#include "StdCtrls.h"

#include <string>

class TConfigPageForm : public classlib::TPanel {
public:
  TConfigPageForm();
  ~TConfigPageForm() override = default;

  // Set by SavePrefs: the open file must be opened again, or the program
  // restarted, for a saved setting to take effect.
  bool NeedsReplay = false;
  bool NeedsRestart = false;

  virtual void LoadPrefs() {}
  virtual void Localize() {}
  virtual void SavePrefs() {}
  // Esc and Tab captured for the page by the main window's keyboard hook.
  virtual void EscapePressed() {}
  virtual void TabPressed() {}

  // Run by the dialog right after creation and right before freeing; pages
  // with handlers of their own call these first (create) or last (destroy).
  virtual void FormCreate();
  virtual void FormDestroy() {}

protected:
  // " " + text + " ": the caption of a group box, radio group or tab sheet.
  static std::string Padded(const std::string& text) { return " " + text + " "; }
  // Places a control on the page (or in a group) at design bounds.
  template <class T> T& Place(T& control, classlib::TWinControl& parent, int left, int top, int width, int height) {
    control.SetParent(&parent);
    control.SetBounds(left, top, width, height);
    return control;
  }
  template <class T>
  T& Place(T& control, classlib::TWinControl& parent, int left, int top, int width, int height, const std::string& caption) {
    Place(control, parent, left, top, width, height).SetCaption(caption);
    return control;
  }
  // A bold maroon caption: the options that ask for a restart.
  static void MarkRestart(classlib::TWinControl& control);
};
