// The pages of plain choices: interface, mouse, events, sound and system.
#include "CfgPages.h"
#include "CfgPgHelpers.h"

#include "ColorSpace.h"
#include "CoreServices.h"
#include "MainUnit.h"
#include "SoundOut.h"
#include "SysUtils.h"

#include <shellapi.h>

#include <algorithm>

using namespace classlib;

namespace {
// Restores two preference texts when it goes, whatever happened meanwhile.
class TKeepPrefs {
public:
  // Both values are read as text, the hue's number too, so they go back just as they were. The
  // names are copied into strings because a string_view does not keep its text alive until the
  // destructor needs it.
  TKeepPrefs(std::string_view a, std::string_view b)
      : a_(a), b_(b), va_(PrefsOrNone().ReadString(a)), vb_(PrefsOrNone().ReadString(b)) {}
  ~TKeepPrefs() {
    PrefsOrNone().WriteString(a_, va_);
    PrefsOrNone().WriteString(b_, vb_);
  }

private:
  std::string a_, b_, va_, vb_;
};

// Takes no skin or hue: the caller puts them into the preferences first, as PreviewSkin and
// ApplySkin do.
void ReapplySkin() {
  if (Core) Core->ReapplySkin();
}

// Files and folders of a folder in the system's order.
template <class F> void ForEachEntry(const std::string& pattern, F f) {
  // FindFirstFile already delivers the first entry, hence do before while. INVALID_HANDLE_VALUE
  // (no match or no such folder) returns without calling f, and without FindClose, as there is
  // nothing to close. The "." and ".." entries come through too, so f must skip them.
  WIN32_FIND_DATAA data{};
  HANDLE find = FindFirstFileA(pattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do f(data);
  while (FindNextFileA(find, &data));
  FindClose(find);
}

// Callers append the Langs or Skins folder directly, so the path has to end in a backslash.
// Without Core it is empty and the searches run in the current folder.
std::string ExeDir() { return Core ? Core->GetExeDir() : std::string(); }
} // namespace

// ---- Interface

TCPInterface::TCPInterface() {
  SetBounds(0, 0, 429, 339);
  Place(gbLang, *this, 4, 0, 144, 88, "Language");
  Place(lbLang, gbLang, 8, 18, 128, 62);
  lbLang.SetItems({"Russian", "English", ""});
  Place(gbSkin, *this, 4, 90, 144, 246, "Skin");
  Place(cbSkinRandom, gbSkin, 8, 16, 128, 17, "cbSkinRandom");
  cbSkinRandom.OnClick = [this](TObject*) { lbSkin.SetEnabled(!cbSkinRandom.Checked()); };
  Place(lbSkin, gbSkin, 8, 36, 128, 158);
  // In a sorted list an index says nothing about the order of adding, which is why LoadSkins looks
  // for the stored name by its text.
  lbSkin.SetSorted(true);
  lbSkin.Add("Default");
  // skinPicked_ comes first, since PreviewSkin asks SelectedSkin, which would otherwise return an
  // unlisted stored skin instead of the clicked one. The hue bar follows the preview because it
  // reads its base colour from the skin now shown.
  lbSkin.OnClick = [this](TObject*) {
    skinPicked_ = true;
    PreviewSkin();
    DrawHueBar();
  };
  Place(imHue, gbSkin, 22, 198, 101, 11);
  Place(tbSkinHue, gbSkin, 8, 210, 128, 28);
  tbSkinHue.SetRange(0, 100);
  tbSkinHue.OnChange = [this](TObject*) { PreviewSkin(); };

  Place(gbCaption, *this, 152, 0, 274, 72, "Caption");
  Place(cbCaptionNoFullScr, gbCaption, 8, 16, 258, 17, "Do not show in full screen mode");
  Place(cbCaptionWnd, gbCaption, 8, 33, 258, 17, "Always show in window mode");
  Place(cbBrandBorder, gbCaption, 8, 50, 258, 17, "New border");
  // MarkRestart and the comparison in SavePrefs name the same three boxes: border, tray and logo.
  // A new setting that needs a restart must go into both.
  MarkRestart(cbBrandBorder);
  Place(rgControlPanel, *this, 152, 74, 274, 76, "Control panel");
  rgControlPanel.SetItems({"Normal mode", "Remember panels state (Mode 1)", "Remember panels state (Mode 2)"});
  rgControlPanel.SetItemIndex(0);
  // The hint tells the three modes apart: the first does not remember whether the panels are
  // visible; the second keeps the windowed state when going to full screen; the third turns the
  // panel off in full screen and restores it on the way back to the window.
  rgControlPanel.SetHint("Обычный режим - Состояние видимости панелей не запоминается.\r\n"
                         "Метод № 1 - Состояние панелей при переходе в  Полный Экран остается таким же как и в Оконном режиме.\r\n"
                         "Метод № 2 - При переходе в Полный экран панель всегда выключена. При возврате в Оконный режим "
                         "показ панели восстанвливается до исходного.");
  Place(gbWindow, *this, 152, 152, 274, 134, "Window");
  // Seven rows of 17 pixels: the last starts at 15 + 6 * 17 = 117 and ends at 134, the full height
  // of the group, so an eighth row needs a taller group. The spelled-out std::pair in the first
  // entry sets the type for the braced ones after it.
  int y = 15;
  for (auto [box, text] : {std::pair{&cbShowHints, "Show hints"}, {&cbMinimizeToTray, "Minimize to tray"},
                           {&cbMultiInstance, "Allow multiple instances"}, {&cbReversePlayTime, "Reverse playback time"},
                           {&cbStickyWindow, "Snap to desktop edges"}, {&cbDoNotAcrossWorkArea, "Don't across border of screen"},
                           {&cbHideLogo, "Show logo"}}) {
    Place(*box, gbWindow, 8, y, 258, 17, text);
    y += 17;
  }
  MarkRestart(cbMinimizeToTray);
  MarkRestart(cbHideLogo);
  Place(gbAlbumCover, *this, 152, 288, 274, 48, "Album cover");
  Place(cbCoverResize, gbAlbumCover, 8, 15, 258, 15, "Adjust window size");
  Place(cbCoverCenter, gbAlbumCover, 8, 31, 258, 15, "Align center");
}

void TCPInterface::LoadLanguages() {
  lbLang.SetItems({"Russian", "English"});
  // The lists show names of files and devices, which are in the system's
  // code page.
  for (const std::string& name : FindFileNames(ExeDir() + "Langs\\*.txt")) lbLang.Add(AnsiToUtf8(ChangeFileExt(name, "")));
  const std::string stored = AnsiToUtf8(PrefsOrNone().ReadString("FrontEnd.Language"));
  // The first entry is the default. The loop does not stop at a match, so of two equal names, as
  // with an English.txt in Langs beside the fixed English, the later one is selected.
  lbLang.SetItemIndex(0);
  for (int i = 0; i < lbLang.Count(); ++i)
    if (lbLang[i] == stored) lbLang.SetItemIndex(i);
}

void TCPInterface::LoadSkins() {
  lbSkin.Clear();
  // The spaces and angle brackets belong to these two names: SelectedSkin returns the entry as it
  // stands and that text is stored.
  lbSkin.Add(" <GI> ");
  lbSkin.Add(" <XP.Blue> ");
  const std::string folder = ExeDir() + "Skins\\";
  ForEachEntry(folder + "*.*", [&](const WIN32_FIND_DATAA& data) {
    const std::string name = data.cFileName;
    // A folder is a skin only when it holds interface.xml; the return keeps folders out of the
    // extension tests.
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (name != "." && name != ".." && FileExists(folder + name + "\\interface.xml")) lbSkin.Add(AnsiToUtf8(name));
      return;
    }
    // Upper case makes the test ignore the case of the extension. Pictures lose theirs and
    // packages keep it: blue.bmp is listed as blue, red.kzs as red.kzs.
    const std::string ext = UpperCase(ExtractFileExt(name));
    if (ext == ".BMP") lbSkin.Add(AnsiToUtf8(ChangeFileExt(name, "")));
    else if (ext == ".KZS") lbSkin.Add(AnsiToUtf8(name));
  });
  const std::string stored = AnsiToUtf8(PrefsOrNone().ReadString("FrontEnd.Skin"));
  lbSkin.SetItemIndex(0);
  skinListed_ = false;
  for (int i = 0; i < lbSkin.Count(); ++i)
    if (lbSkin[i] == stored) {
      lbSkin.SetItemIndex(i);
      skinListed_ = true;
    }
}

std::string TCPInterface::SelectedLanguage() const {
  const int index = lbLang.ItemIndex();
  return index >= 0 ? Utf8ToAnsi(lbLang[index]) : std::string();
}

// The result is in the system's code page, like the stored preference, so callers compare the two
// directly.
std::string TCPInterface::SelectedSkin() const {
  // A stored skin the list cannot show (a ZIP skin, a ".KSZ" package) stays
  // until the user picks another: OK for any other change must not replace it.
  if (!skinListed_ && !skinPicked_) return PrefsOrNone().ReadString("FrontEnd.Skin");
  const int index = lbSkin.ItemIndex();
  return index >= 0 ? Utf8ToAnsi(lbSkin[index]) : std::string();
}

void TCPInterface::DrawHueBar() {
  // The skin's base colour (grey without a skin picture) turned through the hues.
  const TColor base = SkinColor(761, 114, clGray);
  TBitmap& bar = imHue.Picture();
  const int w = imHue.Width();
  bar.SetSize(w, imHue.Height());
  for (int x = 0; x < w; ++x) {
    // Each column starts again from the base colour, as the conversion back to RGB writes into the
    // same object. A TColor keeps red in the lowest byte, then green, then blue.
    TColorSpace c;
    c.Red = base & 0xFF;
    c.Green = (base >> 8) & 0xFF;
    c.Blue = (base >> 16) & 0xFF;
    c.RGBToHSL();
    // The hue runs on a circle of 256 steps. With the width of 101, column 50 adds 50 * 255 / 100
    // = 127, so a base hue of 200 becomes 327 % 256 = 71. The last column adds 255, one step short
    // of a full turn. The width must be above 1 for the division.
    c.Hue = (c.Hue + x * 255 / (w - 1)) % 256;
    c.HSLToRGB();
    bar.Canvas().Pen = TPen{RGBColor(c.Red, c.Green, c.Blue)};
    bar.Canvas().MoveTo(x, 0);
    bar.Canvas().LineTo(x, bar.Height());
  }
  imHue.Invalidate();
}

void TCPInterface::LoadPrefs() {
  LoadLanguages();
  LoadSkins();
  DrawHueBar();
  LoadCheck(cbCaptionWnd, "FrontEnd.AlwaysWindowCaption");
  LoadCheck(cbCaptionNoFullScr, "FrontEnd.NeverFullScrCaption");
  LoadCheck(cbBrandBorder, "FrontEnd.BrandBorder");
  rgControlPanel.SetItemIndex(PrefsOrNone().ReadInteger("FrontEnd.RememberPanelsState"));
  LoadCheck(cbStickyWindow, "FrontEnd.Sticky");
  LoadCheck(cbShowHints, "FrontEnd.ShowHints");
  LoadCheck(cbMultiInstance, "FrontEnd.MultiInstance");
  LoadCheck(cbMinimizeToTray, "FrontEnd.MinimizeToTray");
  LoadCheck(cbReversePlayTime, "FrontEnd.ReversePlayTime");
  LoadCheck(cbDoNotAcrossWorkArea, "FrontEnd.DoNotAcrossWorkArea");
  LoadCheck(cbHideLogo, "FrontEnd.HideLogo");
  LoadCheck(cbCoverResize, "OnOpen.CoverResize");
  LoadCheck(cbCoverCenter, "OnOpen.CoverCenter");
  const int hue = PrefsOrNone().ReadInteger("FrontEnd.Skin.Hue");
  // The bar's position is read back after setting it, so the preview follows what the bar really
  // took, and an unchanged hue costs no reapplying of the skin.
  const int before = tbSkinHue.Position();
  tbSkinHue.SetPosition(hue);
  if (tbSkinHue.Position() != before) PreviewSkin();
  LoadCheck(cbSkinRandom, "FrontEnd.Skin.Random");
  lbSkin.SetEnabled(!cbSkinRandom.Checked());
}

void TCPInterface::PreviewSkin() {
  // Both choices are read before the preferences are touched, since SelectedSkin may itself read
  // the stored skin.
  const std::string skin = SelectedSkin();
  const int hue = tbSkinHue.Position();
  {
    // The braces end keep's life right after ReapplySkin, so the stored skin and hue are back
    // before anything else runs; the program keeps the previewed look until the next reapply.
    TKeepPrefs keep("FrontEnd.Skin", "FrontEnd.Skin.Hue");
    PrefsOrNone().WriteString("FrontEnd.Skin", skin);
    PrefsOrNone().WriteInteger("FrontEnd.Skin.Hue", hue);
    ReapplySkin();
  }
  // Brings the page's form back to the top of the z-order without moving or resizing it.
  // HandleAllocated keeps a preview during loading from touching a window that does not exist yet.
  if (TForm* form = ParentForm(); form && form->HandleAllocated())
    SetWindowPos(form->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void TCPInterface::ApplyLanguage() {
  const std::string language = SelectedLanguage();
  // An unchanged language is not loaded again. The new one is stored first, because LoadLanguage
  // takes no argument.
  if (language == PrefsOrNone().ReadString("FrontEnd.Language")) return;
  PrefsOrNone().WriteString("FrontEnd.Language", language);
  if (Core) Core->LoadLanguage();
}

void TCPInterface::ApplySkin() {
  const std::string skin = SelectedSkin();
  if (skin == PrefsOrNone().ReadString("FrontEnd.Skin")) return;
  PrefsOrNone().WriteString("FrontEnd.Skin", skin);
  ReapplySkin();
}

void TCPInterface::SavePrefs() {
  const TXMLPrefs prefs = PrefsOrNone();
  // The hue has to be stored before ApplySkin, which reapplies skin and hue together from the
  // preferences.
  prefs.WriteInteger("FrontEnd.Skin.Hue", tbSkinHue.Position());
  ApplyLanguage();
  ApplySkin();
  // Must stand before the SaveCheck calls: once they have written the boxes, the comparison would
  // find no difference and no restart would be asked for.
  NeedsRestart = cbBrandBorder.Checked() != prefs.ReadBool("FrontEnd.BrandBorder") ||
                 cbMinimizeToTray.Checked() != prefs.ReadBool("FrontEnd.MinimizeToTray") ||
                 cbHideLogo.Checked() != prefs.ReadBool("FrontEnd.HideLogo");
  SaveCheck(cbCaptionWnd, "FrontEnd.AlwaysWindowCaption");
  SaveCheck(cbCaptionNoFullScr, "FrontEnd.NeverFullScrCaption");
  SaveCheck(cbBrandBorder, "FrontEnd.BrandBorder");
  prefs.WriteInteger("FrontEnd.RememberPanelsState", rgControlPanel.ItemIndex());
  SaveCheck(cbStickyWindow, "FrontEnd.Sticky");
  SaveCheck(cbShowHints, "FrontEnd.ShowHints");
  SaveCheck(cbMultiInstance, "FrontEnd.MultiInstance");
  SaveCheck(cbMinimizeToTray, "FrontEnd.MinimizeToTray");
  SaveCheck(cbReversePlayTime, "FrontEnd.ReversePlayTime");
  SaveCheck(cbDoNotAcrossWorkArea, "FrontEnd.DoNotAcrossWorkArea");
  SaveCheck(cbHideLogo, "FrontEnd.HideLogo");
  SaveCheck(cbCoverResize, "OnOpen.CoverResize");
  SaveCheck(cbCoverCenter, "OnOpen.CoverCenter");
  SaveCheck(cbSkinRandom, "FrontEnd.Skin.Random");
  // Hints take effect at once, without a restart.
  if (TfrMain* main = MainWindow()) main->SetShowHint(cbShowHints.Checked());
}

void TCPInterface::FormDestroy() {
  // A previewed skin or hue that was not stored goes back to the stored one.
  const TXMLPrefs prefs = PrefsOrNone();
  // After SavePrefs the page and the preferences agree, so nothing is reapplied. ReapplySkin needs
  // no arguments here because the preferences still hold the stored skin and hue, whatever was
  // previewed.
  if (SelectedSkin() != prefs.ReadString("FrontEnd.Skin") || tbSkinHue.Position() != prefs.ReadInteger("FrontEnd.Skin.Hue"))
    ReapplySkin();
  TConfigPageForm::FormDestroy();
}

void TCPInterface::Localize() {
  gbLang.SetCaption(Padded(LangText("Config.Language")));
  gbSkin.SetCaption(Padded(LangText("Config.Skin")));
  cbSkinRandom.SetCaption(LangText("Config.SkinRandom"));
  gbCaption.SetCaption(Padded(LangText("Config.Caption")));
  cbCaptionNoFullScr.SetCaption(LangText("Config.Caption.NoFullScr"));
  cbCaptionWnd.SetCaption(LangText("Config.Caption.Window"));
  cbBrandBorder.SetCaption(LangText("Config.Caption.Border"));
  rgControlPanel.SetCaption(Padded(LangText("Config.Interface.ControlPanel")));
  // SetItems replaces the texts, so the choice is kept aside and set again; otherwise a change of
  // language could lose a choice not yet stored.
  const int panelMode = rgControlPanel.ItemIndex();
  rgControlPanel.SetItems({LangText("Config.Interface.NormalMode"), LangText("Config.Interface.Mode1"),
                           LangText("Config.Interface.Mode2")});
  rgControlPanel.SetItemIndex(panelMode);
  gbWindow.SetCaption(Padded(LangText("Config.Window")));
  cbStickyWindow.SetCaption(LangText("Config.Window.Sticky"));
  cbDoNotAcrossWorkArea.SetCaption(LangText("Config.Window.DoNotAcrossWorkArea"));
  cbShowHints.SetCaption(LangText("Config.Window.Hints"));
  cbMinimizeToTray.SetCaption(LangText("Config.Window.Tray"));
  cbMultiInstance.SetCaption(LangText("Config.Window.MultiInstance"));
  cbReversePlayTime.SetCaption(LangText("Config.Window.ReversePlayTime"));
  cbHideLogo.SetCaption(LangText("Config.Window.HideLogo"));
  gbAlbumCover.SetCaption(Padded(LangText("Config.Interface.AlbumCover")));
  cbCoverResize.SetCaption(LangText("Config.Interface.Cover.Resize"));
  cbCoverCenter.SetCaption(LangText("Config.Interface.Cover.Center"));
}

// ---- Mouse

namespace {
// One row per group on the mouse page. Pointers to members name the controls without an object, so
// a single static table serves whichever page is given with this->*. ItemKey is a prefix: the
// item's number is added to it.
struct TMouseList {
  TGroupBox TCPMouse::*Group;
  TComboBox TCPMouse::*List;
  const char* Key;
  const char* Caption;
  const char* LangKey;
  const char* ItemKey;
  std::vector<const char*> Items;
};

const std::vector<TMouseList>& MouseLists() {
  // Built once, at the first call. The order of rows decides where the groups stand, and the order
  // of Items is the meaning of the stored index: with Pause first for Mouse.Left, 0 means Pause,
  // so new items belong at the end.
  static const std::vector<TMouseList> lists = {
      {&TCPMouse::gbMouseLeft, &TCPMouse::cbMouseLeft, "Mouse.Left", "Left button", "Config.Mouse.Left", "Config.Mouse.Left.",
       {"Pause", "Move window", "Mute sound", "Pause / Drag window", "Pause / Pause - Drag window"}},
      {&TCPMouse::gbMouseRight, &TCPMouse::cbMouseRight, "Mouse.Right", "Right button", "Config.Mouse.Right",
       "Config.Mouse.Right.", {"Show/Hide control panel", "Popup menu", "Show/Hide playlist"}},
      {&TCPMouse::gbMouseMiddle, &TCPMouse::cbMouseMiddle, "Mouse.Middle", "Middle button", "Config.Mouse.Middle",
       "Config.Mouse.Middle.", {"Window / Full Screen", "Minimize", "Pause", "Switch wheel function"}},
      {&TCPMouse::gbMouseLeftDbl, &TCPMouse::cbMouseLeftDbl, "Mouse.LeftDbl", "Left button, double",
       "Config.Mouse.LeftDbl", "Config.Mouse.LeftDbl.", {"Pause", "Full screen", "Do nothing"}},
      {&TCPMouse::gbAdditionalKeys, &TCPMouse::cbAdditionalkeys, "Mouse.Additional", "Additional keys",
       "Config.Mouse.AdditionalKeys", "Config.Mouse.AdditionalKeys.", {"Volume", "Next / Previous track", "Seek", "Jump"}},
      {&TCPMouse::gbMouseWheel, &TCPMouse::cbMouseWheel, "Mouse.Wheel", "Wheel", "Config.Mouse.Wheel", "Config.Mouse.Wheel.",
       {"Sound volume", "Seek", "Brightness", "Contrast", "Saturation", "Video size", "Speed play"}},
  };
  return lists;
}
} // namespace

TCPMouse::TCPMouse() {
  SetBounds(0, 0, 429, 339);
  int i = 0;
  for (const TMouseList& l : MouseLists()) {
    TGroupBox& group = this->*l.Group;
    TComboBox& list = this->*l.List;
    // Two columns 212 apart and rows 54 apart: the entry with i = 3 lands at 4 + 1 * 212 = 216
    // across and 2 + 1 * 54 = 56 down.
    Place(group, *this, 4 + (i % 2) * 212, 2 + (i / 2) * 54, 206, 50, l.Caption);
    Place(list, group, 8, 20, 190, 21);
    std::vector<std::string> items(l.Items.begin(), l.Items.end());
    list.SetItems(items);
    ++i;
  }
  Place(cbMouseWheelInvert, *this, 220, 166, 206, 17, "Reverse wheel direction");
  Place(lbHideMouse, *this, 8, 198, 110, 16, "Hide mouse after");
  Place(edMouseTimeout, *this, 120, 194, 40, 21);
  // The user changes the number through the arrows alone, so it cannot leave their range of 0 to
  // 30.
  edMouseTimeout.SetReadOnly(true);
  Place(udMouseTimeout, *this, 160, 194, 16, 21);
  udMouseTimeout.SetRange(0, 30);
  udMouseTimeout.OnClick = [this](TObject*, TUDBtnType) { edMouseTimeout.SetText(std::to_string(udMouseTimeout.Position())); };
  Place(lbMouseInactivity, *this, 182, 198, 200, 16, "second(s) of inactivity");
  Place(cbHoverCPanel, *this, 8, 224, 400, 17, "Show control panel on mouse hover");
  // The hint says that the panel shows in full screen when the pointer hovers, with no change to
  // the size of the video.
  cbHoverCPanel.SetHint("Показ панели управления в Полноэкранном режиме при наведении курсора.\r\n"
                        "Без изменения размеров видео.");
}

void TCPMouse::LoadPrefs() {
  const TXMLPrefs prefs = PrefsOrNone();
  cbMouseLeft.SetItemIndex(prefs.ReadInteger("Mouse.Left"));
  cbMouseLeftDbl.SetItemIndex(prefs.ReadInteger("Mouse.LeftDbl"));
  cbMouseMiddle.SetItemIndex(prefs.ReadInteger("Mouse.Middle"));
  cbMouseWheel.SetItemIndex(prefs.ReadInteger("Mouse.Wheel"));
  LoadCheck(cbMouseWheelInvert, "Mouse.WheelInvert");
  cbMouseRight.SetItemIndex(prefs.ReadInteger("Mouse.Right"));
  // Clamped as an int before the cast to 16 bits: 40000 becomes 30, where the cast alone would
  // turn it negative. The edit box is then filled from the arrows' position, so it shows the
  // clamped number and not the stored one.
  udMouseTimeout.SetPosition(static_cast<std::int16_t>(std::clamp(prefs.ReadInteger("Mouse.TimeOut"), 0, 30)));
  edMouseTimeout.SetText(std::to_string(udMouseTimeout.Position()));
  LoadCheck(cbHoverCPanel, "Mouse.HoverCPanel");
  cbAdditionalkeys.SetItemIndex(prefs.ReadInteger("Mouse.Additional"));
}

void TCPMouse::SavePrefs() {
  const TXMLPrefs prefs = PrefsOrNone();
  prefs.WriteInteger("Mouse.Left", cbMouseLeft.ItemIndex());
  prefs.WriteInteger("Mouse.LeftDbl", cbMouseLeftDbl.ItemIndex());
  prefs.WriteInteger("Mouse.Middle", cbMouseMiddle.ItemIndex());
  prefs.WriteInteger("Mouse.Wheel", cbMouseWheel.ItemIndex());
  SaveCheck(cbMouseWheelInvert, "Mouse.WheelInvert");
  prefs.WriteInteger("Mouse.Right", cbMouseRight.ItemIndex());
  prefs.WriteInteger("Mouse.TimeOut", udMouseTimeout.Position());
  SaveCheck(cbHoverCPanel, "Mouse.HoverCPanel");
  prefs.WriteInteger("Mouse.Additional", cbAdditionalkeys.ItemIndex());
}

void TCPMouse::Localize() {
  for (const TMouseList& l : MouseLists()) {
    (this->*l.Group).SetCaption(Padded(LangText(l.LangKey)));
    TComboBox& list = this->*l.List;
    // Items are replaced in place, so their number and order stay and the stored indexes keep
    // their meaning; the third item of the left-button list takes the text of Config.Mouse.Left.2.
    for (int i = 0; i < list.Count(); ++i) list.SetItem(i, LangText(l.ItemKey + std::to_string(i)));
  }
  cbMouseWheelInvert.SetCaption(LangText("Config.Mouse.Wheel.Invert"));
  lbHideMouse.SetCaption(LangText("Config.Mouse.HideMouse"));
  lbMouseInactivity.SetCaption(LangText("Config.Mouse.Inactivity"));
  cbHoverCPanel.SetCaption(LangText("Config.Mouse.HoverCPanel"));
}

// ---- Events

TCPEvents::TCPEvents() {
  SetBounds(0, 0, 393, 339);
  Place(gbOnStart, *this, 4, 0, 385, 56, "On player start");
  Place(cbOnStartResize, gbOnStart, 8, 16, 370, 17, "Set default size");
  MarkRestart(cbOnStartResize);
  cbOnStartResize.SetChecked(true);
  // The hint says what the setting does at start: reset the size, move the window to the centre
  // and show the control panel.
  cbOnStartResize.SetHint("Сбросить размеры, переместить окно в центр, отобразить панель управления ");
  Place(cbAlwaysPrMonitor, gbOnStart, 8, 34, 370, 17, "Always start on primary display");
  Place(gbOnOpen, *this, 4, 58, 385, 160, "On file load");
  int y = 16;
  for (auto [box, text] : {std::pair{&cbEvOpenResize, "Resize to movie bounds"}, {&cbEvOpenCenter, "Move window to screen center"},
                           {&cbEvOpenFullScreen, "Switch to fullscreen"}, {&cbEvOpenHidePanels, "Hide control panel"},
                           {&cbSeekLast, "Seek to last playing position"}, {&cbApplySettings, "Apply saved settings"},
                           {&cbOnAutoSeek, "Automatically seek Opening/Ending"},
                           {&cbSearchForSimilarFiles, "Add to the list with the same name"}}) {
    Place(*box, gbOnOpen, 8, y, 370, 17, text);
    y += 17;
  }
  cbEvOpenResize.SetChecked(true);
  cbEvOpenCenter.SetChecked(true);
  cbApplySettings.SetChecked(true);
  cbSeekLast.SetHint("Перематывает на то место где был остановлен файл в последний раз");
  cbApplySettings.SetHint("Восстановление выставленных вами настроек Пропорций - Яркости - Контрастности - Насыщенности");
  // According to the hint, the user marks the end of the opening or the start of the ending, by
  // default with the O key, and it works only for videos of about the same length.
  cbOnAutoSeek.SetHint("Отмечаем время конца опенинга или начала эндинга, по умолчанию кнопка \"O\"; Работает только для "
                       "видео, примерно одной продолжительности");
  cbSearchForSimilarFiles.SetHint("Добавляет схожие по названию файлы в список. Удобно для сериалов");
  Place(rgOnPLEnd, *this, 4, 220, 160, 78, "On playlist end");
  rgOnPLEnd.SetItems({"Do nothing", "Close player", "Power off"});
  rgOnPLEnd.SetItemIndex(0);
  Place(cbOnDoneRewind, *this, 170, 226, 220, 17, "Rewind on playback finish");
  cbOnDoneRewind.SetChecked(true);
  Place(cbOnMinimizePause, *this, 170, 250, 220, 17, "Pause video when minimized");
  Place(cbRestorePlayback, *this, 180, 270, 210, 17, "Resume playback");
  cbRestorePlayback.SetEnabled(false);
  cbOnMinimizePause.OnClick = [this](TObject*) { cbOnMinimizePauseClick(); };
}

void TCPEvents::cbOnMinimizePauseClick() { cbRestorePlayback.SetEnabled(cbOnMinimizePause.Checked()); }

void TCPEvents::LoadPrefs() {
  LoadCheck(cbOnStartResize, "OnStart.Resize");
  LoadCheck(cbAlwaysPrMonitor, "OnStart.AlwaysPrMonitor");
  LoadCheck(cbEvOpenHidePanels, "OnOpen.HidePanels");
  LoadCheck(cbEvOpenFullScreen, "OnOpen.FullScreen");
  LoadCheck(cbEvOpenResize, "OnOpen.Resize");
  LoadCheck(cbEvOpenCenter, "OnOpen.Center");
  LoadCheck(cbOnAutoSeek, "OnOpen.AutoSeek");
  rgOnPLEnd.SetItemIndex(PrefsOrNone().ReadInteger("Playlist.OnPlayListEnd"));
  LoadCheck(cbOnMinimizePause, "OnMinimize.Pause");
  // Called directly, so that the enabled state of Resume playback fits the value just loaded and
  // does not depend on a click.
  cbOnMinimizePauseClick();
  LoadCheck(cbRestorePlayback, "OnMinimize.RestorePlayback");
  LoadCheck(cbApplySettings, "OnOpen.ApplySettings");
  LoadCheck(cbSearchForSimilarFiles, "OnOpen.SearchForSimilarFiles");
  LoadCheck(cbSeekLast, "OnOpen.SeekLastPos");
  LoadCheck(cbOnDoneRewind, "OnDone.Rewind");
}

void TCPEvents::SavePrefs() {
  SaveCheck(cbAlwaysPrMonitor, "OnStart.AlwaysPrMonitor");
  SaveCheck(cbEvOpenHidePanels, "OnOpen.HidePanels");
  SaveCheck(cbEvOpenFullScreen, "OnOpen.FullScreen");
  SaveCheck(cbEvOpenResize, "OnOpen.Resize");
  SaveCheck(cbEvOpenCenter, "OnOpen.Center");
  SaveCheck(cbOnAutoSeek, "OnOpen.AutoSeek");
  PrefsOrNone().WriteInteger("Playlist.OnPlayListEnd", rgOnPLEnd.ItemIndex());
  SaveCheck(cbOnMinimizePause, "OnMinimize.Pause");
  SaveCheck(cbRestorePlayback, "OnMinimize.RestorePlayback");
  SaveCheck(cbSearchForSimilarFiles, "OnOpen.SearchForSimilarFiles");
  SaveCheck(cbSeekLast, "OnOpen.SeekLastPos");
  SaveCheck(cbApplySettings, "OnOpen.ApplySettings");
  SaveCheck(cbOnDoneRewind, "OnDone.Rewind");
  // The comparison comes before the write, which would wipe out the difference. NeedsRestart is
  // set for a change and otherwise left as it was.
  if (cbOnStartResize.Checked() != PrefsOrNone().ReadBool("OnStart.Resize")) {
    SaveCheck(cbOnStartResize, "OnStart.Resize");
    NeedsRestart = true;
  }
}

void TCPEvents::Localize() {
  gbOnStart.SetCaption(Padded(LangText("Config.OnStart")));
  cbOnStartResize.SetCaption(LangText("Config.OnStart.Resize"));
  cbAlwaysPrMonitor.SetCaption(LangText("Config.OnStart.AlwaysPrMonitor"));
  gbOnOpen.SetCaption(Padded(LangText("Config.OnLoad")));
  cbEvOpenResize.SetCaption(LangText("Config.OnLoad.Resize"));
  cbEvOpenCenter.SetCaption(LangText("Config.OnLoad.Center"));
  cbEvOpenFullScreen.SetCaption(LangText("Config.OnLoad.FullScreen"));
  cbEvOpenHidePanels.SetCaption(LangText("Config.OnLoad.HidePanel"));
  cbSeekLast.SetCaption(LangText("Config.OnLoad.SeekLastPos"));
  cbApplySettings.SetCaption(LangText("Config.OnLoad.ApplySettings"));
  cbOnAutoSeek.SetCaption(LangText("Config.OnLoad.OnAutoSeek"));
  cbSearchForSimilarFiles.SetCaption(LangText("Config.OnLoad.SearchForSimilarFiles"));
  cbOnDoneRewind.SetCaption(LangText("Config.OnDone.Rewind"));
  rgOnPLEnd.SetCaption(Padded(LangText("Config.OnPLEnd")));
  // Held across SetItems, as on the interface page, so that translating does not change the
  // choice.
  const int index = rgOnPLEnd.ItemIndex();
  rgOnPLEnd.SetItems({LangText("Config.OnPLEnd.0"), LangText("Config.OnPLEnd.1"), LangText("Config.OnPLEnd.2")});
  rgOnPLEnd.SetItemIndex(index);
  cbOnMinimizePause.SetCaption(LangText("Config.OnMinimize.Pause"));
  cbRestorePlayback.SetCaption(LangText("Config.OnMinimize.RestorePlayback"));
}

// ---- Sound

TCPSound::TCPSound() {
  SetBounds(0, 0, 429, 339);
  Place(gbVolumeControl, *this, 4, 0, 418, 56, "Volume control");
  Place(cbVolumeWave, gbVolumeControl, 8, 16, 400, 17, "Adjust all digital devices volume");
  Place(cbVolumeMaster, gbVolumeControl, 8, 34, 400, 17, "Adjust a whole system volume");
  Place(gbSoundOut, *this, 4, 60, 418, 52, "Default sound device and track");
  Place(cbSoundDevice, gbSoundOut, 8, 20, 332, 21);
  Place(cbDefAudioStream, gbSoundOut, 348, 20, 62, 21);
  // The preference holds the index, not the number shown: track 3 is stored as 2.
  cbDefAudioStream.SetItems({"1", "2", "3", "4", "5"});
  Place(cbAddSound, *this, 12, 120, 400, 17, "Load sound with the same name");
  MarkRestart(cbAddSound);
  cbAddSound.SetHint("Типы файлов - WAV - MP3 - OGG - WMA - AC3 - AAC - MKA");
  Place(cbForce44, *this, 12, 140, 400, 17, "Force sound output to 44 KHz");
  cbForce44.SetChecked(true);
  Place(cbEqualizer, *this, 12, 160, 400, 17, "Use audio processing");
}

void TCPSound::LoadPrefs() {
  LoadCheck(cbVolumeWave, "Sound.VolumeWave");
  LoadCheck(cbVolumeMaster, "Sound.VolumeMaster");
  LoadCheck(cbAddSound, "Sound.AddSound");
  LoadCheck(cbForce44, "Sound.Force44");
  cbDefAudioStream.SetItemIndex(PrefsOrNone().ReadInteger("Sound.DefaultStream"));
  LoadCheck(cbEqualizer, "Sound.Equalizer.Enabled");
  LoadDevices();
}

void TCPSound::LoadDevices() {
  std::vector<std::string> devices;
  // An exception while listing the devices must not stop the rest of the page from loading.
  try {
    TSoundOut().ListOutDevices(devices);
  } catch (...) {
    // No device list: the list stays empty.
  }
  for (std::string& device : devices) device = AnsiToUtf8(device);
  cbSoundDevice.SetItems(devices);
  const std::string stored = AnsiToUtf8(PrefsOrNone().ReadString("Sound.OutDevice"));
  // The first device is the default; a stored name that differs in case alone still matches,
  // because CompareText ignores case.
  cbSoundDevice.SetItemIndex(0);
  for (int i = 0; i < cbSoundDevice.Count(); ++i)
    if (CompareText(cbSoundDevice[i], stored) == 0) cbSoundDevice.SetItemIndex(i);
}

void TCPSound::SavePrefs() {
  const TXMLPrefs prefs = PrefsOrNone();
  SaveCheck(cbVolumeWave, "Sound.VolumeWave");
  SaveCheck(cbVolumeMaster, "Sound.VolumeMaster");
  SaveCheck(cbAddSound, "Sound.AddSound");
  SaveCheck(cbForce44, "Sound.Force44");
  prefs.WriteInteger("Sound.DefaultStream", cbDefAudioStream.ItemIndex());
  const std::string device = Utf8ToAnsi(cbSoundDevice.Text());
  // Compared before it is written, so that NeedsReplay is set only for a device other than the
  // stored one; the equalizer switch below follows the same pattern.
  if (prefs.ReadString("Sound.OutDevice") != device) {
    prefs.WriteString("Sound.OutDevice", device);
    NeedsReplay = true;
  }
  if (cbEqualizer.Checked() != prefs.ReadBool("Sound.Equalizer.Enabled")) {
    SaveCheck(cbEqualizer, "Sound.Equalizer.Enabled");
    NeedsReplay = true;
  }
}

void TCPSound::Localize() {
  gbVolumeControl.SetCaption(Padded(LangText("Config.Sound.VolumeControl")));
  cbVolumeWave.SetCaption(LangText("Config.Sound.VolumeControl.Wave"));
  cbVolumeMaster.SetCaption(LangText("Config.Sound.VolumeControl.Master"));
  gbSoundOut.SetCaption(Padded(LangText("Config.Sound.DeviceDefaultTrack")));
  cbAddSound.SetCaption(LangText("Config.Sound.AddSound"));
  cbForce44.SetCaption(LangText("Config.Sound.Force44KHz"));
  cbEqualizer.SetCaption(LangText("Config.Sound.UseEqualizer"));
}

// ---- System

TCPSystem::TCPSystem() {
  SetBounds(0, 0, 429, 313);
  Place(cbHighPriority, *this, 12, 8, 400, 17, "Set high process priority");
  Place(cbCPUUsage, *this, 12, 28, 400, 17, "Show CPU usage");
  MarkRestart(cbCPUUsage);
  Place(cbMultiUser, *this, 12, 48, 400, 17, "Preferences for non-admin users");
  cbMultiUser.OnClick = [this](TObject*) { rbUserPrefs.SetEnabled(cbMultiUser.Checked()); };
  Place(rbUserPrefs, *this, 28, 68, 390, 62, "User prefs");
  rbUserPrefs.SetItems({"All User", "Single user"});
  rbUserPrefs.SetEnabled(false);
  Place(gbAutoUpdate, *this, 4, 136, 418, 56, "AutoUpdate");
  Place(cbNotifyAboutNewVersion, gbAutoUpdate, 8, 16, 400, 17, "Check new stable version");
  cbNotifyAboutNewVersion.OnClick = [this](TObject*) {
    cbNotifyAboutNewBetaVersion.SetEnabled(cbNotifyAboutNewVersion.Checked());
  };
  Place(cbNotifyAboutNewBetaVersion, gbAutoUpdate, 8, 34, 400, 17, "Check new beta version");
  Place(pnExeName, *this, 0, 290, 420, 23);
  pnExeName.SetAlign(alBottom);
  pnExeName.SetCursor(crHandPoint);
  // The path is fetched at each paint and converted from the system's code page, so there is no
  // caption to keep up to date; LoadPrefs has only to invalidate the panel.
  pnExeName.OnPaint = [this](TObject*) {
    pnExeName.Canvas().Brush.Style = bsClear;
    pnExeName.Canvas().TextOut(4, 4, " " + AnsiToUtf8(Core ? Core->GetExeName() : std::string()));
  };
  pnExeName.OnClick = [this](TObject*) { pnExeNameClick(); };
  // A null verb asks the shell for its default action, which for a folder is to open it. Tests can
  // put their own function here.
  OpenFolder = [](const std::string& folder) {
    ShellExecuteA(nullptr, nullptr, folder.c_str(), nullptr, nullptr, SW_SHOWMAXIMIZED);
  };
}

void TCPSystem::LoadPrefs() {
  LoadCheck(cbHighPriority, "Core.HighPriority");
  LoadCheck(cbCPUUsage, "Plugins.CPUUsage.Enabled");
  LoadCheck(cbMultiUser, "App.IsMultiUser");
  rbUserPrefs.SetEnabled(cbMultiUser.Checked());
  // On a system that is not NT the box is cleared and locked, whatever the preference says.
  // Without Core or its SystemHelper the system stays unknown and the box is left as loaded.
  if (Core && Core->SystemHelper && !Core->SystemHelper->IsWinNT()) {
    cbMultiUser.SetChecked(false);
    cbMultiUser.SetEnabled(false);
  }
  rbUserPrefs.SetItemIndex(PrefsOrNone().ReadInteger("App.UserPrefs"));
  LoadCheck(cbNotifyAboutNewVersion, "Core.NotifyNewVerAvailable");
  LoadCheck(cbNotifyAboutNewBetaVersion, "Core.NotifyNewBetaVerAvailable");
  pnExeName.Invalidate(); // it shows the program's path, left-aligned
  // Has to follow the loading of the stable-version box, on which the beta box depends.
  cbNotifyAboutNewBetaVersion.SetEnabled(cbNotifyAboutNewVersion.Checked());
}

void TCPSystem::SavePrefs() {
  const TXMLPrefs prefs = PrefsOrNone();
  // Read before the box is written two lines below, or the change would go unnoticed.
  if (cbCPUUsage.Checked() != prefs.ReadBool("Plugins.CPUUsage.Enabled")) NeedsRestart = true;
  SaveCheck(cbHighPriority, "Core.HighPriority");
  SaveCheck(cbCPUUsage, "Plugins.CPUUsage.Enabled");
  SaveCheck(cbMultiUser, "App.IsMultiUser");
  SaveCheck(cbNotifyAboutNewVersion, "Core.NotifyNewVerAvailable");
  SaveCheck(cbNotifyAboutNewBetaVersion, "Core.NotifyNewBetaVerAvailable");
  prefs.WriteInteger("App.UserPrefs", rbUserPrefs.ItemIndex());
  // The priority applies to the running process at once, even when unchanged; unchecking goes back
  // to normal. GetCurrentProcess gives a pseudo handle, which needs no closing.
  SetPriorityClass(GetCurrentProcess(), cbHighPriority.Checked() ? HIGH_PRIORITY_CLASS : NORMAL_PRIORITY_CLASS);
}

void TCPSystem::pnExeNameClick() {
  // An empty std::function throws when called, hence the test. ExtractFilePath cuts the file name
  // off, so the folder opens and the program is not started again.
  if (Core && OpenFolder) OpenFolder(ExtractFilePath(Core->GetExeName()));
}

void TCPSystem::Localize() {
  cbHighPriority.SetCaption(LangText("Config.HighPriority"));
  cbCPUUsage.SetCaption(LangText("Config.CPUUsage"));
  cbMultiUser.SetCaption(LangText("Config.MultiUser"));
  rbUserPrefs.SetCaption(Padded(LangText("Config.UserPrefs")));
  const int index = rbUserPrefs.ItemIndex();
  rbUserPrefs.SetItems({LangText("Config.UserPrefs.0"), LangText("Config.UserPrefs.1")});
  rbUserPrefs.SetItemIndex(index);
  gbAutoUpdate.SetCaption(Padded(LangText("Config.AutoUpdate")));
  cbNotifyAboutNewVersion.SetCaption(LangText("Config.AutoUpdate.NewVersion"));
  cbNotifyAboutNewBetaVersion.SetCaption(LangText("Config.AutoUpdate.BetaVersion"));
}
