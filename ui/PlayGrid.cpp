#include "PlayGrid.h"

using namespace classlib;

TPlayGrid::TPlayGrid() {
  SetColor(clRed);
  SetDoubleBuffered(true);
}

void TPlayGrid::SetShowBookmarks(bool show) {
  if (show == ShowBookmarks) return;
  ShowBookmarks = show;
  Invalidate();
}
