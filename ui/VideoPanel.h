// The video area of the classic main window: the renderer draws into it
// while a file plays, the idle picture (the skin's splash picture, the
// built-in logo or a cover) shows centred on black otherwise.
#pragma once

#include "ExtCtrls.h"
#include "Graphics.h"

#include <memory>

class TVideoPanel : public classlib::TPanel {
public:
  TVideoPanel();
  // Black, 0 x 0 unless the Enhanced Video Renderer draws into it.
  classlib::TPanel InnerPanel;
  classlib::TBitmap Picture;     // the idle picture as painted
  classlib::TBitmap CoverSource; // the last cover as loaded
  classlib::TRect CoverSize;
  std::unique_ptr<classlib::TBitmap> SplashPicture; // a skin package's
  bool ShowPicture = false; // paint Picture; else the plain panel (the video shows)
  // Whether the window is in full screen, for FitCover.
  bool FullScreen = false;

  // The splash picture when there is one, else the built-in logo.
  void ShowLogo();
  void SetPicture(const classlib::TBitmap& bitmap);
  void SetCover(const classlib::TBitmap& cover);
  // The cover scaled to the panel unless it fits or "OnOpen.CoverResize".
  void FitCover();

protected:
  void Paint() override;
  // The centred picture moves: all of it is painted anew.
  void Resize() override;
};
