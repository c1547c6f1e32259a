// The main window's tool windows.
#include "About.h"
#include "AudioProps.h"
#include "Codecs.h"
#include "Commands.h"
#include "Config.h"
#include "CoreServices.h"
#include "DShowHlp.h"
#include "FileModels.h"
#include "Error.h"
#include "FilterChooser.h"
#include "Filters.h"
#include "MultiLog.h"
#include "Info.h"
#include "JumpToFile.h"
#include "MainUnit.h"
#include "PlayList.h"
#include "SubtitlesWnd.h"
#include "SysUtils.h"
#include "VideoProps.h"

#include <shellapi.h>

using namespace classlib;

namespace {
// A successful GetLocaleInfoA call counts the closing zero too, so a separator of "," returns 2
// and gives ','. A failure returns 0 and an empty setting returns 1; both fall back to '.'.
char UserDecimalSeparator() {
  char text[4] = {};
  return GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, text, sizeof text) > 1 ? text[0] : '.';
}
} // namespace

// Hides the form first, so its topmost state is settled before it reappears. That state is dropped
// and then set again if the main window is in full screen or held on top, since a normal window
// would open behind it.
void TfrMain::ShowToolWindow(TForm& form) {
  form.Hide();
  SetStayOnTop(form.Handle(), false);
  if (IsFullScreen() || Buttons[btStayOnTop]->Down) SetStayOnTop(form.Handle(), true);
  form.Show();
  BringWindowToTop(form.Handle());
  SetForegroundWindow(form.Handle());
}

// Refreshes the slots from the present form pointers, because forms come and go between calls. Run
// it just before ToolWindows.Hide or Restore; both of them skip an empty slot.
void TfrMain::GatherToolWindows() {
  ToolWindows.Window[TToolWindows::AudioProps] = frAudioProps;
  ToolWindows.Window[TToolWindows::VideoProps] = frVideoProps;
  ToolWindows.Window[TToolWindows::Subtitles] = frSubtitles;
  ToolWindows.Window[TToolWindows::Config] = ConfigDialog();
  ToolWindows.Window[TToolWindows::Filters] = frFilters;
  ToolWindows.Window[TToolWindows::AdvPList] = AdvPList.get();
  ToolWindows.Window[TToolWindows::JumpToFile] = frJumpToFile;
  ToolWindows.Window[TToolWindows::OpenURL] = frOpenURL;
  ToolWindows.Window[TToolWindows::Info] = frInfo;
  ToolWindows.Window[TToolWindows::FilterChooser] = frFilter;
  ToolWindows.Window[TToolWindows::Error] = frError;
  ToolWindows.CodecsWindow = frCodecs ? frCodecs->Handle() : nullptr;
  ToolWindows.Window[TToolWindows::About] = frAbout;
}

void TfrMain::ShowAudioProps() {
  if (!Buttons[btSoundSettings]->Active || !Core) return;
  // Created on first use and kept for later calls. Creation must set frAudioProps, as the pointer
  // is dereferenced below. The models are handed over as a function, not a pointer, so each
  // request gets the player's present ones.
  if (!frAudioProps)
    Application.CreateForm<TfrAudioProps>(*Core->ModelManager,
                                          [this] { return PlayerHost ? PlayerHost->GetFileModels() : nullptr; });
  ShowToolWindow(*frAudioProps);
}

void TfrMain::ShowVideoProps() {
  if (!Buttons[btVideoSettings]->Active || !Core) return;
  if (!frVideoProps) {
    TVideoPropsHost host;
    host.Helper = [] { return DirectShowHelper.get(); };
    host.VideoModel = [this]() -> TVideoPropsModel* {
      TFileModels* models = PlayerHost ? PlayerHost->GetFileModels() : nullptr;
      return models ? models->Video.get() : nullptr;
    };
    host.VideoRect = [this] { return VideoRect; };
    host.MainWindowRect = [this] { return BoundsRect(); };
    host.VideoAreaRect = [this] { return GetVideoAreaRect(); };
    Application.CreateForm<TfrVideoProps>(*Core->ModelManager, std::move(host));
  }
  ShowToolWindow(*frVideoProps);
}

void TfrMain::ShowSubtitles() {
  // CreateSubtitles returns without a form when there is no Core, so the check is needed here too,
  // before the dereference.
  if (!Core) return;
  CreateSubtitles();
  ShowToolWindow(*frSubtitles);
}

void TfrMain::CreateSubtitles() {
  if (!Core) return;
  if (!frSubtitles) {
    TSubtitlesHost host;
    host.HasVideo = [] { return DirectShowHelper && DirectShowHelper->HasVideo; };
    host.ApplyFonts = [this](const TFont& first, const TFont& second) {
      // Starts from the panel's present font, so properties that AssignFont leaves alone are kept.
      TFont font = SubtitlePanel1.Font();
      TFontHelper().AssignFont(first, font);
      SubtitlePanel1.SetFont(font);
      font = SubtitlePanel2.Font();
      TFontHelper().AssignFont(second, font);
      SubtitlePanel2.SetFont(font);
      SubtitlePanel1.Repaint();
      SubtitlePanel2.Repaint();
    };
    host.DecimalSeparator = &UserDecimalSeparator;
    Application.CreateForm<TfrSubtitles>(*Core->ModelManager, std::move(host));
  }
}

void TfrMain::ShowFilterGraph() {
  if (!Buttons[btFilters]->Active) return;
  // Belongs to this call alone: ShowModal blocks until the window closes, and then the form is
  // freed. The graph is loaded before that, so the window opens with its contents.
  auto window = std::make_unique<TfrFilters>();
  window->RestorePlayState = [this] { RestorePlayState(); };
  window->LoadGraph(DirectShowHelper.get());
  if (IsFullScreen() || Buttons[btStayOnTop]->Down) SetStayOnTop(window->Handle(), true);
  window->ShowModal();
}

void TfrMain::ShowJumpToFile() {
  TForm& window = Application.CreateForm<TfrJumpToFile>(PlayerHost ? PlayerHost->GetPlayList() : nullptr);
  window.Show();
  SetStayOnTop(window.Handle(), true);
}

void TfrMain::ShowOpenURL() {
  TForm& window = Application.CreateForm<TfrOpenURL>(PlayerHost ? PlayerHost->GetPlayList() : nullptr);
  window.Show();
  SetStayOnTop(window.Handle(), true);
}

void TfrMain::ShowFileInfo(const std::string& fileName) {
  if (fileName.empty()) return;
  std::string name = fileName;
  TPlayList* list = PlayerHost ? PlayerHost->GetPlayList() : nullptr;
  // With the playlist panel hidden, the file now open takes the place of the requested one: asked
  // for b.avi while a.avi is open, the window describes a.avi. With the panel shown, the request
  // stands.
  if (!pnPlayList.Visible() && !GetCurrentFileName().empty() && list && list->Count() > 0) name = GetCurrentFileName();
  TfrInfo info;
  info.SetInfo(PlayerHost ? PlayerHost->MediaInfoText(name) : std::string());
  const bool infoOnly = Core && Core->CmdParams && Core->CmdParams->Has("/INFO");
  if (!infoOnly && (IsFullScreen() || Buttons[btStayOnTop]->Down)) SetStayOnTop(info.Handle(), true);
  info.ShowModal();
}

void TfrMain::ShowAboutWindow() {
  TfrAbout::THooks hooks;
  hooks.HomePage = AboutHomePage;
  hooks.ShowHelp = [] {
    if (Core) Core->ExecCommand(cmd::Help);
  };
  hooks.OpenPage = [](const std::string& address) {
    ShellExecuteA(nullptr, nullptr, address.c_str(), nullptr, nullptr, SW_SHOWMAXIMIZED);
  };
  // A skin package with "WndAbout" builds the window's face.
  struct TSkinnedAbout : IAboutSkin {
    // Owning the wrapper keeps the control alive as long as the skin object. Control()
    // dereferences without a test, so the builder must not hand out a skin whose wrapper or
    // control is null.
    std::unique_ptr<TOptiWrapper> Wrapper;
    TWinControl& Control() override { return *Wrapper->Control; }
  };
  // Set just for the constructor of TfrAbout below and cleared straight after. The answer is null
  // when there is no skin package, the build throws or the control is missing.
  AboutSkinBuilder = [this](TWinControl& window) -> std::unique_ptr<IAboutSkin> {
    if (!OptiBuilder || !SkinPackageLoaded) return nullptr;
    auto skin = std::make_unique<TSkinnedAbout>();
    try {
      skin->Wrapper = OptiBuilder->BuildControl("WndAbout", &window);
    } catch (const std::exception& e) {
      Log(std::string("!TfrMain.ShowAboutWindow: ") + e.what());
      return nullptr;
    }
    if (!skin->Wrapper || !skin->Wrapper->Control) return nullptr;
    return skin;
  };
  TfrAbout about(std::move(hooks));
  AboutSkinBuilder = nullptr;
  about.ShowModal();
}
