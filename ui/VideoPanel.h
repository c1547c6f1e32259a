// The video area of the classic main window: the renderer draws into it
// while a file plays, the idle picture shows otherwise.
#pragma once

#include "ExtCtrls.h"

class TVideoPanel : public classlib::TPanel {
public:
  TVideoPanel();
  // Black; the Enhanced Video Renderer's window goes into it.
  classlib::TPanel InnerPanel;
};
