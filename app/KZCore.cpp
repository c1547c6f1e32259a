#include "KZCore.h"

#include "Alert.h"
#include "CmdC.h"
#include "Commands.h"
#include "DShowHlp.h"
#include "Forms.h"
#include "FrontEnd.h"
#include "MultiLog.h"
#include "OwnFilters.h"
#include "Player.h"
#include "SysUtils.h"

using classlib::StringReplaceAll;

TCore::TCore() = default;

void TCore::Alert(const std::string& text) {
  TCoreServices::Alert(text);
  MessageBeep(MB_OK);
  TfrAlert& alert = classlib::Application.InsertComponent(std::make_unique<TfrAlert>());
  const bool onTop = frMain && frMain->StayOnTopActive();
  IConfigDialog* config = onTop ? frConfig : nullptr;
  if (config) config->LendTopmost(alert.Handle(), true);
  else if (onTop) SetStayOnTop(alert.Handle(), true);
  alert.SetMessage(text);
  alert.ShowModal();
  if (config) config->LendTopmost(alert.Handle(), false);
  else if (onTop) SetStayOnTop(alert.Handle(), false);
  classlib::Application.RemoveComponent(alert).reset();
}

std::string TCore::ExpandMacros(const std::string& text) {
  std::string result = text;
  auto replace = [&result](std::string_view macro, auto value) {
    if (result.find(macro) != std::string::npos) result = StringReplaceAll(result, macro, value());
  };
  replace("{TIME}", [] { return TSystemHelper::ClockText(); });
  TPlayer* player = GetPlayer();
  replace("{POS}", [&] { return TSystemHelper::FormatTime("{H}:{M}:{S}", player ? player->GetPosition() : 0); });
  replace("{DUR}", [&] { return TSystemHelper::FormatTime("{H}:{M}:{S}", player ? player->GetDuration() : 0); });
  replace("{TITLE}", [] { return frMain ? frMain->CaptionText() : std::string("Tarvel"); });
  return result;
}

TDirectShowHelper* TCore::GetDirectShowHelper() { return DirectShowHelper.get(); }

TPlayer* TCore::GetPlayer() { return Player.get(); }

void TCore::PlayCurrent() {
  if (CurrentEntry.empty() || !DirectShowHelper || playerOpening_) return;
  FreePlayer();
  if (frMain) frMain->SetForegroundAtPlay(GetForegroundWindow() == frMain->Handle());
  Player = std::make_unique<TPlayer>(*DirectShowHelper, MakePlayerServices());
  // The playlist's end-of-file handling takes over here; one file just
  // shows that it paused.
  Player->OnDone = [] {
    if (CommandCenter) CommandCenter->PostCommand(cmd::Stop);
  };
  const classlib::TFlagScope opening(playerOpening_);
  Player->PlayFile(CurrentEntry);
}

void TCore::FreePlayer() {
  if (!playerOpening_) Player.reset();
}

int TCore::GetVolume() { return frMain ? frMain->VolumePosition() : 0; }

void TCore::SetVolume(int value) {
  if (frMain) frMain->SetVolumePosition(value);
}
