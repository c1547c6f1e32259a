// The main window's auxiliary windows in the order they are hidden and shown
// again around a boss-key hide. Each window's unit puts its window in its
// slot while the window exists (and clears it when the window goes) and may
// give a maker for windows that the main window creates on demand.
#pragma once

#include "Forms.h"

#include <array>
#include <functional>
#include <string>

class TToolWindows {
public:
  enum TKind {
    AudioProps, VideoProps, Subtitles, Config, Filters, AdvPList, JumpToFile, OpenURL, Info, FilterChooser, Error,
    Codecs, About, Count
  };
  // The window of a kind; nil while it does not exist.
  std::array<classlib::TForm*, Count> Window{};
  // The missing-decoder report is no form: its window in the Codecs slot.
  HWND CodecsWindow = nullptr;
  // Makes the window of a kind and puts it in its slot; empty until the
  // window's unit provides it.
  std::array<std::function<classlib::TForm*()>, Count> Create;
  // Shows the information window modally with the text, above all others
  // when onTop; empty until its unit provides it.
  std::function<void(const std::string& text, bool onTop)> ShowInfo;

  // Hides each existing, visible window and remembers it.
  void Hide();
  // Shows each remembered window again in the same order, brings it to the
  // foreground (puts the about window into the topmost band instead) and
  // forgets it.
  void Restore();

private:
  std::array<bool, Count> hidden_{};
};
