// Doubles of the core and the main window for the playback tests, and a
// message pump that waits for a condition.
#pragma once

#include "DShowHlp.h"
#include "PlaybackHost.h"

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

class TTestCore : public IPlaybackCore {
public:
  TTestCore() { PlaybackCore = this; }
  ~TTestCore() { PlaybackCore = nullptr; }

  std::map<std::string, std::string> Prefs;
  std::map<std::string, std::string> Texts{
      {"DS.Error", "Error"},
      {"DS.Err80040265", "Cannot play back the file: the format is not supported"},
      {"Error.RenderError", "Cannot render the file"},
      {"Command.Category.0", "File "},
      {"Core.Alert.NotFound", " not found"},
      {"OSD.Seek", "Seek"},
  };
  std::string ExeDir;
  std::vector<std::string> OSD, Alerts;
  std::vector<int> Commands;
  std::map<const void*, std::function<void()>> TickHandlers;

  std::string ReadPref(std::string_view key) override {
    auto it = Prefs.find(std::string(key));
    return it == Prefs.end() ? std::string() : it->second;
  }
  std::string LangText(std::string_view key) override {
    auto it = Texts.find(std::string(key));
    return it == Texts.end() ? "<" + std::string(key) + ">" : it->second;
  }
  std::string GetExeDir() override { return ExeDir; }
  void ShowOSDText(const std::string& text) override { OSD.push_back(text); }
  void Alert(const std::string& text) override { Alerts.push_back(text); }
  void PostCommand(int command) override { Commands.push_back(command); }
  void AddTickHandler(const void* owner, std::function<void()> handler) override { TickHandlers[owner] = handler; }
  void RemoveTickHandler(const void* owner) override { TickHandlers.erase(owner); }
  std::string CurrentEntryName() override { return "Entry"; }
  void BringAppToFront() override {}
  std::string VersionText(std::string_view) override { return "Tarvel 4.4"; }
};

class TTestWindow : public IPlayerWindow {
public:
  explicit TTestWindow(HWND panel = nullptr) : Panel(panel) { PlayerWindow = this; }
  ~TTestWindow() { PlayerWindow = nullptr; }

  HWND Panel;
  std::string Caption, FormTitle;
  std::vector<std::string> Captions; // every caption set, in order
  bool ControlsEnabled = false, TimerEnabled = false, Paused = false;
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
  void Pause() override {
    Paused = true;
    if (DirectShowHelper) DirectShowHelper->Pause();
  }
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

// Dispatches messages until done() holds or the time is up; returns done().
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < end) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  return done();
}

// A fixture file made at build time.
std::string MediaFixture(const std::string& name);
