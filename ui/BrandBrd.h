// The branded border: a frame drawn around the main window from a grey
// picture tinted in the skin's colours, in place of the system's sizing
// border. It moves the window's controls into an inset panel, paints the
// frame in the window's paint event and answers its hit test.
#pragma once

#include "ExtCtrls.h"
#include "Graphics.h"

class TfrMain;

class TBrandBorder {
public:
  explicit TBrandBorder(TfrMain& form);
  ~TBrandBorder();
  TBrandBorder(const TBrandBorder&) = delete;
  TBrandBorder& operator=(const TBrandBorder&) = delete;

  // The picture "MainBrd", margins 5 on every side, caption height 19.
  void LoadDefaultFrame();
  // A skin package's frame; the inset panel moves inside its margins.
  void SetSkinFrame(const classlib::TBitmap& bitmap, const classlib::TRect& margins, int captionHeight);
  void SetFrameBitmap(const classlib::TBitmap& bitmap);
  // Tints the frame for the active and the inactive window.
  void SetColors(classlib::TColor active, classlib::TColor inactive);
  // The caption bar's backgrounds: the frame's top band.
  void GetCaptionBitmaps(classlib::TBitmap& active, classlib::TBitmap& inactive) const;
  // Without the frame (full screen) the inset panel covers the window.
  void SetFramed(bool framed);
  // The answer to WM_NCHITTEST; lParam holds the screen point.
  int HitTest(LPARAM lParam);
  // The window's paint event.
  void Paint();
  // Every pixel takes the colour at its grey level.
  static void Tint(classlib::TBitmap& bitmap, classlib::TColor colour);

  classlib::TPanel Panel; // holds the window's former child controls
  TfrMain& Form;
  classlib::TBitmap OriginalFrame;
  classlib::TBitmap ActiveFrame;
  classlib::TBitmap InactiveFrame;
  classlib::TRect Margins{5, 5, 5, 5}; // left, top, right, bottom thickness
  int CaptionHeight = 19;
  bool Active = true;

private:
  void WrapControls();
  void PlaceInsetPanel();
};
