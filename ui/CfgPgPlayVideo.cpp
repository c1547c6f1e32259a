// The playlist and video pages.
#include "CfgPages.h"
#include "CfgPgHelpers.h"

#include "ColorNames.h"
#include "Config.h"
#include "CoreServices.h"
#include "Dialogs.h"
#include "Forms.h"
#include "MainUnit.h"
#include "SysUtils.h"

using namespace classlib;

// ---- PlayList

TCPPlayList::TCPPlayList() {
  SetBounds(0, 0, 367, 339);
  Place(rgColor, *this, 4, 0, 200, 60, "Color");
  // The index is stored as PlayList.UseSkinColor: 0 takes the page's own colours and 1 the skin's.
  // Swapping the items would turn the meaning of saved settings round.
  rgColor.SetItems({"Always the same", "According selected skin"});
  rgColor.SetItemIndex(0);
  rgColor.OnClick = [this](TObject*) { rgColorClick(); };
  Place(gbAdvColor, *this, 4, 62, 200, 124, "Color: additionally");
  Place(Label1, gbAdvColor, 8, 20, 80, 16, "Cursor color");
  Place(Label2, gbAdvColor, 8, 46, 80, 16, "Background color");
  Place(Label3, gbAdvColor, 8, 72, 80, 16, "Repeated color");
  // Each combo box sits 4 above the label it belongs to, at 16, 42 and 68 against 20, 46 and 72.
  // The first pair fixes the element type for the list.
  for (auto [box, top] : {std::pair{&cbSelectionColor, 16}, {&cbBackgroundColor, 42}, {&cbRepeatFont, 68}}) {
    Place(*box, gbAdvColor, 92, top, 100, 22);
    box->SetItemHeight(16);
  }
  // The list's own colour is set as well, because the item handler paints only the rows. Seven
  // rows of 18 take 126 of the 180 height, and the space below them shows the control's colour.
  cbBackgroundColor.OnChange = [this](TObject*) {
    lbPList.SetColor(cbBackgroundColor.Selected());
    UpdatePreview();
  };
  // One handler serves both boxes. A repaint is enough, since the draw code reads the selected
  // colours from the boxes each time.
  cbSelectionColor.OnChange = cbRepeatFont.OnChange = [this](TObject*) { UpdatePreview(); };
  Place(bbFont, gbAdvColor, 92, 94, 100, 24, "Font");
  bbFont.OnClick = [this](TObject*) { bbFontClick(); };
  Place(rgExternal, *this, 4, 188, 200, 56, "Default");
  rgExternal.SetItems({"Embedded playlist", "Separate playlist"});
  rgExternal.SetItemIndex(0);
  int y = 246;
  for (auto [box, text] : {std::pair{&cbNumbers, "Show numbers"}, {&cbDuration, "Show duration"},
                           {&cbIntPLState, "Remember (Open/Close)"}, {&cbGetNamesFromFileTags, "Get track name from tags"},
                           {&cbEraseOnExit, "Clear on exit"}, {&cbAddInsteadReplacing, "Add files instead replacing"}}) {
    Place(*box, *this, 8, y, 350, 15, text);
    y += 15;
  }
  Place(lbPList, *this, 210, 6, 152, 180);
  // Owner drawing sends each row through lbPListDrawItem, and the fixed style gives all rows the
  // one height set by SetItemHeight.
  lbPList.SetStyle(lbOwnerDrawFixed);
  lbPList.SetItemHeight(18);
  lbPList.SetColor(clBlack);
  TFont font;
  font.Name = "MS Sans Serif";
  font.Height = -11;
  font.Color = clAqua;
  lbPList.SetFont(font);
  // Sample rows in the form "01. MediaFile1.avi": the first number is padded to two digits, the
  // second is not.
  for (int i = 1; i <= 7; ++i) lbPList.Add(Format("%.2d. MediaFile%d.avi", i, i));
  lbPList.OnDrawItem = [this](TWinControl*, int index, const TRect& rect, TOwnerDrawState state) {
    lbPListDrawItem(index, rect, state);
  };
  // Repaints the whole list on a press or key, so the row that loses the selection is redrawn
  // along with the one that gains it.
  lbPList.OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { lbPList.Invalidate(); };
  lbPList.OnKeyDown = [this](TObject*, WORD&, TShiftState) { lbPList.Invalidate(); };
}

// Fits the row height to the current font and screen resolution and redraws the list. Call it
// after the list's font has been set, because the height is worked out from that font. The list is
// hidden during the change and the page repainted before it comes back.
void TCPPlayList::UpdatePreview() {
  lbPList.Hide();
  lbPList.SetItemHeight(PreviewItemHeight(lbPList.Font().Size(), Screen.PixelsPerInch()));
  Repaint();
  lbPList.Show();
  lbPList.Invalidate();
}

void TCPPlayList::LoadPrefs() {
  const TXMLPrefs prefs = PrefsOrNone();
  // Starts from the font the list already has, so without a font helper the design font simply
  // stays.
  TFont font = lbPList.Font();
  if (Core && Core->FontHelper) Core->FontHelper->LoadFont(font, "PlayList.Font");
  lbPList.SetFont(font);
  UpdatePreview();
  rgColor.SetItemIndex(prefs.ReadInteger("PlayList.UseSkinColor"));
  // Called directly, so the colour boxes are enabled or disabled to suit the loaded mode even if
  // setting the index raises no click.
  rgColorClick();
  rgExternal.SetItemIndex(prefs.ReadInteger("PlayList.External"));
  LoadCheck(cbNumbers, "PlayList.ShowNumbers");
  LoadCheck(cbDuration, "PlayList.ShowDuration");
  // The texts are read once, before the parsing, so both ways of reading a colour work on the same
  // strings.
  const std::string texts[3] = {prefs.ReadString("PlayList.SelectionColor"), prefs.ReadString("PlayList.BackgroundColor"),
                                prefs.ReadString("PlayList.RepeatFileColor")};
  TColorBox* boxes[3] = {&cbSelectionColor, &cbBackgroundColor, &cbRepeatFont};
  // The three colours are read in one format or the other as a set. If the second text raises
  // EConvertError, the first box has already been set, and the handler sets all three again with
  // StringToColor. An exception from that second pass is not caught here and leaves LoadPrefs.
  try {
    for (int i = 0; i < 3; ++i) boxes[i]->SetSelected(ColorFromPrefText(texts[i]));
  } catch (const EConvertError&) {
    for (int i = 0; i < 3; ++i) boxes[i]->SetSelected(StringToColor(texts[i]));
  }
  LoadCheck(cbIntPLState, "PlayList.OpenState.Enabled");
  LoadCheck(cbGetNamesFromFileTags, "PlayList.GetNamesFromFileTags");
  LoadCheck(cbEraseOnExit, "PlayList.EraseOnExit");
  LoadCheck(cbAddInsteadReplacing, "PlayList.AddInsteadReplacing");
  // Only the own-colour mode takes the background from the box; in skin mode the list keeps the
  // colour it has.
  if (prefs.ReadInteger("PlayList.UseSkinColor") == 0) lbPList.SetColor(cbBackgroundColor.Selected());
  // Selects the third sample row, so the preview shows the cursor colour next to ordinary rows.
  lbPList.SetItemIndex(2);
}

void TCPPlayList::SavePrefs() {
  const TXMLPrefs prefs = PrefsOrNone();
  SaveCheck(cbNumbers, "PlayList.ShowNumbers");
  SaveCheck(cbDuration, "PlayList.ShowDuration");
  SaveCheck(cbIntPLState, "PlayList.OpenState.Enabled");
  // ColorPrefText gets the colour as picked and also its ColorToRGB form, because a system colour
  // is an index and has no RGB value until it is resolved.
  for (auto [box, key] : {std::pair{&cbSelectionColor, "PlayList.SelectionColor"}, {&cbBackgroundColor, "PlayList.BackgroundColor"},
                          {&cbRepeatFont, "PlayList.RepeatFileColor"}})
    prefs.WriteString(key, ColorPrefText(box->Selected(), static_cast<TColor>(ColorToRGB(box->Selected()))));
  SaveCheck(cbGetNamesFromFileTags, "PlayList.GetNamesFromFileTags");
  prefs.WriteInteger("PlayList.UseSkinColor", rgColor.ItemIndex());
  prefs.WriteInteger("PlayList.External", rgExternal.ItemIndex());
  SaveCheck(cbEraseOnExit, "PlayList.EraseOnExit");
  SaveCheck(cbAddInsteadReplacing, "PlayList.AddInsteadReplacing");
  // The list's font is the working copy of the font setting; bbFontClick changes nothing else, so
  // a pick is stored here.
  if (Core && Core->FontHelper) Core->FontHelper->SaveFont(lbPList.Font(), "PlayList.Font");
  // The play grid takes the new look; a shown playlist panel is shown anew.
  if (frMain) {
    // The grid belongs to TfrMain, so the pointer is narrowed first. The reload follows the writes
    // above, when the new font and colours are already stored.
    if (auto* main = dynamic_cast<TfrMain*>(frMain)) {
      main->PlaylistGrid.LoadFont();
      main->PlaylistGrid.LoadColors();
    }
    // Hiding and showing again happens only for a visible playlist, so saving the settings does
    // not open one the user has closed.
    if (frMain->PlayListVisible()) {
      frMain->ShowPlayList(false);
      frMain->ShowPlayList(true);
    }
  }
}

// Paints one sample row, either in the colours chosen on this page or in those of the skin. It
// reads the controls and not the preferences, so unsaved choices show at once.
void TCPPlayList::lbPListDrawItem(int index, const TRect& rect, TOwnerDrawState state) {
  TCanvas& canvas = lbPList.Canvas();
  const bool selected = (state & odSelected) != 0;
  // Any index other than 0 takes the skin branch, including -1 for no selection. In this first
  // branch selection changes only the background; the text keeps the list font's colour.
  if (rgColor.ItemIndex() == 0) {
    canvas.Brush = TBrush{selected ? cbSelectionColor.Selected() : cbBackgroundColor.Selected(), bsSolid};
    canvas.Font = lbPList.Font();
  } else {
    // The skin's colours; the defaults where the skin picture has no pixel.
    // A skin package gives the selection colour from its picture "CP.bg".
    const TfrMain* main = MainWindow();
    // The condition covers both tests: without a main window or a package skin the result is
    // nullopt, and main is not dereferenced. An empty result makes the next line read the skin
    // pixel.
    const std::optional<TColor> package = main && SkinIsPackage ? main->PackageSelectionColor() : std::nullopt;
    // The last argument is the colour used when the picture has no such pixel, so the preview
    // still has a usable colour without a full skin.
    const TColor selection = package ? *package : SkinColor(773, 107, clBlue);
    canvas.Brush = TBrush{selected ? selection : SkinColor(773, 109, clBlack), bsSolid};
    // The font is copied whole before its colour is replaced. The other order would lose the
    // skin's text colour.
    canvas.Font = lbPList.Font();
    canvas.Font.Color = selected ? SkinColor(762, 104, clWhite) : SkinColor(771, 104, clAqua);
  }
  // The background has to be filled before the text is drawn, or it would cover it.
  canvas.FillRect(rect);
  canvas.TextOut(rect.Left + 4, rect.Top, lbPList[index]);
}

// Repaints the preview for the new colour mode and enables the colour boxes only for mode 0. With
// an index other than 0 or 1 the boxes keep their present state. LoadPrefs calls this as well as
// the click handler.
void TCPPlayList::rgColorClick() {
  lbPList.Invalidate();
  const int index = rgColor.ItemIndex();
  if (index != 0 && index != 1) return;
  for (TColorBox* box : {&cbSelectionColor, &cbBackgroundColor, &cbRepeatFont}) box->SetEnabled(index == 0);
}

void TCPPlayList::bbFontClick() {
  TFontDialog dialog;
  if (Core && Core->FontHelper) Core->FontHelper->AssignFont(lbPList.Font(), dialog.Font);
  LendTopmostForDialog(true);
  const bool ok = dialog.Execute();
  // Placed before the test for cancel, so the topmost state is taken back on both ways out.
  LendTopmostForDialog(false);
  if (!ok) return;
  // The current list font is the base for the result, so attributes that AssignFont leaves alone
  // are kept.
  TFont font = lbPList.Font();
  if (Core && Core->FontHelper) Core->FontHelper->AssignFont(dialog.Font, font);
  lbPList.SetFont(font);
  // A new font can need another row height, so a plain repaint would not be enough.
  UpdatePreview();
}

void TCPPlayList::Localize() {
  bbFont.SetCaption(LangText("Config.Font"));
  rgColor.SetCaption(Padded(LangText("Config.Color")));
  // SetItems replaces the list, so the index is kept across it. The same variable is used again
  // for rgExternal below, which makes the order of read, replace and restore matter.
  int index = rgColor.ItemIndex();
  rgColor.SetItems({LangText("Config.PlayList.Color.0"), LangText("Config.PlayList.Color.1")});
  rgColor.SetItemIndex(index);
  gbAdvColor.SetCaption(Padded(LangText("Config.PlayList.ColorAddition")));
  Label1.SetCaption(LangText("Config.PlayList.Color.Cursor"));
  Label2.SetCaption(LangText("Config.PlayList.Color.BGround"));
  Label3.SetCaption(LangText("Config.PlayList.Color.RepeatFile"));
  rgExternal.SetCaption(Padded(LangText("Config.PlayList.External")));
  index = rgExternal.ItemIndex();
  rgExternal.SetItems({LangText("Config.PlayList.External.0"), LangText("Config.PlayList.External.1")});
  rgExternal.SetItemIndex(index);
  cbNumbers.SetCaption(LangText("Config.PlayList.ShowNumbers"));
  cbDuration.SetCaption(LangText("Config.PlayList.ShowDuration"));
  cbIntPLState.SetCaption(LangText("Config.PlayList.RememberOpenClose"));
  cbGetNamesFromFileTags.SetCaption(LangText("Config.PlayList.GetTagFileName"));
  cbEraseOnExit.SetCaption(LangText("Config.Playlist.Clear"));
  cbAddInsteadReplacing.SetCaption(LangText("Config.Playlist.AddInsteadReplacing"));
}

// ---- Video

TCPVideo::TCPVideo() {
  SetBounds(0, 0, 429, 339);
  Place(lblRenderer, *this, 8, 8, 130, 16, "Use video renderer:");
  Place(cbbVideoRenderer, *this, 140, 4, 200, 21);
  // The position in this list is what Video.VideoRenderer stores, so a new entry belongs at the
  // end; one put in the middle would shift existing settings.
  cbbVideoRenderer.SetItems({"Default Renderer", "Video Renderer", "Video Mixing Renderer 7", "Video Mixing Renderer 9",
                             "Haali Video Renderer", "Enhanced Video Renderer"});
  Place(cbVideoProcessor, *this, 8, 30, 200, 17, "Use video processing");
  cbVideoProcessor.SetHint("Позволяет изменять \"Пропорции видео\", настраивать \"Контрастность, Яркость, Насыщенность\"");
  Place(cbForceOverlay, *this, 8, 48, 200, 17, "Force overlay usage");
  Place(cbOnTopWhilePlay, *this, 8, 66, 200, 17, "On Top while Playing");
  Place(gbFullScreen, *this, 216, 28, 204, 76, "Full screen");
  Place(cbStayOnTopInFullScreenMode, gbFullScreen, 8, 16, 188, 17, "Stay on top");
  Place(cbFullScrMode, gbFullScreen, 8, 34, 188, 17, "Switch resolution to:");
  // The mode button is usable only while switching is on. LoadPrefs sets the same state directly.
  cbFullScrMode.OnClick = [this](TObject*) { btScrMode.SetEnabled(cbFullScrMode.Checked()); };
  Place(btScrMode, gbFullScreen, 24, 52, 172, 20);
  btScrMode.OnClick = [this](TObject*) { LoadDisplayModes(); };
  Place(gbSpeedCgange, *this, 4, 106, 206, 76, "");
  Place(lbSpeedChange, gbSpeedCgange, 8, 14, 100, 16, "Speed change:");
  Place(lbSpeed, gbSpeedCgange, 120, 14, 60, 16);
  Place(tbSpeed, gbSpeedCgange, 4, 32, 196, 26);
  // The slider counts tenths, so 1 to 20 means a speed of 0.1 to 2.0, and the start position 13 is
  // 1.3. The end labels below have to match this range.
  tbSpeed.SetRange(1, 20);
  tbSpeed.SetPosition(13);
  tbSpeed.OnChange = [this](TObject*) { tbSpeedChange(); };
  Place(lbSpeedMin, gbSpeedCgange, 8, 58, 30, 14, "0,1");
  Place(lbSpeedMax, gbSpeedCgange, 176, 58, 24, 14, "2,0");
  Place(gbSeek, *this, 216, 106, 204, 76, "Seek");
  Place(lbKeySeek, gbSeek, 8, 18, 130, 16, "By keys, in seconds");
  Place(edKeySeek, gbSeek, 146, 14, 50, 20);
  Place(lbKeyJump, gbSeek, 8, 38, 130, 16, "Jump, in seconds");
  Place(edKeyJump, gbSeek, 146, 34, 50, 20);
  Place(cbKeyFrameSeek, gbSeek, 8, 56, 188, 17, "By key frames");
  Place(gbAspectRatio, *this, 4, 184, 416, 70, "Aspect ratio");
  Place(cbAspectRatioForced, gbAspectRatio, 8, 16, 200, 17, "Set forced aspect ratio");
  cbAspectRatioForced.OnClick = [this](TObject*) { cbAspectRatio.SetEnabled(cbAspectRatioForced.Checked()); };
  Place(cbAspectRatio, gbAspectRatio, 8, 38, 200, 21);
  // The order is fixed twice over: the index is stored as Video.AspectRatio, and Localize works
  // out each entry's text key from it.
  cbAspectRatio.SetItems({"Как есть", "16:9", "4:3", "По Ширине", "По Высоте", "Особые пропорции", "Без сохранения пропорций"});
  Place(lbAspectRatioCustom, gbAspectRatio, 220, 18, 190, 16, "Custom aspect ratio:");
  Place(edAspectRatio, gbAspectRatio, 220, 38, 100, 20);
  // The ratio is free text. LoadPrefs and SavePrefs pass it on as typed, without checking or
  // parsing it.
  edAspectRatio.SetText("47 : 20");
  Place(gbSSDir, *this, 4, 256, 416, 80, "Screenshot folder");
  Place(edScrShDir, gbSSDir, 8, 16, 362, 20);
  edScrShDir.SetText("{MyDocs}");
  Place(btScrShDir, gbSSDir, 374, 16, 34, 20, "...");
  btScrShDir.OnClick = [this](TObject*) { btScrShDirClick(); };
  Place(rbJPG, gbSSDir, 8, 40, 60, 17, "JPG");
  Place(rbBMP, gbSSDir, 72, 40, 60, 17, "BMP");
  Place(cbCreateRelatedDirectoryName, gbSSDir, 8, 58, 396, 17, "Create folder with videofile name");
}

// Shows the chosen mode on the button. The Chosen fields are the working copy: LoadPrefs and
// DisplayModeClick set them, and SavePrefs stores them.
void TCPVideo::ShowChosenMode() { btScrMode.SetCaption(DisplayModeCaption({ChosenWidth, ChosenHeight, ChosenDepth})); }

void TCPVideo::LoadPrefs() {
  const TXMLPrefs prefs = PrefsOrNone();
  tbSpeed.SetPosition(prefs.ReadInteger("Video.SpeedPlayRate"));
  // Called directly, so the speed label is right even when the loaded position equals the present
  // one and raises no change.
  tbSpeedChange();
  LoadCheck(cbCreateRelatedDirectoryName, "Video.CreateRelatedDirectoryName");
  LoadCheck(cbStayOnTopInFullScreenMode, "Video.StayOnTopInFullScreenMode");
  LoadCheck(cbFullScrMode, "Video.ChangeResolution");
  btScrMode.SetEnabled(cbFullScrMode.Checked());
  // Width, height and depth form one mode, so they are read together before the button caption is
  // built from them.
  ChosenWidth = prefs.ReadInteger("Video.ChangeResolution.Width");
  ChosenHeight = prefs.ReadInteger("Video.ChangeResolution.Height");
  ChosenDepth = prefs.ReadInteger("Video.ChangeResolution.Depth");
  ShowChosenMode();
  LoadCheck(cbForceOverlay, "Video.ForceOverlay");
  LoadCheck(cbVideoProcessor, "Video.VideoProcessor");
  cbbVideoRenderer.SetItemIndex(prefs.ReadInteger("Video.VideoRenderer"));
  edAspectRatio.SetText(AnsiToUtf8(prefs.ReadString("Video.AspectRatioCustom")));
  LoadCheck(cbKeyFrameSeek, "Seek.KeyFrameSeek");
  edKeySeek.SetText(AnsiToUtf8(prefs.ReadString("Seek.KeySeek")));
  edKeyJump.SetText(AnsiToUtf8(prefs.ReadString("Seek.KeyJump")));
  edScrShDir.SetText(AnsiToUtf8(prefs.ReadString("App.ScreenShotDir")));
  // BMP is the default; the last line of this method switches to JPG when the stored flag is set.
  rbBMP.SetChecked(true);
  cbAspectRatio.SetItemIndex(prefs.ReadInteger("Video.AspectRatio"));
  LoadCheck(cbAspectRatioForced, "Video.AspectRatioForced");
  cbAspectRatio.SetEnabled(cbAspectRatioForced.Checked());
  LoadCheck(cbOnTopWhilePlay, "Video.OnTopWhilePlay");
  if (prefs.ReadBool("App.ScreenShotJPEG")) rbJPG.SetChecked(true);
}

void TCPVideo::SavePrefs() {
  const TXMLPrefs prefs = PrefsOrNone();
  prefs.WriteInteger("Video.SpeedPlayRate", tbSpeed.Position());
  SaveCheck(cbCreateRelatedDirectoryName, "Video.CreateRelatedDirectoryName");
  SaveCheck(cbStayOnTopInFullScreenMode, "Video.StayOnTopInFullScreenMode");
  SaveCheck(cbFullScrMode, "Video.ChangeResolution");
  prefs.WriteInteger("Video.ChangeResolution.Width", ChosenWidth);
  prefs.WriteInteger("Video.ChangeResolution.Height", ChosenHeight);
  prefs.WriteInteger("Video.ChangeResolution.Depth", ChosenDepth);
  SaveCheck(cbForceOverlay, "Video.ForceOverlay");
  prefs.WriteString("Video.AspectRatioCustom", Utf8ToAnsi(edAspectRatio.Text()));
  SaveCheck(cbKeyFrameSeek, "Seek.KeyFrameSeek");
  prefs.WriteString("Seek.KeySeek", Utf8ToAnsi(edKeySeek.Text()));
  prefs.WriteString("Seek.KeyJump", Utf8ToAnsi(edKeyJump.Text()));
  prefs.WriteString("App.ScreenShotDir", Utf8ToAnsi(edScrShDir.Text()));
  prefs.WriteInteger("Video.AspectRatio", cbAspectRatio.ItemIndex());
  SaveCheck(cbAspectRatioForced, "Video.AspectRatioForced");
  SaveCheck(cbOnTopWhilePlay, "Video.OnTopWhilePlay");
  // Compares with the stored value before writing it, since afterwards the difference could no
  // longer be seen. NeedsReplay is set only on a real change and is not cleared here.
  if (cbVideoProcessor.Checked() != prefs.ReadBool("Video.VideoProcessor")) {
    SaveCheck(cbVideoProcessor, "Video.VideoProcessor");
    NeedsReplay = true;
  }
  // The same comparison for the renderer. A new renderer also writes the video processing box
  // again and asks for a replay, even when that box has not changed.
  if (prefs.ReadInteger("Video.VideoRenderer") != cbbVideoRenderer.ItemIndex()) {
    prefs.WriteInteger("Video.VideoRenderer", cbbVideoRenderer.ItemIndex());
    SaveCheck(cbVideoProcessor, "Video.VideoProcessor");
    NeedsReplay = true;
  }
  prefs.WriteBool("App.ScreenShotJPEG", rbJPG.Checked());
}

// Shows the slider position as a speed with the user's decimal sign. Position 13 gives 1.3 and
// then "x1.3", which becomes "x1,3" where the locale uses a comma.
void TCPVideo::tbSpeedChange() {
  // Begins as a point, so if the locale call writes nothing the text keeps its point.
  char separator[4] = ".";
  GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, sizeof separator);
  std::string text = Format("x%1.1f", tbSpeed.Position() / 10.0);
  // The separator may be longer than one character, so it replaces the point as a string. Without
  // a point in the text, nothing is changed.
  if (const auto dot = text.find('.'); dot != std::string::npos) text.replace(dot, 1, separator);
  lbSpeed.SetCaption(text);
}

// Rebuilds the list of display modes and its menu on each press of the button, then opens the
// menu. The list stays in DisplayModes because the menu items refer to it by index.
void TCPVideo::LoadDisplayModes() {
  DisplayModes.clear();
  DEVMODEA mode{};
  // The API requires the structure size to be filled in before the call.
  mode.dmSize = sizeof mode;
  // A null device name means the current display. Modes are numbered from 0, and the loop ends at
  // the first number the call refuses.
  for (DWORD n = 0; EnumDisplaySettingsA(nullptr, n, &mode); ++n)
    AddDisplayMode(DisplayModes, {static_cast<std::int32_t>(mode.dmPelsWidth), static_cast<std::int32_t>(mode.dmPelsHeight),
                                  static_cast<std::int32_t>(mode.dmBitsPerPel)});
  // Sorting must come before the menu is built: the items capture positions in this list, and a
  // later sort would make them point to other modes.
  SortDisplayModes(DisplayModes);
  const TXMLPrefs prefs = PrefsOrNone();
  // The tick is for the mode held in the preferences, so a mode picked since then shows on the
  // button and not in the menu.
  const TDisplayModeRec stored{prefs.ReadInteger("Video.ChangeResolution.Width"),
                               prefs.ReadInteger("Video.ChangeResolution.Height"),
                               prefs.ReadInteger("Video.ChangeResolution.Depth")};
  pmScrModes.Items.Clear();
  for (std::size_t i = 0; i < DisplayModes.size(); ++i) {
    const int index = static_cast<int>(i);
    // The index is captured by value, as each item needs its own number after the loop has ended.
    TMenuItem& item = pmScrModes.Items.Add(DisplayModeCaption(DisplayModes[i]), [this, index](TObject*) { DisplayModeClick(index); });
    // Starts a new menu column, with a dividing bar, wherever the colour depth differs from the
    // mode before. The test for i > 0 keeps the first item from looking at a predecessor it does
    // not have.
    if (i > 0 && DisplayModes[i].Bits != DisplayModes[i - 1].Bits) item.Break = mbBarBreak;
    item.Checked = DisplayModes[i] == stored;
  }
  // Client point (width, 0) is the button's top right corner, so the menu opens beside the button
  // and leaves its caption visible.
  const TPoint at = btScrMode.ClientToScreen({btScrMode.Width(), 0});
  pmScrModes.Popup(at.X, at.Y);
}

// Takes over the mode at this menu position. An index outside the present list is ignored. The
// choice stays in the Chosen fields and the button caption until SavePrefs runs.
void TCPVideo::DisplayModeClick(int index) {
  if (index < 0 || index >= static_cast<int>(DisplayModes.size())) return;
  const TDisplayModeRec& mode = DisplayModes[static_cast<std::size_t>(index)];
  ChosenWidth = mode.Width;
  ChosenHeight = mode.Height;
  ChosenDepth = mode.Bits;
  ShowChosenMode();
}

void TCPVideo::btScrShDirClick() {
  if (!Core || !Core->SystemHelper) return;
  const std::string folder = Core->SystemHelper->BrowseForFolder(Utf8ToAnsi(edScrShDir.Text()));
  // An empty result leaves the path alone, so cancelling cannot wipe the folder.
  if (!folder.empty()) edScrShDir.SetText(AnsiToUtf8(folder));
  TfrConfig* dialog = ConfigDialog();
  // Done whether or not a folder was chosen, as the topmost state does not depend on the answer.
  if (dialog && dialog->KeepsOnTop()) dialog->LendTopmost(Application.Handle(), false);
}

void TCPVideo::Localize() {
  lbSpeedChange.SetCaption(LangText("Config.SpeedChange"));
  cbForceOverlay.SetCaption(LangText("Config.ForceOverlay"));
  cbVideoProcessor.SetCaption(LangText("Config.VideoProcessor"));
  lblRenderer.SetCaption(LangText("Config.VideoRenderer"));
  cbOnTopWhilePlay.SetCaption(LangText("Config.OnTopWhilePlay"));
  gbFullScreen.SetCaption(Padded(LangText("Config.FullScreen")));
  cbStayOnTopInFullScreenMode.SetCaption(LangText("Config.FullScreen.StayOnTop"));
  cbFullScrMode.SetCaption(LangText("Config.FullScrMode"));
  gbSeek.SetCaption(Padded(LangText("Config.Seek")));
  lbKeySeek.SetCaption(LangText("Config.Seek.Keys"));
  lbKeyJump.SetCaption(LangText("Config.Seek.Jump"));
  cbKeyFrameSeek.SetCaption(LangText("Config.Seek.KeyFrame"));
  gbSSDir.SetCaption(Padded(LangText("Config.ScreenShotDir")));
  cbCreateRelatedDirectoryName.SetCaption(LangText("Config.ScreenShotDir.CreateRelatedDirectoryName"));
  gbAspectRatio.SetCaption(Padded(LangText("Config.Video.AspectRatio")));
  cbAspectRatioForced.SetCaption(LangText("Config.Video.AspectRatioForced"));
  // The text key comes from the position: entry 0 uses Command.305 and entry 6 uses Command.311.
  // Renaming in place keeps the selected entry, so no index has to be saved.
  for (int i = 0; i < cbAspectRatio.Count(); ++i) cbAspectRatio.SetItem(i, LangText(Format("Command.%.3d", 305 + i)));
  lbAspectRatioCustom.SetCaption(LangText("Config.AspectRatioCustom"));
}
