// The main window's context menu, its embedded play grid and the advanced
// playlist window: what links them to the window and the player.
#include "MainUnit.h"

#include "AudioPropsModel.h"
#include "CmdC.h"
#include "Commands.h"
#include "CoreServices.h"
#include "DShowHlp.h"
#include "FileModels.h"
#include "MultiLog.h"
#include "PlayList.h"
#include "SysUtils.h"

#include <algorithm>

using namespace classlib;

// Hands the grid and the menu callbacks instead of pointers, so each use sees the current player
// host, list and skin, even after these are replaced. Most capture this, so they must not be
// called once the window is gone.
void TfrMain::WireLists() {
  TPlayGridSite& site = PlaylistGrid.Site;
  site.List = [this]() -> TPlayListBase* { return PlayerHost ? PlayerHost->GetPlayList() : nullptr; };
  site.HasSkin = [this] { return HasSkinImage(); };
  site.SkinPixel = [this](int x, int y) { return SkinPixel(x, y); };
  site.DrawSkin = [this](TCanvas& canvas, const TRect& source, int x, int y) { DrawSkinImage(canvas, source, x, y); };
  // No value means that no skin package supplies a colour, either because none is loaded or
  // because its area is too small.
  site.PackageSelectionColor = [this]() -> std::optional<TColor> {
    return SkinPackageLoaded ? PackageSelectionColor() : std::nullopt;
  };
  site.CurrentFileName = [this] { return GetCurrentFileName(); };
  site.MediaOpen = [] {
    const TDirectShowHelper* helper = DirectShowHelper.get();
    return helper && (helper->HasVideo || helper->HasAudio);
  };
  // Clearing first removes the marks of the entry shown before, which may have had more bookmarks.
  site.ShowMarks = [this](const TPlayEntry& entry) {
    SeekBar.ClearMarks();
    for (int i = 0; i < entry.BookmarkCount(); ++i) SeekBar.SetMark(i, entry.Bookmarks[i].Position);
  };
  // -1 stands for a duration that cannot be probed because there is no host or no probe.
  site.ProbeDuration = [this](const std::string& fileName) -> std::int64_t {
    const auto probe = PlayerHost ? PlayerHost->DurationProbe() : nullptr;
    return probe ? probe(fileName) : -1;
  };
  // Sent rather than posted, so the window's answer is there to be returned as the result of the
  // grid's own message.
  site.ForwardWheel = [this](TMessage& m) {
    m.Result = SendMessageA(Handle(), WM_MOUSEWHEEL, m.WParam, m.LParam);
  };
  site.PanelVisible = [this] { return pnPlayList.Visible(); };
  site.ContextMenu = [this] { ShowPopupMenu(); };

  PopupMenu.Skin.HasSkin = [this] { return HasSkinImage(); };
  PopupMenu.Skin.Pixel = [this](int x, int y) { return SkinPixel(x, y); };
  PopupMenu.Skin.Draw = [this](TCanvas& canvas, const TRect& source, int x, int y) {
    DrawSkinImage(canvas, source, x, y);
  };
  PopupMenu.Skin.MenuPics = [this] { return MenuPics.get(); };
  PopupMenu.Skin.MenuBG = [this] { return MenuBG.get(); };
  PopupMenu.OnTitle = [](int title) {
    if (DirectShowHelper) DirectShowHelper->PlayDVDTitle(title);
  };
  PopupMenu.OnAudioLanguage = [](int stream) {
    if (DirectShowHelper) DirectShowHelper->SelectDVDAudioStream(stream);
  };
}

// Gathers what the menu builders need: values are read now, while names, keys and check marks are
// looked up through callbacks. Without a list, helper or audio model the fields concerned keep
// their defaults.
TMenuState TfrMain::MenuState() const {
  TMenuState s;
  s.CommandName = [](std::int32_t id) { return TCommandCenter::GetCommandName(id); };
  s.CommandKey = [](std::int32_t id) { return CommandCenter ? CommandCenter->GetKey(id) : std::string(); };
  s.IsChecked = [this](std::int32_t id) { return IsCommandChecked(id); };
  s.Lang = [](const std::string& key) { return LangText(key); };
  s.CategoryName = [](int k) { return TCommandCenter::GetCategoryName(k); };
  s.FileOpen = !GetCurrentFileName().empty();
  if (const TPlayList* list = PlayerHost ? PlayerHost->GetPlayList() : nullptr) {
    s.EntryCount = list->Count();
    s.CurrentIndex = list->GetCurrentIndex();
  }
  s.CursorEntry = PlaylistGrid.Model.CursorEntry;
  s.PlayListVisible = pnPlayList.Visible();
  s.PlayListExternal = PrefsOrNone().ReadInteger("PlayList.External") == 1;
  if (TDirectShowHelper* helper = DirectShowHelper.get()) {
    s.HasVideo = helper->HasVideo;
    s.DVDMode = helper->IsDVD;
    if (s.DVDMode) {
      s.DVDTitles = helper->GetDVDTitleCount();
      const int languages = helper->GetDVDAudioLanguages();
      // Bounded by both the reported count and the names actually held, so a shorter name list is
      // not overrun.
      for (int i = 0; i < languages && i < static_cast<int>(helper->DVDAudioLanguages.size()); ++i)
        s.DVDAudioLanguages.push_back(AnsiToUtf8(helper->DVDAudioLanguages[i]));
    }
  }
  if (const TFileModels* models = PlayerHost ? PlayerHost->GetFileModels() : nullptr; models && models->Audio) {
    const TAudioPropsModel& audio = *models->Audio;
    s.HasAudioModel = true;
    // In selector mode only the streams marked present count; otherwise there is one stream per
    // stream model.
    s.AudioStreams = audio.SelectorMode
                         ? static_cast<int>(std::count_if(audio.Streams.begin(), audio.Streams.end(),
                                                          [](const auto& stream) { return stream.Present; }))
                         : static_cast<int>(audio.StreamModels.size());
  }
  // A bit mask with bit 0 for A:, so a machine with just C: and D: gives 4 + 8 = 12.
  s.Drives = GetLogicalDrives();
  return s;
}

// Takes the colour from a single pixel, 1 right and 20 down from the area's corner. The area must
// therefore be at least 2 wide and 21 high, or that pixel would lie outside it.
std::optional<TColor> TfrMain::PackageSelectionColor() const {
  if (!OptiBuilder) return std::nullopt;
  TOptiArea cp;
  OptiBuilder->Resource.GetArea("CP.bg", cp);
  if (!cp.Bitmap || cp.Width() <= 1 || cp.Height() <= 20) return std::nullopt;
  return ColorOfPixel(cp.Bitmap->Pixel(cp.Rect.Left + 1, cp.Rect.Top + 20));
}

void TfrMain::ShowPopupMenu() {
  Log("+TfrMain.ShowPopupMenu");
  const TMenuState state = MenuState();
  // The mouse position at this moment picks the menu, whatever asked for it.
  if (PlaylistGrid.IsMouseOver()) PopupMenu.BuildPlayListMenu(state);
  else PopupMenu.BuildFullMenu(state);
  PopupMenu.Target = Handle();
  POINT p{};
  GetCursorPos(&p);
  // Set before the menu opens: the timer keeps the cursor visible while this is true, even in full
  // screen after the cursor countdown has run out.
  MenuShown = true;
  PopupMenu.Popup(p.x, p.y);
  Log("-TfrMain.ShowPopupMenu");
}

// Only the sign of delta counts, not its size; 0 moves down.
void TfrMain::MoveSelected(int delta) {
  if (delta < 0) PlaylistGrid.MoveSelectedUp();
  else PlaylistGrid.MoveSelectedDown();
}

void TfrMain::ToggleAdvPlayList() {
  const auto setModel = [](int value) {
    if (Core && Core->ModelManager) Core->ModelManager->SetInt("Window.PlayList", value);
  };
  // A window that exists but is hidden falls through and is shown again instead of being closed.
  if (AdvPList && AdvPList->Visible()) {
    SetStayOnTop(AdvPList->Handle(), false);
    AdvPList->Hide();
    // The button stays down while the embedded playlist still shows.
    SetButtonDown(cmd::Playlist, pnPlayList.Visible());
    // Reads the button back after it was set, so the model stays 1 while the embedded playlist is
    // visible.
    setModel(IsButtonDown(cmd::Playlist) ? 1 : 0);
    AdvPList.reset();
    return;
  }
  if (!AdvPList) AdvPList = std::make_unique<TfrAdvPList>(PlayerHost);
  AdvPList->Show();
  // The window may be new, so it is given the main window's shuffle, mute and volume state.
  AdvPList->Synchronize(Buttons[btShuffle]->Down, Buttons[btMute]->Down, VolumeBar.Position());
  SetButtonDown(cmd::Playlist, true);
  setModel(1);
  // Above a main window that stays on top or fills the screen.
  SetStayOnTop(AdvPList->Handle(), true);
}

// Drops the window without touching the playlist button or the model value, unlike the toggle.
// Does nothing when there is no window.
void TfrMain::FreeAdvPlayList() {
  if (!AdvPList) return;
  AdvPList->Hide();
  AdvPList.reset();
}
