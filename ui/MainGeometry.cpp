// The main window's geometry: the video area kept in place while panels
// come and go, full screen on the nearest monitor (with an optional display
// mode), the hover panels, sizes to the video and the stay-on-top band.
#include "MainUnit.h"

#include "CmdC.h"
#include "Commands.h"
#include "CoreServices.h"
#include "DShowHlp.h"
#include "MainRules.h"
#include "MultiLog.h"

#include <cstdio>

using namespace classlib;

// Moves the window between its windowed and full-screen states and keeps the picture in place when
// bars appear or go. WindowedVideoRect is the shared memory: EnterFullScreen stores the video area
// there and LeaveFullScreen rebuilds the window around it. Bar visibility feeds the conversion
// between window and video area, so bars are switched before SetVideoAreaRect runs. The
// full-screen button's Down state guards entering and leaving, and it also feeds ApplyStayOnTop.
// While the hover panels show, the video panel is taken out of the alignment and the panels lie
// over it.
bool InFullScreen = false;
bool PlaylistWasVisible = false;

namespace {
// Borrowed pointer, null while there is no helper; callers test it before use.
TDirectShowHelper* Helper() { return DirectShowHelper.get(); }

// The monitor the window stands on.
TMonitorArea WindowMonitor(HWND wnd) {
  // cbSize must be set before the call, or Windows refuses the structure. The nearest monitor is
  // taken, so a window wholly off screen still gets one.
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoA(MonitorFromWindow(wnd, MONITOR_DEFAULTTONEAREST), &info);
  return {ToTRect(info.rcMonitor), ToTRect(info.rcWork), (info.dwFlags & MONITORINFOF_PRIMARY) != 0};
}
} // namespace

// A hidden bar counts as height 0, so the result depends on which bars show at the time of the
// call.
TRect TfrMain::GetVideoAreaRect() const {
  return VideoAreaFromWindowRect(BoundsRect(), CaptionBar.Visible() ? CaptionBar.Height() : 0,
                                 pnControl.Visible() ? pnControl.Height() : 0);
}

// Also records r as the windowed area, so call it with the bars already in their final state and
// only with a rectangle worth returning to.
void TfrMain::SetVideoAreaRect(const TRect& r) {
  WindowedVideoRect = r;
  const TRect window = WindowRectFromVideoArea(r, CaptionBar.Visible() ? CaptionBar.Height() : 0,
                                               pnControl.Visible() ? pnControl.Height() : 0);
  SetBounds(window.Left, window.Top, window.Width(), window.Height());
}

void TfrMain::EnterFullScreen() {
  if (Buttons[btFullScreen]->Down) return;
  Buttons[btFullScreen]->SetDown(true);
  InFullScreen = true;
  VideoPanelCtl.FullScreen = true;
  // Stored before the frame, the display mode and the caption change, because each of them could
  // alter what GetVideoAreaRect reports.
  WindowedVideoRect = GetVideoAreaRect();
  SetSizingFrame(false);
  ChangeResolution(true);
  // Asked for after ChangeResolution, so that it is worked out from the monitor sizes of the new
  // mode.
  const TRect r = GetFullScreenRect();
  UpdateCaptionVisibility();
  SetBounds(r.Left, r.Top, r.Width(), r.Height());
  ApplyStayOnTop(PrefsOrNone().ReadBool("Video.StayOnTopInFullScreenMode"));
}

void TfrMain::LeaveFullScreen() {
  if (!Buttons[btFullScreen]->Down) return;
  // Cleared before ApplyStayOnTop below, which would otherwise still apply the full-screen setting
  // and keep the window topmost.
  Buttons[btFullScreen]->SetDown(false);
  InFullScreen = false;
  VideoPanelCtl.FullScreen = false;
  hoverPanelsShown_ = false;
  // Undoes the alNone that ShowHoverPanels may have left.
  VideoPanelCtl.SetAlign(alClient);
  ChangeResolution(false);
  SetSizingFrame(true);
  UpdateCaptionVisibility();
  // Comes after the display mode, frame and caption are back, since the window rectangle is
  // computed from the caption's visibility.
  SetVideoAreaRect(WindowedVideoRect);
  ApplyStayOnTop(Buttons[btStayOnTop]->Down);
  spPlayList.SetLeft(0);
}

TRect TfrMain::GetFullScreenRect() {
  return FullScreenRect(BoundsRect(), SystemMonitors(), {Screen.Width(), Screen.Height()});
}

void TfrMain::ChangeResolution(bool enter) {
  const TXMLPrefs prefs = PrefsOrNone();
  if (!prefs.ReadBool("Video.ChangeResolution")) return;
  Log("ChangeResolution");
  // A saved width of 0 means that no mode is stored. It keeps a second entry from overwriting the
  // original mode, and a leave without a stored mode from changing anything.
  if (enter && SavedDisplayMode.Width == 0) {
    HDC dc = GetDC(Application.Handle());
    SavedDisplayMode = {GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES), GetDeviceCaps(dc, BITSPIXEL),
                        GetDeviceCaps(dc, VREFRESH)};
    ReleaseDC(Application.Handle(), dc);
    char line[96];
    std::snprintf(line, sizeof line, "Back res: %dx%d, %d Bit, %d Hz", SavedDisplayMode.Width, SavedDisplayMode.Height,
                  SavedDisplayMode.Bits, SavedDisplayMode.Frequency);
    Log(line);
    // The wanted size and depth are combined with the present refresh rate; a mode that lacks that
    // rate is not chosen.
    SetDisplayMode(prefs.ReadInteger("Video.ChangeResolution.Width"), prefs.ReadInteger("Video.ChangeResolution.Height"),
                   prefs.ReadInteger("Video.ChangeResolution.Depth"), SavedDisplayMode.Frequency);
  } else if (!enter && SavedDisplayMode.Width != 0) {
    SetDisplayMode(SavedDisplayMode.Width, SavedDisplayMode.Height, SavedDisplayMode.Bits, SavedDisplayMode.Frequency);
    SavedDisplayMode.Width = 0;
  }
}

// Tries the modes the display reports and applies one only if all four values are equal. A
// matching mode that Windows rejects is logged and the search goes on; without a match the display
// stays as it is.
void TfrMain::SetDisplayMode(int width, int height, int bits, int frequency) {
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  for (DWORD i = 0; EnumDisplaySettingsA(nullptr, i, &mode); ++i) {
    if (static_cast<int>(mode.dmPelsWidth) != width || static_cast<int>(mode.dmPelsHeight) != height ||
        static_cast<int>(mode.dmBitsPerPel) != bits || static_cast<int>(mode.dmDisplayFrequency) != frequency)
      continue;
    // Limits the change to these four fields of the enumerated mode.
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL | DM_DISPLAYFREQUENCY;
    const LONG result = ChangeDisplaySettingsA(&mode, 0);
    char line[96];
    std::snprintf(line, sizeof line, "ChangeDisplaySettings(%dx%d, %d Bit, %d Hz)=%ld", width, height, bits, frequency,
                  static_cast<long>(result));
    Log(line);
    if (result == DISP_CHANGE_SUCCESSFUL) return;
  }
}

void TfrMain::SetSizingFrame(bool framed) {
  // A brand border does the framing itself, so the window styles are left alone.
  if (HasBrandBorder()) return BrandBorder->SetFramed(framed);
  if (!HandleAllocated()) return;
  LONG_PTR style = GetWindowLongPtrA(Handle(), GWL_STYLE);
  LONG_PTR exStyle = GetWindowLongPtrA(Handle(), GWL_EXSTYLE);
  if (framed) {
    style = (style & ~WS_POPUP) | WS_THICKFRAME;
    exStyle |= WS_EX_WINDOWEDGE;
  } else {
    style = (style & ~WS_THICKFRAME) | WS_POPUP;
    exStyle &= ~WS_EX_WINDOWEDGE;
  }
  SetWindowLongPtrA(Handle(), GWL_STYLE, style);
  SetWindowLongPtrA(Handle(), GWL_EXSTYLE, exStyle);
  // Windows caches the frame, so new styles take effect on it only after SWP_FRAMECHANGED; the
  // other flags keep position, size, order and activation.
  SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// The caption follows the control panel, with one exception for each state: a window may force it
// on, full screen may force it off. Call it after changing the control panel.
void TfrMain::UpdateCaptionVisibility() {
  const TXMLPrefs prefs = PrefsOrNone();
  bool visible = pnControl.Visible();
  if (!IsFullScreen() && prefs.ReadBool("FrontEnd.AlwaysWindowCaption")) visible = true;
  if (IsFullScreen() && prefs.ReadBool("FrontEnd.NeverFullScrCaption")) visible = false;
  CaptionBar.SetVisible(visible);
}

// Hiding notes whether the playlist was open and closes it; the next showing reopens it only if it
// was. In a window the video area is measured before the switch and restored after it, so the
// window grows or shrinks around the picture. The alignment is off meanwhile.
void TfrMain::TogglePanels() {
  PanelsToggleParity = !PanelsToggleParity;
  VideoPanelCtl.SetAlign(alNone);
  const bool show = !pnControl.Visible();
  auto setPanels = [&] {
    pnControl.SetVisible(show);
    if (!show) PlaylistWasVisible = pnPlayList.Visible();
    ShowPlayList(show && PlaylistWasVisible);
    UpdateCaptionVisibility();
  };
  if (IsFullScreen()) {
    setPanels();
  } else {
    TRect r = GetVideoAreaRect();
    setPanels();
    if (pnControl.Visible())
      r = VideoAreaWithPanels(r, WindowMonitor(Handle()), pnControl.Height(), CaptionBar.Height(),
                              PrefsOrNone().ReadBool("FrontEnd.AlwaysWindowCaption"));
    SetVideoAreaRect(r);
  }
  VideoPanelCtl.SetAlign(alClient);
  ArrangeOSDPanels();
}

void TfrMain::ToggleControlPanel() {
  PanelsHiddenByUser = !PanelsHiddenByUser;
  // Panels shown by hovering are hidden first. TogglePanels flips the present visibility, so it
  // then shows them for good instead of hiding them.
  if (hoverPanelsShown_) {
    pnControl.Hide();
    hoverPanelsShown_ = false;
  }
  TogglePanels();
}

void TfrMain::ShowPlayList(bool show) {
  const TXMLPrefs prefs = PrefsOrNone();
  const std::string colour = prefs.ReadString("PlayList.BackgroundColor");
  if (const std::optional<TColor> background = ColorFromText(colour)) pnPlayList.SetColor(*background);
  const int external = prefs.ReadInteger("Playlist.External");
  if (show) {
    if (external == 0) {
      // Leaves 167 pixels for the video: with a panel of 300 and a video of 400, 400 < 467 and the
      // panel becomes 233 wide.
      if (VideoPanelCtl.Width() < pnPlayList.Width() + 167) pnPlayList.SetWidth(VideoPanelCtl.Width() - 167);
      // Raises the window until the bottom panel has 15 pixels to spare: with a bottom of 60 and a
      // video height of 50, it grows by 25.
      if (VideoPanelCtl.Height() < pnPlayListBottom.Height() + 15)
        SetHeight(Height() + pnPlayListBottom.Height() - VideoPanelCtl.Height() + 15);
      if (IsFullScreen()) VideoPanelCtl.SetAlign(alClient);
      pnPlayList.Show();
      spPlayList.Show();
      if (PlaylistGrid.Visible() && HandleAllocated() && IsWindowVisible(Handle())) PlaylistGrid.SetFocus();
    }
    Buttons[btPlayList]->SetDown(true);
  } else {
    spPlayList.Hide();
    pnPlayList.Hide();
    Buttons[btPlayList]->SetDown(false);
  }
  if (Core && Core->ModelManager) Core->ModelManager->SetInt("Window.PlayList", Buttons[btPlayList]->Down ? 1 : 0);
  // With the external playlist the button and the model say whether the
  // advanced playlist window shows.
  if (external == 1 && !(AdvPList && AdvPList->Visible())) {
    Buttons[btPlayList]->SetDown(false);
    if (Core && Core->ModelManager) Core->ModelManager->SetInt("Window.PlayList", 0);
  }
}

// With alNone the video keeps its size when the bars appear, and sending it to the back lets them
// lie on top.
void TfrMain::ShowHoverPanels(bool show) {
  VideoPanelCtl.SetAlign(alNone);
  pnControl.SetVisible(show);
  hoverPanelsShown_ = show;
  if (!PrefsOrNone().ReadBool("FrontEnd.NeverFullScrCaption")) CaptionBar.SetVisible(show);
  VideoPanelCtl.SendToBack();
  ArrangeOSDPanels();
}

void TfrMain::CheckHoverPanels() {
  const TXMLPrefs prefs = PrefsOrNone();
  if (!IsFullScreen() || !prefs.ReadBool("Mouse.HoverCPanel") || PanelsHiddenByUser) return;
  POINT p{};
  GetCursorPos(&p);
  const bool want = HoverZoneHit({p.x, p.y}, WindowMonitor(Handle()).Bounds, CaptionBar.Height(), pnControl.Height(),
                                 prefs.ReadBool("FrontEnd.NeverFullScrCaption"));
  bool playlistAside = !pnPlayList.Visible();
  // A pointer to the right of the playlist's left edge is busy with the list, so the hover state
  // stays as it was.
  if (!playlistAside) playlistAside = pnPlayList.ClientToScreen({0, 0}).X >= p.x;
  // Acts only on a change, so repeated checks with a resting mouse do not rearrange the panels.
  if (playlistAside && want != HoverPanelsWanted) {
    HoverPanelsWanted = want;
    ShowHoverPanels(want);
  }
}

void TfrMain::ResizeToVideo(int percent) {
  TDirectShowHelper* helper = Helper();
  if (!helper || !helper->Graph || !helper->HasVideo) return;
  // First, so that the sizes read below are those of the windowed state.
  LeaveFullScreen();
  const TMonitorArea monitor = WindowMonitor(Handle());
  TVideoSizeInput in;
  in.Percent = percent;
  in.Native = {helper->VideoWidth, helper->VideoHeight};
  in.Window = {Width(), Height()};
  in.VideoPanel = {VideoPanelCtl.Width(), VideoPanelCtl.Height()};
  in.MonitorWidth = monitor.Bounds.Width();
  in.WorkAreaHeight = std::abs(monitor.WorkArea.Top - monitor.WorkArea.Bottom);
  if (const std::optional<TSize> size = VideoWindowSize(in)) SetBounds(Left(), Top(), size->cx, size->cy);
}

void TfrMain::ResetWindowSize() {
  TDirectShowHelper* helper = Helper();
  if (helper && helper->Graph && helper->HasVideo) return;
  VideoPanelCtl.SetAlign(alClient);
  // Heights of hidden bars are taken off the 320: with hidden bars of 60 and 20 the window becomes
  // 240 high.
  const int hidden = (pnControl.Visible() ? 0 : pnControl.Height()) + (CaptionBar.Visible() ? 0 : CaptionBar.Height());
  int height = 320 - hidden;
  if (helper && helper->Graph && helper->HasAudio && PrefsOrNone().ReadBool("FrontEnd.Home_btnOnly")) {
    // Sound alone needs no video area, so the bars are shown and the height is cut down to them
    // plus a small margin.
    if (!pnControl.Visible()) TogglePanels();
    height = pnControl.Height() + CaptionBar.Height() + (SkinIsPackage ? 8 : 10);
  }
  SetBounds(Left(), Top(), 380, height);
  ApplyStayOnTop(Buttons[btStayOnTop]->Down);
  WindowedVideoRect = GetVideoAreaRect();
}

void TfrMain::CenterForm() {
  const TPoint at = CenteredWindow({Width(), Height()}, WindowMonitor(Handle()));
  SetBounds(at.X, at.Y, Width(), Height());
  Log("TfrMain.CenterForm(" + std::to_string(at.X) + ", " + std::to_string(at.Y) + ") " + std::to_string(Width()) +
      "x" + std::to_string(Height()));
}

void TfrMain::Maximize() {
  if (CommandCenter) CommandCenter->PostCommand(cmd::WindowFullScreen);
}

void TfrMain::ApplyStayOnTop(bool onTop) {
  // False does not always lower the window: in full screen the setting can still keep it topmost.
  const bool topmost =
      onTop || (Buttons[btFullScreen]->Down && PrefsOrNone().ReadBool("Video.StayOnTopInFullScreenMode"));
  HWND wnd = Handle();
  SetStayOnTop(wnd, topmost);
  SetWindowPos(wnd, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}
