// The OSD manager's and the subtitle slots' view of the program: the main
// window's OSD panels, the open dialog, the voice clips. Windows only.
#pragma once

#include "OSDManager.h"
#include "Subtitles.h"

// The three panels of the classic main window while it exists.
class TMainOSDPanels : public IOSDPanels {
public:
  void ShowPanelText(TOSDLayerId layer, const std::string& text) override;
  void HidePanel(TOSDLayerId layer) override;
  classlib::TFont PanelFont(TOSDLayerId layer) override;
  TOSDPlace InfoPlace() override;
  void ShowSubtitlesLoaded(bool loaded) override;
};

// The open dialog and the voice player of the subtitle slots.
TSubtitleEnvironment ProgramSubtitleEnvironment(TModelManager& models);
