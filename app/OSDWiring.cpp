/*
 * Connects the OSD and subtitle code to the main window and the program's globals. Nothing is
 * cached: panel calls look the window up again through Panel, and without one they do nothing or
 * return a default. The subtitle environment is a set of callbacks that read the globals when they
 * run, not when it is built.
 */
#include "OSDWiring.h"

#include "Commands.h"
#include "CoreServices.h"
#include "DShowHlp.h"
#include "Dialogs.h"
#include "MainUnit.h"
#include "SubVoice.h"

namespace {
// Null both when frMain is null and when it is a form of another type.
TfrMain* Main() { return dynamic_cast<TfrMain*>(frMain); }

TOSDPanel* Panel(TOSDLayerId layer) {
  TfrMain* main = Main();
  if (!main) return nullptr;
  switch (layer) {
  case TOSDLayerId::Subtitle1: return &main->SubtitlePanel1;
  case TOSDLayerId::Subtitle2: return &main->SubtitlePanel2;
  // Info, like a value not listed here, leaves the switch and gets InfoPanel.
  case TOSDLayerId::Info: break;
  }
  return &main->InfoPanel;
}
} // namespace

void TMainOSDPanels::ShowPanelText(TOSDLayerId layer, const std::string& text) {
  if (TOSDPanel* panel = Panel(layer)) {
    panel->SetText(text);
    // Empty text hides the panel, so no blank one stays up.
    panel->SetVisible(!text.empty());
  }
}

void TMainOSDPanels::HidePanel(TOSDLayerId layer) {
  if (TOSDPanel* panel = Panel(layer)) panel->SetVisible(false);
}

classlib::TFont TMainOSDPanels::PanelFont(TOSDLayerId layer) {
  TOSDPanel* panel = Panel(layer);
  return panel ? panel->Font() : classlib::TFont();
}

TOSDPlace TMainOSDPanels::InfoPlace() {
  TOSDPanel* panel = Panel(TOSDLayerId::Info);
  return panel ? PanelPlace(panel->Align) : TOSDPlace::Left;
}

void TMainOSDPanels::ShowSubtitlesLoaded(bool loaded) {
  if (frMain) frMain->SetButtonDown(cmd::SubtitleSettings, loaded);
}

TSubtitleEnvironment ProgramSubtitleEnvironment(TModelManager& models) {
  TSubtitleEnvironment env;
  // Kept as a pointer: models must outlive the environment.
  env.Models = &models;
  env.Prefs = [] { return PrefsOrNone(); };
  env.MakeVoice = [](const std::string& folder) -> std::unique_ptr<ISubVoice> {
    // Null without a helper; otherwise the player is built on the helper that exists at this
    // moment.
    return DirectShowHelper ? std::make_unique<TSubVoicePlayer>(*DirectShowHelper, folder) : nullptr;
  };
  env.ChooseFile = [](const std::string& folder, const std::string& filter) {
    classlib::TOpenDialog dialog;
    dialog.InitialDir = folder;
    dialog.Filter = filter;
    dialog.Title = LangText("Command.350") + "...";
    // A cancelled dialog gives an empty name.
    return dialog.Execute() ? dialog.FileName : std::string();
  };
  return env;
}
