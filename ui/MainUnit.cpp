/*
 * Builds the main window and its controls, places it on the screen, and carries its state from the
 * preferences at start-up and back into them at shutdown. The constructor creates the controls and
 * buttons, subscribes to model changes, chooses the start position and then applies the skin's
 * colours, as the later steps need the controls made before them. Initialize then applies the
 * saved switches and starts the timer, and Finalize stores the window's place for the next start.
 * Buttons are looked up by command number, which also leads to their hints and checked states.
 */
#include "MainUnit.h"

#include "AutoUpdate.h"
#include "CmdC.h"
#include "Commands.h"
#include "CoreServices.h"
#include "DShowHlp.h"
#include "ExplInt.h"
#include "MainRules.h"
#include "ModelMgr.h"
#include "MultiLog.h"
#include "OtherGlobalVars.h"
#include "PlayList.h"
#include "Player.h"
#include "SysUtils.h"
#include "SystemHelper.h"
#include "VideoPropsModel.h"

#include <shellapi.h>

#include <algorithm>

using namespace classlib;

bool ThemeActive = false;
bool FirstSkinLoad = false;
bool PanelsStateMemo = false;
bool FullScreenOnOpenPending = false;
bool HoverPanelsWanted = false;
bool MainInitialized = false;
bool PanelsToggleParity = false;

namespace {
constexpr int CaptionBarHeight = 20;
// The window's size before it is placed: the default size of the start.
constexpr int DesignWidth = 380;
constexpr int DesignHeight = 320;

// The extent is the height for a top or bottom control and the width for a left or right one. For
// other alignments it is ignored, and the alignment gives the remaining size.
void Place(TWinControl& control, TWinControl& parent, TAlign align, int extent) {
  control.SetParent(&parent);
  if (align == alTop || align == alBottom) control.SetHeight(extent);
  if (align == alLeft || align == alRight) control.SetWidth(extent);
  control.SetAlign(align);
}

void PreparePanel(TPanel& panel, TColor color) {
  panel.SetBevelOuter(bvNone);
  panel.SetColor(color);
  panel.SetDoubleBuffered(true);
}

BOOL CALLBACK AddMonitorArea(HMONITOR monitor, HDC, LPRECT, LPARAM param) {
  MONITORINFO info{};
  // GetMonitorInfoA fails unless the size is filled in; a monitor it fails for is left out of the
  // list.
  info.cbSize = sizeof info;
  if (GetMonitorInfoA(monitor, &info))
    reinterpret_cast<std::vector<TMonitorArea>*>(param)->push_back(
        {ToTRect(info.rcMonitor), ToTRect(info.rcWork), (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
  return TRUE;
}

} // namespace

// The enumeration makes its callbacks before it returns, so the local vector still exists while
// AddMonitorArea fills it. The result is empty if nothing could be read.
std::vector<TMonitorArea> SystemMonitors() {
  std::vector<TMonitorArea> monitors;
  EnumDisplayMonitors(nullptr, nullptr, AddMonitorArea, reinterpret_cast<LPARAM>(&monitors));
  return monitors;
}

TfrMain::TfrMain() {
  const TXMLPrefs prefs = PrefsOrNone();
  // The global pointers are set before the controls are created, so code reached during
  // construction can find the window through them, though it may be only partly built.
  frMain = this;
  PlayerWindow = this;
  SetBorderStyle(bsNone);
  SetColor(clBlack);
  SetKeyPreview(true);
  SetBounds(0, 0, DesignWidth, DesignHeight);

  // 1. Start-up state.
  ThemeActive = IsThemeActive();
  TrayIconShown = false;
  PlayState = 0;
  ScreenSaverBlocked = false;
  TForm::SetCaption("Tarvel");
  DivXSMRunning = false;
  FirstSkinLoad = true;

  // 2. The playlist grid; 3. the application's events.
  PlaylistGrid.SetParent(&pnPlayList);
  PlaylistGrid.SetAlign(alClient);
  WireLists();
  // These handlers capture this, so the destructor has to take them off the application again.
  Application.OnShowHint = [this](std::string& hint, bool& canShow, THintInfo& info) {
    AppShowHint(hint, canShow, info);
  };
  Application.OnMessage = [this](MSG& msg, bool& handled) { AppMessage(msg, handled); };
  Application.OnMinimize = [this](TObject*) { AppMinimize(); };
  Application.OnRestore = [this](TObject*) { AppRestore(); };

  CreateControls();
  CreateButtons();
  HookControlEvents(); // the input handlers and the low-level keyboard hook
  if (Core && Core->ModelManager) {
    // The manager's address is kept so that the destructor can tell whether the same one is still
    // there to unsubscribe from.
    geometryModels_ = Core->ModelManager.get();
    geometryModels_->SubscribeAttach("App.VideoProps.Geometry", MakeHandler<&TfrMain::VideoGeometryChanged>(this));
    geometryModels_->Subscribe("App.Subs.Pos", MakeHandler<&TfrMain::SubsPosChanged>(this));
  }
  // Needs the controls, because the heights of the caption bar and control panel enter the
  // calculation.
  PlaceAtStart();

  SetShowHint(prefs.ReadBool("FrontEnd.ShowHints"));
  if (prefs.ReadBool("FrontEnd.BrandBorder")) BrandBorder = std::make_unique<TBrandBorder>(*this);
  if (Core)
    SetCaption(Core->VersionInfo->Format(LoggingEnabled ? "{P} {MAJ}.{MIN}{RI} (Logging Enabled)"
                                                        : "{P} {MAJ}.{MIN}{RI}"));
  CaptionBar.SetDoubleBuffered(true);
  SetDoubleBuffered(true);

  OnKeyDown = [this](TObject*, WORD& key, TShiftState shift) { FormKeyDown(key, shift); };
  OnResize = [this](TObject*) { FormResize(); };
  // Comes after the controls, grid and border are made, since it recolours all of them.
  SkinLoaded();
  SetMessageHandler(WM_PLAYERCOMMAND, [this](TMessage& m) {
    // A command an opening posted belongs to its file: once the player no
    // longer has that opening (another file opens, or none is open), it is
    // dropped.
    const auto opening = static_cast<std::uint32_t>(m.LParam);
    const TPlayer* player = PlayerHost ? PlayerHost->GetPlayer() : nullptr;
    // An opening number of 0 marks a command tied to no file, which is carried out whatever the
    // player has open. A command posted with 5, by contrast, is dropped once the player reports 6.
    if (opening != 0 && !(player && player->OpeningNumber() == opening))
      Log(Format("=TfrMain: command %d of an earlier opening dropped", static_cast<int>(m.WParam)));
    else if (Core)
      Core->ExecCommand(static_cast<std::int32_t>(m.WParam));
    DefaultHandler(m);
  });
  SetMessageHandler(WM_TRAYICON, [this](TMessage& m) { WMTrayIcon(m); });
  SetMessageHandler(WM_CHECKUPDATE, [](TMessage&) {
    if (!Core) return;
    for (const std::string& text :
         UpdateAlerts(UpdateResult, Core->Prefs->ReadBool("Core.NotifyNewBetaVerAvailable"),
                      LangText("Core.Alert.AutoUpdate.NewVer"), LangText("Core.Alert.AutoUpdate.NewBetaVer")))
      Core->Alert(text);
  });
}

TfrMain::~TfrMain() {
  AdvPList.reset();
  if (keyboardHook_) UnhookWindowsHookEx(keyboardHook_);
  UnloadOptiSkin();
  // Unsubscribes just when the core still has the manager that was subscribed to. If that one is
  // gone, geometryModels_ holds a stale address, which is compared here but not dereferenced.
  if (geometryModels_ && Core && Core->ModelManager.get() == geometryModels_) {
    geometryModels_->UnsubscribeAttach("App.VideoProps.Geometry", MakeHandler<&TfrMain::VideoGeometryChanged>(this));
    geometryModels_->Unsubscribe("App.Subs.Pos", MakeHandler<&TfrMain::SubsPosChanged>(this));
  }
  BrandBorder.reset();
  Application.OnShowHint = nullptr;
  Application.OnMessage = nullptr;
  Application.OnMinimize = nullptr;
  Application.OnRestore = nullptr;
  if (TrayIconShown) RemoveTrayIcon();
  if (frMain == this) frMain = nullptr;
  if (PlayerWindow == this) PlayerWindow = nullptr;
}

HWND TfrMain::Handle() const { return const_cast<TfrMain*>(this)->TForm::Handle(); }

void TfrMain::CreateParams(TCreateParams& params) const {
  TForm::CreateParams(params);
  // The sizing frame is added only when preferences exist and the branded border is switched off;
  // with no preferences neither style is added here.
  if (const TXMLPrefs* prefs = Prefs(); prefs && !prefs->ReadBool("FrontEnd.BrandBorder")) {
    params.Style |= WS_THICKFRAME;
    params.ExStyle |= WS_EX_WINDOWEDGE;
  }
  params.WinClassName = "TarvelFront";
}

void TfrMain::CreateControls() {
  const TXMLPrefs prefs = PrefsOrNone();
  // The panels: control panel (two rows around the seek bar), the embedded
  // playlist behind its splitter.
  PreparePanel(pnControl, clSilver);
  TFont controlFont = pnControl.Font();
  controlFont.Height = -11;
  controlFont.Color = clAqua;
  pnControl.SetFont(controlFont);
  // Of the 79 pixels the two button rows take 29 each, which leaves 21 for the seek bar that fills
  // the rest.
  Place(pnControl, *this, alBottom, 79);
  PreparePanel(pnStandard, clGray);
  Place(pnStandard, pnControl, alTop, 29);
  PreparePanel(pnAdvanced, clGray);
  Place(pnAdvanced, pnControl, alBottom, 29);
  PreparePanel(pnPlayList, clSilver);
  pnPlayList.SetVisible(false);
  Place(pnPlayList, *this, alRight, 160);
  spPlayList.SetColor(clGray);
  spPlayList.MinSize = 160;
  spPlayList.SetVisible(false);
  Place(spPlayList, *this, alRight, 7);
  PreparePanel(pnPlayListBottom, clSilver);
  Place(pnPlayListBottom, pnPlayList, alBottom, 54);
  OpenDialog.Options |= ofAllowMultiSelect;
  OpenDialog.Title = "Open File...";
  OpenDialog.Filter = "Any file|*.*";
  sdPLSave.Title = "Save Playlist...";
  Timer.SetInterval(200);
  // Stays off until Initialize enables it, so TimerTimer does not run on a half-built window.
  Timer.SetEnabled(false);
  Timer.SetOnTimer([this](TObject*) { TimerTimer(); });

  Place(CaptionBar, *this, alTop, CaptionBarHeight);
  VideoPanelCtl.SetParent(this);
  VideoPanelCtl.SetAlign(alClient);
  VideoPanelCtl.SetColor(clRed);
  VideoPanelCtl.SetCursor(crHandPoint);
  SeekBar.SetParent(&pnControl);
  SeekBar.SetAlign(alClient);
  SeekBar.SetEnabled(false);
  SeekBar.OnChange = [this](TObject*) { SeekBarChange(); };
  VolumeBar.SetParent(&pnAdvanced);
  VolumeBar.SetBounds(28, 6, 65, 17);
  // Set before OnChange is connected, so the saved volume does not reach ApplyVolume from here.
  VolumeBar.SetPosition(prefs.ReadInteger("Sound.Volume"));
  VolumeBar.OnChange = [this](TObject*) { ApplyVolume(); };
  PosBar.SetParent(&pnStandard);
  PosBar.SetBounds(132, 4, 106, 21);
  PosBar.SkinOrigin = {SkinDigitsX, 0};
  ClockBar.SkinOrigin = {SkinDigitsX, 18};
  ClockBar.SetParent(&pnAdvanced);
  // Starts 81 from the right edge and is 53 wide, so 28 pixels stay free at its right; the anchor
  // keeps that gap when the panel is resized.
  ClockBar.SetBounds(pnAdvanced.Width() - 81, 4, 53, 21);
  ClockBar.SetAnchors(akTop | akRight);
  if (prefs.ReadBool("Plugins.CPUUsage.Enabled")) {
    CPULoadDisplay = std::make_unique<TCPULoad>();
    CPULoadDisplay->SetParent(&pnAdvanced);
    CPULoadDisplay->SetBounds(194, 4, 9, 21);
    CPULoadDisplay->SkinOrigin = {727, 77};
  }

  // The OSD panels over the video.
  for (TOSDPanel* panel : {&SubtitlePanel1, &SubtitlePanel2, &InfoPanel}) {
    panel->SetParent(this);
    panel->SetBounds(0, 0, 10, 10);
    panel->SetVisible(false);
    panel->OnUncover = [this] { RepaintVideo(); };
  }
  SubtitlePanel1.Align = 1; // bottom centre
  SubtitlePanel1.SubtitleLook = true;
  SubtitlePanel2.Align = 0; // top centre
  SubtitlePanel2.SubtitleLook = true;
  InfoPanel.Align = 0;
  InfoPanel.SetText("Info");
  TFont infoFont;
  infoFont.Name = "Tahoma";
  infoFont.SetSize(16);
  infoFont.Color = clAqua;
  InfoPanel.SetFont(infoFont);
  LoadOSDFonts();
  // What starts hidden gets its windows when it is first shown. The seek bar,
  // one window, keeps its window whether shown or not.
  for (TWinControl* hidden : std::initializer_list<TWinControl*>{&pnStandard, &pnAdvanced, &pnPlayList,
                                                                 &spPlayList, &SubtitlePanel1, &SubtitlePanel2, &InfoPanel})
    hidden->SetDeferHandleWhileHidden(true);
}

TWinControl& TfrMain::ButtonParent(TButtonPanel panel) {
  switch (panel) {
  case TButtonPanel::Standard: return pnStandard;
  case TButtonPanel::Advanced: return pnAdvanced;
  case TButtonPanel::PlayListBottom: return pnPlayListBottom;
  case TButtonPanel::CaptionBar: break;
  }
  return CaptionBar;
}

void TfrMain::ShowPanelButtons(TButtonPanel panel, bool show) {
  for (const TMainButton& def : MainButtons())
    if (def.Panel == panel && Buttons[def.Index]) {
      Buttons[def.Index]->SetDeferHandleWhileHidden(true);
      Buttons[def.Index]->SetVisible(show);
    }
}

void TfrMain::CreateButtons() {
  for (const TMainButton& def : MainButtons()) {
    auto button = std::make_unique<THoverButton>();
    TWinControl& parent = ButtonParent(def.Panel);
    button->SetParent(&parent);
    button->SetBounds(ButtonLeft(def.X, parent.Width()), def.Y, def.Size, def.Size);
    // A button with a negative X belongs to the right edge and keeps its distance from it when the
    // parent is resized.
    if (def.X < 0) button->SetAnchors(akTop | akRight);
    button->StripX = def.StripX;
    button->Command = def.Command;
    Buttons[def.Index] = std::move(button);
  }
}

void TfrMain::PlaceAtStart() {
  const TXMLPrefs prefs = PrefsOrNone();
  TStartPlacementInput in;
  // These four describe the video area, as Finalize stored it, and not the bounds of the window.
  in.Saved = {prefs.ReadInteger("FrontEnd.Pos.Left"), prefs.ReadInteger("FrontEnd.Pos.Top"),
              prefs.ReadInteger("FrontEnd.Pos.Right"), prefs.ReadInteger("FrontEnd.Pos.Bottom")};
  in.AlwaysPrimary = prefs.ReadBool("OnStart.AlwaysPrMonitor");
  in.Resize = prefs.ReadBool("OnStart.Resize");
  in.CaptionHeight = CaptionBar.Height();
  in.ControlHeight = pnControl.Height();
  in.Window = {Width(), Height()};
  in.Screen = {Screen.Width(), Screen.Height()};
  in.Monitors = SystemMonitors();
  // With the panels saved as hidden, the caption bar still stays if the preference asks for it.
  // StartPlacement can overrule this and ask for both to be shown.
  if (!prefs.ReadBool("FrontEnd.PanelsState")) {
    if (!prefs.ReadBool("FrontEnd.AlwaysWindowCaption")) CaptionBar.Hide();
    pnControl.Hide();
  }
  const TStartPlacement start = StartPlacement(in);
  if (start.ShowPanels) {
    CaptionBar.Show();
    pnControl.Show();
  }
  SetVideoAreaRect(start.VideoArea);
}

// ---- the core's steps

void TfrMain::Initialize() {
  const TXMLPrefs prefs = PrefsOrNone();
  Buttons[btRepeat]->SetDown(prefs.ReadBool("Playlist.Repeat"));
  Buttons[btBookmarks]->SetDown(prefs.ReadBool("Playlist.ShowBookmarks"));
  Buttons[btMute]->SetDown(prefs.ReadBool("FrontEnd.Mute"));
  Buttons[btStayOnTop]->SetDown(prefs.ReadBool("FrontEnd.StayOnTop"));
  ApplyStayOnTop(prefs.ReadBool("FrontEnd.StayOnTop"));
  PlaylistGrid.SetShowBookmarks(Buttons[btBookmarks]->Down);
  ApplyStayOnTop(Buttons[btStayOnTop]->Down);
  VolumeBar.SetPosition(prefs.ReadInteger("Sound.Volume"));
  DragAcceptFiles(Handle(), TRUE);
  Timer.SetEnabled(true);
  MinimizeToTray = prefs.ReadBool("FrontEnd.MinimizeToTray");
  EnableControls(false);
  PanelsStateMemo = prefs.ReadInteger("FrontEnd.RememberPanelsState") == 1;
  PanelsToggleParity = false;
  FullScreenOnOpenPending = true;
  HoverPanelsWanted = false;
  MainInitialized = true;
}

void TfrMain::Finalize() {
  const TXMLPrefs prefs = PrefsOrNone();
  // Noted first, because UnloadOptiSkin and LeaveFullScreen would change the two states that the
  // correction below has to test.
  const bool packageLoaded = SkinPackageLoaded;
  UnloadOptiSkin();
  const bool fullScreen = IsFullScreen();
  if (IsFullScreen()) {
    // In full screen the panel's present visibility is not consulted; the next start will show the
    // panels.
    prefs.WriteBool("FrontEnd.PanelsState", true);
    LeaveFullScreen();
  } else {
    prefs.WriteBool("FrontEnd.PanelsState", pnControl.Visible());
  }
  // Read after full screen has been left, so the windowed place is stored and not the size of the
  // screen.
  WindowedVideoRect = GetVideoAreaRect();
  if (fullScreen && packageLoaded) {
    // A rectangle running from 100 down to 400 is stored as 99 to 420 in this case.
    WindowedVideoRect.Top -= 1;
    WindowedVideoRect.Bottom += 20;
  }
  prefs.WriteInteger("FrontEnd.Pos.Left", WindowedVideoRect.Left);
  prefs.WriteInteger("FrontEnd.Pos.Top", WindowedVideoRect.Top);
  prefs.WriteInteger("FrontEnd.Pos.Right", WindowedVideoRect.Right);
  prefs.WriteInteger("FrontEnd.Pos.Bottom", WindowedVideoRect.Bottom);
  if (TrayIconShown) RemoveTrayIcon();
  BlockScreenSaver(false);
}

void TfrMain::RepaintAll() {
  pnPlayList.Repaint();
  pnControl.Repaint();
  CaptionBar.Repaint();
  Repaint();
}

// ---- shared operations

void TfrMain::EnableControls(bool enabled) {
  const TDirectShowHelper* helper = DirectShowHelper.get();
  const bool graph = helper && helper->Graph;
  const bool video = graph && helper->HasVideo;
  // Play stays active whatever is passed. The sound, video and frame-step buttons follow the open
  // graph, and file information follows the playlist; enabled governs the rest, and a screenshot
  // needs both it and a video.
  Buttons[btPlay]->SetActive(true);
  for (int i : {btStop, btFastPlay, btFilters}) Buttons[i]->SetActive(enabled);
  SeekBar.SetEnabled(enabled);
  Buttons[btSoundSettings]->SetActive(graph && helper->HasAudio);
  Buttons[btVideoSettings]->SetActive(video);
  Buttons[btFrameStep]->SetActive(video);
  const TPlayList* list = PlayerHost ? PlayerHost->GetPlayList() : nullptr;
  Buttons[btFileInfo]->SetActive(list && list->Count() > 0);
  Buttons[btScreenshot]->SetActive(enabled && video);
}

void TfrMain::PlayListFilled(bool hasEntries) { Buttons[btFileInfo]->SetActive(hasEntries); }

// Reads the slots without a null test, so CreateButtons must have filled them. An unknown command
// gives false.
bool TfrMain::IsButtonDown(std::int32_t command) const {
  return std::any_of(Buttons.begin(), Buttons.end(), [command](const auto& b) { return b->Command == command && b->Down; });
}

// Changes each button with this command, so several buttons sharing one stay in step. No match
// does nothing.
void TfrMain::SetButtonDown(std::int32_t command, bool down) {
  for (const auto& b : Buttons)
    if (b->Command == command) b->SetDown(down);
}

bool TfrMain::IsButtonActive(std::int32_t command) const {
  return std::any_of(Buttons.begin(), Buttons.end(),
                     [command](const auto& b) { return b->Command == command && b->Active; });
}

int TfrMain::CursorEntry() const { return PlaylistGrid.Model.CursorEntry; }

void TfrMain::SetFormTitle(const std::string& title) {
  TForm::SetCaption(AnsiToUtf8(title));
  Application.SetTitle(AnsiToUtf8(title));
}

bool TfrMain::MinimizedByProgram() { return MinimizedToTray; }

// The caption bar shows names of files and streams: the player's side has
// them in the system's code page.
std::string TfrMain::GetCaption() { return CaptionText(); }

std::string TfrMain::CaptionText() const { return Utf8ToAnsi(CaptionBar.Title()); }

void TfrMain::SetCaption(const std::string& text) {
  CaptionBar.SetTitle(AnsiToUtf8(text));
  Invalidate();
}

// The border object is made in the constructor, so the preference is read as well, in case it was
// switched off since.
bool TfrMain::HasBrandBorder() const { return BrandBorder && PrefsOrNone().ReadBool("FrontEnd.BrandBorder"); }

void TfrMain::SkinLoaded() {
  // The frame and the caption bar take the skin's colours.
  if (BrandBorder && HasSkinImage()) BrandBorder->SetColors(SkinPixel(761, 103), SkinPixel(770, 103));
  if (BrandBorder) {
    BrandBorder->GetCaptionBitmaps(CaptionBar.ActiveBitmap, CaptionBar.InactiveBitmap);
    CaptionBar.HasBitmaps = true;
    CaptionBar.UpdateBackground();
  }
  PlaylistGrid.LoadColors();
  RepaintAll();
}

TColor TfrMain::SkinPixel(int x, int y) const {
  if (SkinImage.Empty()) return clBlack;
  // Places a small bitmap skin does not reach keep the built-in skin's colours.
  if (x < 0 || y < 0 || x >= SkinImage.Width() || y >= SkinImage.Height()) return BuiltInSkinPixel(x, y);
  // Bytes lie as blue, green, red, and so are read backwards. A pixel takes 4 bytes in a 32-bit
  // image and is taken as 3 otherwise: x = 761 starts at byte 3044 or 2283. An image with fewer
  // than 24 bits per pixel would not fit this.
  const std::uint8_t* p = SkinImage.ScanLine(y) + x * (SkinImage.PixelFormat() == pf32bit ? 4 : 3);
  return RGBColor(p[2], p[1], p[0]);
}

// Starts from the button state, then replaces it for commands whose truth lies elsewhere, such as
// a preference, a panel or the playlist.
bool TfrMain::IsCommandChecked(std::int32_t command) const {
  bool checked = std::any_of(Buttons.begin(), Buttons.end(),
                             [command](const auto& b) { return b->Command == command && b->Down; });
  if (command == cmd::RepeatFile) checked = PrefsOrNone().ReadBool("Playlist.RepeatOneFile");
  if (command == cmd::ShowSubtitles) checked = SubtitlePanel1.Visible();
  if (command == cmd::HibernateOnListDone || command == cmd::PowerOffOnListDone) {
    const TPlayList* list = PlayerHost ? PlayerHost->GetPlayList() : nullptr;
    checked = list && (command == cmd::HibernateOnListDone ? list->HibernateAtListEnd : list->PowerOffAtListEnd);
  }
  // Relies on the aspect commands lying in one number range. Without a video model the button
  // state found above stands.
  if (command >= cmd::AspectAsIs && command <= cmd::AspectFree)
    if (const TVideoPropsModel* video = FileVideoModel())
      checked = AspectCommandChecked(command, video->AspectW, video->AspectH);
  return checked;
}

// A button's hint is built from its command's name and key, replacing any text it had, in the form
// Name (Key); without a key the brackets are left out. Controls not matched here keep the hint
// they came with.
void TfrMain::AppShowHint(std::string& hint, bool&, THintInfo& info) {
  const TWinControl* control = info.HintControl;
  for (const auto& button : Buttons)
    if (control == button.get()) {
      hint = TCommandCenter::GetCommandName(button->Command);
      const std::string key = CommandCenter ? CommandCenter->GetKey(button->Command) : std::string();
      if (!key.empty()) hint += " (" + key + ")";
      return;
    }
  if (control && control == CPULoadDisplay.get()) hint = LangText("FrontEnd.CPULoad.Hint");
  else if (control == &ClockBar) hint = LangText("FrontEnd.Time.Hint");
  else if (control == &PosBar) hint = LangText("FrontEnd.Position.Hint");
  else if (control == &VolumeBar) hint = LangText("FrontEnd.Volume.Hint");
}

// The library is loaded by hand, so a system without it or without the function just answers
// false.
bool TfrMain::IsThemeActive() {
  HMODULE theme = LoadLibraryA("uxtheme.dll");
  if (!theme) return false;
  bool active = false;
  using TIsThemeActive = BOOL(WINAPI*)();
  if (auto isActive = reinterpret_cast<TIsThemeActive>(reinterpret_cast<void*>(GetProcAddress(theme, "IsThemeActive"))))
    active = isActive() != FALSE;
  FreeLibrary(theme);
  return active;
}

void TfrMain::DrawSkinImage(TCanvas& canvas, const TRect& source, int x, int y) const {
  if (SkinImage.Empty() || !canvas.Handle()) return;
  // The pixel at 771, 121 holds the transparent colour, so the image must be at least 772 by 122
  // to have one. A smaller image is copied opaque.
  constexpr int keyX = 771, keyY = 121;
  if (SkinImage.Width() <= keyX || SkinImage.Height() <= keyY) {
    BitBlt(canvas.Handle(), x, y, source.Width(), source.Height(), SkinImage.DC(), source.Left, source.Top, SRCCOPY);
    return;
  }
  const COLORREF key = GetPixel(SkinImage.DC(), keyX, keyY);
  TransparentBlt(canvas.Handle(), x, y, source.Width(), source.Height(), SkinImage.DC(), source.Left, source.Top,
                 source.Width(), source.Height(), key);
}

// Each group adds a label and a mask as two parts split by a bar, as the Windows dialog expects: a
// label Video with mask *.avi gives "Video(*.avi)|*.avi". The entry for all files closes the list
// and does not depend on the registered types.
std::string TfrMain::BuildOpenFilter() const {
  const TExplorerIntegrator types(PrefsOrNone().Section("FileTypes"));
  const std::pair<const char*, const char*> groups[] = {
      {"Core.FileType.Media", "*"}, {"Core.FileType.PlayList", "P"}, {"Core.FileType.Video", "V"},
      {"Core.FileType.Audio", "A"}};
  std::string filter;
  for (const auto& [name, type] : groups) {
    const std::string mask = types.GetFilterMask(type);
    // The bar goes before each group but the first, since a leading one would give the dialog an
    // empty label.
    filter += (filter.empty() ? "" : "|") + LangText(name) + "(" + mask + ")|" + mask;
  }
  return filter + "|" + LangText("Core.FileType.All") + "(*.*)|*.*";
}
