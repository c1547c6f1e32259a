// The missing-decoder report: a small modal window with a link to the
// codec help page for what the graph builder could not find.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

class TfrCodecs {
public:
  // helpAddress: the page that explains which decoder is needed.
  explicit TfrCodecs(std::string helpAddress) : helpAddress_(std::move(helpAddress)) {}

  // Shows the window modally over owner with the link for the failure
  // text ("vidc=XVID"...); nothing for an empty text.
  void ShowCodecLink(const std::string& text, HWND owner = nullptr);
  // The help address + "?" + the text, with every character but letters,
  // digits and "=._-" percent-encoded so the text cannot change the link.
  std::string LinkFor(std::string_view text) const;
  // The window while it is shown, else nil.
  HWND Handle() const { return window_; }

private:
  static LRESULT CALLBACK WindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK ButtonProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
  std::string helpAddress_;
  std::string link_;
  HWND window_ = nullptr;
  HWND linkLabel_ = nullptr;
  HFONT linkFont_ = nullptr;
  WNDPROC buttonProc_ = nullptr;
  bool closed_ = false;
};

// The report while its window is shown, else nil.
inline TfrCodecs* frCodecs = nullptr;
