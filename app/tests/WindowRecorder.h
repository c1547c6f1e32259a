// The main window as the command executor and the application logic reach
// it: latched buttons, the play state and the calls of its operations.
#pragma once

#include "FrontEnd.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Stands in for the window in tests. A test sets the public fields to choose what the getters
// answer, then compares the recorded calls and their order. Operations with an empty body leave no
// trace.
class TWindowRecorder : public IMainWindow {
public:
  // Creating a recorder makes it the global window, and destroying it sets the global to null, not
  // to the former value. So only one should live at a time.
  TWindowRecorder() { frMain = this; }
  ~TWindowRecorder() { frMain = nullptr; }
  HWND Handle() const override { return nullptr; }
  int VolumePosition() const override { return volume; }
  // Held to 0 to 100, so 130 is kept as 100 and -5 as 0. A test that writes the field directly
  // gets round this.
  void SetVolumePosition(int value) override { volume = std::clamp(value, 0, 100); }
  std::string CaptionText() const override { return caption; }
  bool StayOnTopActive() const override { return onTop; }
  void Initialize() override {}
  void Finalize() override {}
  void LoadSkin(const std::string&) override {}
  void SetVisible(bool) override {}
  void RepaintAll() override {}
  bool IsMinimized() override { return false; }
  void RestoreWindow() override {}
  void SetPlayAfterCmdLine(bool) override {}
  void SetForegroundAtPlay(bool) override {}
  std::uint8_t GetPlayState() const override { return state; }
  // Only recorded: the play state stays as the test set it.
  void Play() override { calls.push_back("Play"); }
  void Pause() override { calls.push_back("Pause"); }
  void UnloadFile() override {
    // Recorded before the hook runs, so calls the hook causes come after it in the list.
    calls.push_back("UnloadFile");
    if (OnUnloadFile) OnUnloadFile();
  }
  void ToggleSpeedPlay() override {}
  void FrameStep() override {}
  void FrameBack() override {}
  void SeekRelative(const std::string&) override {}
  int PlayListWidth() const override { return 0; }
  void SetPlayListWidth(int) override {}
  bool PlayListVisible() const override { return false; }
  bool RepeatDown() const override { return false; }
  bool ShowBookmarksDown() const override { return false; }
  int SubtitleFontSize() const override { return 0; }
  // A command never set reads as not down. The lookup adds no entry, as operator[] would.
  bool IsButtonDown(std::int32_t command) const override { return down.count(command) && down.at(command); }
  void SetButtonDown(std::int32_t command, bool d) override { down[command] = d; }
  // The parameter hides the field of the same name, so StayOnTopActive still answers what the test
  // put there.
  void ApplyStayOnTop(bool onTop) override { calls.push_back(onTop ? "OnTop" : "NotOnTop"); }
  void ToggleMinimize() override { calls.push_back("ToggleMinimize"); }
  void SetShowBookmarks(bool show) override { calls.push_back(show ? "ShowMarks" : "HideMarks"); }
  int CursorEntry() const override { return cursor; }
  void DeleteSelected() override { calls.push_back("DeleteSelected"); }
  // Only the sign is recorded, not the distance; 0 counts as down.
  void MoveSelected(int delta) override { calls.push_back(delta < 0 ? "MoveUp" : "MoveDown"); }
  void MakeReport() override { calls.push_back("MakeReport"); }
  void CloseWindow() override { calls.push_back("CloseWindow"); }
  void ShowAboutWindow() override { calls.push_back("About"); }
  void ShowShutdownCountdown() override {
    // The hook runs before this call returns, so a close made from it is listed after "Countdown".
    calls.push_back("Countdown");
    if (whileCountdown) whileCountdown();
  }
  void CloseShutdownCountdown() override { calls.push_back("CloseCountdown"); }

  std::map<std::int32_t, bool> down;
  std::vector<std::string> calls;
  std::uint8_t state = 0;
  int volume = 50;
  int cursor = -1;
  std::string caption;
  bool onTop = false;
  // Runs inside the count-down's modal loop.
  std::function<void()> whileCountdown;
  // What the window's unload does besides (it frees the player).
  std::function<void()> OnUnloadFile;
};
