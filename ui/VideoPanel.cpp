#include "VideoPanel.h"

using namespace classlib;

TVideoPanel::TVideoPanel() {
  SetBevelOuter(bvNone);
  InnerPanel.SetParent(this);
  InnerPanel.SetBevelOuter(bvNone);
  InnerPanel.SetColor(clBlack);
  InnerPanel.SetBounds(0, 0, 0, 0);
}
