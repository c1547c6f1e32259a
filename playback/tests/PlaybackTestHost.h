// The program's core for the playback tests, with a double of the main
// window, and a message pump that waits for a condition.
#pragma once

#include "CmdC.h"
#include "DShowHlp.h"
#include "Forms.h"
#include "MessagePump.h"
#include "CoreServices.h"
#include "MultiLog.h"
#include "PlayerWindow.h"
#include "SysUtils.h"
#include "TestSupport.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A core in the global Core for the test's time: an empty preferences
// document, the language texts below, and a command table whose posts are
// noted. Alerts it shows are noted; OSD texts are read back from the debug
// log of a session in a folder of its own.
// TCoreType is made with the list its alerts go to.
template <class TCoreType> class TTestCoreOf {
public:
  TTestCoreOf() : core(Alerts), logDir_("playback_log") {
    core.PrefsTree = std::make_unique<TXMLTree>();
    core.PrefsTree->Root = std::make_unique<TXMLNode>("APP");
    core.Prefs = std::make_unique<TXMLPrefs>(core.PrefsTree->Root.get());
    core.LanguageManager = std::make_unique<TLanguageManager>();
    for (const char* line : {"DS.Error=Error", "DS.Err80040265=Cannot play back the file: the format is not supported",
                             "Error.RenderError=Cannot render the file", "Error.OpenTimeout=Opening took too long",
                             "Error.StillOpening=An earlier opening still holds the file",
                             "Command.Category.0=File ",
                             "Core.Alert.NotFound= not found", "OSD.Seek=Seek"})
      core.LanguageManager->SetLine(line);
    core.Notifier = std::make_unique<TBlindNotifier>();
    TCommandSink sink;
    sink.PostCommand = [this](std::int32_t id, std::uint32_t) { Commands.push_back(id); };
    CommandCenter = std::make_unique<TCommandCenter>(*core.Prefs, sink);
    Core = &core;
    testsupport::WriteFile(logDir_ / "KZ.log", "");
    OpenLogSessionIn(logDir_.Path());
  }
  ~TTestCoreOf() {
    CloseLogSession();
    CommandCenter.reset();
    Core = nullptr;
  }

  void SetPref(const std::string& key, const std::string& value) { core.Prefs->WriteString(key, value); }
  void SetText(const std::string& key, const std::string& value) { core.LanguageManager->SetLine(key + "=" + value); }
  // The debug log of the session so far.
  std::string LogText() const { return testsupport::ReadFile(logDir_ / "KZ.log"); }
  // The texts shown on the OSD so far, in order.
  std::vector<std::string> OSD() const {
    std::vector<std::string> texts;
    const std::string log = LogText();
    const std::string mark = "Core.ShowOSDText(";
    for (std::size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at)) {
      at += mark.size();
      const std::size_t end = log.find(")\r\n", at);
      texts.push_back(log.substr(at, end - at));
    }
    return texts;
  }

  std::vector<std::int32_t> Commands;
  std::vector<std::string> Alerts;
  TCoreType core;

private:
  testsupport::TTempDir logDir_;
};

// Notes the alerts it is asked to show; messages posted meanwhile are
// dispatched as the alert's modal loop would.
template <class TBase> class TAlertNoting final : public TBase {
public:
  explicit TAlertNoting(std::vector<std::string>& alerts) : alerts_(alerts) {}
  void Alert(const std::string& text) override {
    TCoreServices::Alert(text);
    alerts_.push_back(text);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }

private:
  std::vector<std::string>& alerts_;
};
using TTestCore = TTestCoreOf<TAlertNoting<TCoreServices>>;

class TTestWindow : public IPlayerWindow {
public:
  explicit TTestWindow(HWND panel = nullptr) : Panel(panel) { PlayerWindow = this; }
  ~TTestWindow() { PlayerWindow = nullptr; }

  HWND Panel;
  std::string Caption, FormTitle;
  std::vector<std::string> Captions; // every caption set, in order
  bool ControlsEnabled = false, TimerEnabled = false;
  std::vector<int> PlayStates; // every play state shown, in order
  std::int64_t SeekMax = -1;

  std::string GetCaption() override { return Caption; }
  void SetCaption(const std::string& text) override {
    Caption = text;
    Captions.push_back(text);
  }
  void Repaint() override {}
  void SetFormTitle(const std::string& title) override { FormTitle = title; }
  void SetTrayTip(const std::string&) override {}
  void LoadCover(const std::string&) override {}
  void EnableControls(bool enabled) override { ControlsEnabled = enabled; }
  void EnableTimer(bool enabled) override { TimerEnabled = enabled; }
  void ShowPlayState(std::uint8_t state) override { PlayStates.push_back(state); }
  void ApplyVolume() override {}
  void HideLogo() override {}
  void MapVideoWindow() override {}
  void ResizeToVideo(int) override {}
  void CenterForm() override {}
  void TogglePanels() override {}
  bool ControlPanelVisible() override { return false; }
  bool IsFullScreen() override { return false; }
  void SetSeekMax(std::int64_t duration) override { SeekMax = duration; }
  void ShowOSDInfo(const std::string&) override {}
  void LoadSubtitleFont() override {}
  void LoadOSDFonts() override {}
  HWND VideoPanel() override { return Panel; }
  HWND VideoInnerPanel() override { return Panel; }
  bool MinimizedByProgram() override { return false; }
  bool WasActiveAtEntryStart() override { return false; }
};

// A fixture file made at build time.
std::string MediaFixture(const std::string& name);
