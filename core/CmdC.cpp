/*
 * Ties commands to key texts and remote-control buttons and turns such input into posted commands.
 * The Commands rows are the shared state: LoadKeys fills them from the preferences, a key set
 * replaces their bindings in memory, and SaveKeys writes them back. ExecuteKey and ExecuteRemote
 * look up an id in the rows and pass it to the sink. Keys are compared as text, so a binding meets
 * a text from KeyToText only when both spell the combination alike.
 */
#include "CmdC.h"

#include "Commands.h"
#include "SysUtils.h"

#include <array>
#include <iterator>

using classlib::Format;

std::unique_ptr<TCommandCenter> CommandCenter;

namespace {
// The id is padded to three digits: 7 gives "Command.c007". LoadKeys and SaveKeys share this name,
// so a change of the format cuts off the bindings already stored.
std::string PrefKey(std::int32_t id) { return Format("Command.c%.3d", id); }

// Names of the virtual keys that are neither digits nor letters; the other
// codes read "<code>".
const char* KeyName(std::uint16_t key) {
  static const std::array<const char*, 256> names = [] {
    std::array<const char*, 256> n{};
    // The codes of Shift, Ctrl and Alt get an empty name, not null, so that KeyToText adds nothing
    // but the prefixes: Ctrl alone, with ssCtrl set, gives "Ctrl+" and not "Ctrl+<17>".
    for (int code : {0, 16, 17, 18}) n[code] = "";
    n[8] = "BkSp", n[9] = "Tab", n[12] = "Clear", n[13] = "Enter";
    n[19] = "Pause", n[20] = "CapsLock", n[27] = "Esc", n[32] = "Space";
    const char* nav[] = {"PageUp", "PageDown", "End", "Home", "Left", "Up", "Right", "Down",
                         "Select", "Print", "Exec", "PrintScreen", "Insert", "Delete", "Help"};
    // Fills codes 33 to 47. The order of the list is the order of the codes, so an entry put in
    // the middle would shift the names after it.
    for (int i = 0; i < 15; ++i) n[33 + i] = nav[i];
    n[91] = "LWin", n[92] = "RWin", n[93] = "Apps", n[95] = "Sleep";
    const char* pad[] = {"NP0", "NP1", "NP2", "NP3", "NP4", "NP5", "NP6", "NP7", "NP8",
                         "NP9", "NP*", "NP+", "NP sep", "NP-", "NP.", "NP/"};
    for (int i = 0; i < 16; ++i) n[96 + i] = pad[i];
    const char* fn[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
    for (int i = 0; i < 12; ++i) n[112 + i] = fn[i];
    n[144] = "NumLock", n[145] = "ScrollLock";
    n[166] = "Back", n[167] = "Forward", n[169] = "Stop", n[170] = "Search", n[171] = "Favorites";
    n[172] = "Web/Home", n[180] = "Mail", n[182] = "MyComputer", n[183] = "Calculator";
    const char* punct[] = {";", "=", ",", "-", ".", "/", "`"};
    // Fills codes 186 to 192; the full stop, at index 4, is code 190.
    for (int i = 0; i < 7; ++i) n[186 + i] = punct[i];
    n[219] = "[", n[220] = "\\", n[221] = "]", n[222] = "'";
    n[226] = "Macro";
    return n;
  }();
  // Null covers both the unnamed codes and those above 255, which the table does not hold.
  return key < names.size() ? names[key] : nullptr;
}
} // namespace

const std::vector<std::int32_t>& TableCommands() {
  static const std::vector<std::int32_t> ids = [] {
    // Built once, on the first call. LoadKeys adds missing rows in this order, category by
    // category.
    std::vector<std::int32_t> v;
    for (int k = 0; k < CategoryCount; ++k)
      for (int j = 0; j < CategorySizes[k]; ++j) v.push_back(CategoryFirstCommand(k) + j);
    return v;
  }();
  return ids;
}

TCommandCenter::TCommandCenter(TXMLPrefs prefs, TCommandSink sink) : prefs_(prefs), sink_(std::move(sink)) {
  LoadKeys();
}

void TCommandCenter::PostCommand(std::int32_t id, std::uint32_t opening) {
  if (sink_.PostCommand) sink_.PostCommand(id, opening);
}

void TCommandCenter::ExecuteKey(std::string_view keyText) {
  if (!keyText.empty()) PostCommand(FindCommand(keyText, {}));
}

void TCommandCenter::ExecuteRemote(const std::string& button) {
  // The hook sees the button first, and a true result ends the handling: neither a bound command
  // nor the message about an unhandled button follows.
  if (OnRemoteCommand && OnRemoteCommand(button)) return;
  const std::int32_t id = FindCommand({}, button);
  if (id >= 0)
    PostCommand(id);
  else if (prefs_.ReadBool("Modules.WinLIRC.ShowUnhandled") && sink_.ShowOSDText)
    sink_.ShowOSDText("WinLIRC command: [ " + button + " ]");
}

TCommand* TCommandCenter::FindRow(std::int32_t id) {
  // Searched from the end, like FindCommand, so that the last of several rows with one id counts.
  for (auto it = Commands.rbegin(); it != Commands.rend(); ++it)
    if (it->Id == id) return &*it;
  return nullptr;
}

const TCommand* TCommandCenter::FindRow(std::int32_t id) const {
  return const_cast<TCommandCenter*>(this)->FindRow(id);
}

void TCommandCenter::SetCommand(std::int32_t id, std::string_view key, std::string_view remote) {
  TCommand* row = FindRow(id);
  // An id without a row gets one appended; a known id is overwritten, so setting a command twice
  // leaves one row.
  if (!row) row = &Commands.emplace_back(TCommand{id, {}, {}});
  row->Key = key;
  row->Remote = remote;
}

std::int32_t TCommandCenter::FindCommand(std::string_view keyText, std::string_view remote) const {
  const std::string key = classlib::AnsiUpperCase(keyText);
  const std::string button = classlib::AnsiUpperCase(remote);
  // Both sides are upper-cased, so "space" finds "Space". When two commands share a key, the one
  // whose row comes later wins. An empty argument is skipped, for otherwise it would match the
  // first unbound row it met.
  for (auto it = Commands.rbegin(); it != Commands.rend(); ++it) {
    if (!key.empty() && classlib::AnsiUpperCase(it->Key) == key) return it->Id;
    if (!button.empty() && classlib::AnsiUpperCase(it->Remote) == button) return it->Id;
  }
  return -1;
}

std::string TCommandCenter::GetKey(std::int32_t id) const {
  const TCommand* row = FindRow(id);
  return row ? row->Key : std::string();
}

std::string TCommandCenter::GetRemote(std::int32_t id) const {
  const TCommand* row = FindRow(id);
  return row ? row->Remote : std::string();
}

std::string TCommandCenter::KeyToText(std::uint16_t key, classlib::TShiftState shift) {
  std::string text;
  // An empty name counts as found. Only null goes on to the digits, the letters and then the
  // number in angle brackets, as 255 gives "<255>".
  if (const char* name = KeyName(key))
    text = name;
  else if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
    text = std::string(1, static_cast<char>(key));
  else
    text = "<" + std::to_string(key) + ">";
  // Each prefix goes in front of the text, so the last one added stands first: S with all three
  // reads "Ctrl+Alt+Shift+S". Bindings must keep this order, since FindCommand compares the whole
  // text.
  if (shift & classlib::ssShift) text = "Shift+" + text;
  if (shift & classlib::ssAlt) text = "Alt+" + text;
  if (shift & classlib::ssCtrl) text = "Ctrl+" + text;
  return text;
}

void TCommandCenter::ClearKeys() {
  for (std::int32_t id : TableCommands()) SetCommand(id, "", "");
}

void TCommandCenter::LoadKeys() {
  for (std::int32_t id : TableCommands()) {
    const std::string text = prefs_.ReadString(PrefKey(id));
    // The first bar parts the key from the button: "Alt+Q|Stop" gives the key Alt+Q and the button
    // Stop. A text without a bar is a key alone, and a second bar belongs to the button.
    const std::size_t bar = text.find('|');
    if (bar == std::string::npos)
      SetCommand(id, text, "");
    else
      SetCommand(id, std::string_view(text).substr(0, bar), std::string_view(text).substr(bar + 1));
  }
}

void TCommandCenter::SaveKeys() {
  // A command without bindings is written as "|", which LoadKeys reads back as two empty texts, so
  // a cleared binding stays cleared.
  for (const TCommand& row : Commands) prefs_.WriteString(PrefKey(row.Id), row.Key + "|" + row.Remote);
}

// ---- key sets

struct TCommandCenter::TBinding {
  std::int32_t Id;
  const char* Key;
  const char* Remote = "";
};

void TCommandCenter::SetKeys(const TBinding* bindings, std::size_t count) {
  // Cleared first, so that a table command the set leaves out ends up unbound instead of keeping
  // its earlier key. The preferences stay as they are until SaveKeys.
  ClearKeys();
  for (std::size_t i = 0; i < count; ++i) SetCommand(bindings[i].Id, bindings[i].Key, bindings[i].Remote);
}

// The one set here that also binds remote buttons. Key and button are separate fields, so "Up" may
// stand for VolumeUp as a key and for PreviousInPlaylist as a button.
void TCommandCenter::SetDefaultKeys() {
  static const TBinding keys[] = {
      {cmd::OpenFile, "F3"}, {cmd::FileInfo, "Ctrl+I"}, {cmd::FileOSDInfo, "I", "i"}, {cmd::AddURL, "U"},
      {cmd::UnloadFile, "Alt+Q", "Stop"}, {cmd::Play, "X", "Play"}, {cmd::PlayStop, "Space", "Call"}, {cmd::SpeedChange, "Ctrl+X"}, {cmd::DirectShowFilters, "F9"},
      {cmd::Stop, "V"},
      {cmd::FrameStep, "Ctrl+Right"}, {cmd::FrameBack, "Ctrl+Left"}, {cmd::SeekForward, "Right", ">"}, {cmd::SeekBackward, "Left", "<"},
      {cmd::JumpForward, "Shift+Right", ">>"}, {cmd::JumpBackward, "Shift+Left", "<<"}, {cmd::Rewind, "BkSp", "<-"}, {cmd::SetBookmark, "B"}, {cmd::CheckOpeningEnding, "O"},
      {cmd::SeekToLastPosition, "L"}, {cmd::RepeatAB, "Alt+R"},
      {cmd::ControlPanel, "`", "Menu"}, {cmd::Playlist, "P", "-/-"}, {cmd::WindowFullScreen, "Enter", "Screen"}, {cmd::OriginalSize, "Home", "->0<-"}, {cmd::StayOnTop, "A"},
      {cmd::Minimize, "End"}, {cmd::AdvancedPlaylist, "Alt+P"},
      {cmd::NextInPlaylist, "PageDown", "Down"}, {cmd::PreviousInPlaylist, "PageUp", "Up"}, {cmd::AddFiles, "Insert"}, {cmd::AddFolder, "Shift+Insert"},
      {cmd::RemoveFromPlaylist, "Delete"}, {cmd::ClearPlaylist, "Shift+Delete"}, {cmd::SavePlaylist, "F2"}, {cmd::MoveUp, "Ctrl+Up"}, {cmd::MoveDown, "Ctrl+Down"},
      {cmd::ShufflePlaylist, "Ctrl+S"}, {cmd::SortPlaylist, "Ctrl+Home"}, {cmd::Report, "Ctrl+R"}, {cmd::Repeat, "R"}, {cmd::ShowBookmarks, "\\"}, {cmd::JumpToFile, "Ctrl+J"},
      {cmd::SearchFileOnDisk, "Ctrl+F"}, {cmd::RemoveFileFromDisk, "F8"}, {cmd::RepeatFile, "Shift+R"}, {cmd::RandomizePlaylist, "Shift+V"},
      {cmd::VideoSettings, "Ctrl+V"}, {cmd::Screenshot, "F12"}, {cmd::Scale50, "Alt+1"}, {cmd::Scale100, "Alt+2"}, {cmd::Scale200, "Alt+3"}, {cmd::AspectAsIs, "Shift+1"},
      {cmd::Aspect16x9, "Shift+2"}, {cmd::Aspect4x3, "Shift+3"}, {cmd::AspectByWidth, "Shift+4"}, {cmd::AspectByHeight, "Shift+5"}, {cmd::AspectCustom, "Shift+6"},
      {cmd::AspectFree, "Shift+7"}, {cmd::ZoomIn, "=", "Z+"}, {cmd::ZoomOut, "-", "Z-"}, {cmd::IncreaseBrightness, "NP+", "BR+"}, {cmd::DecreaseBrightness, "NP-", "BR-"},
      {cmd::IncreaseContrast, "Ctrl+NP+", "CO+"}, {cmd::DecreaseContrast, "Ctrl+NP-", "CO-"}, {cmd::IncreaseSaturation, "Alt+NP+", "SA+"}, {cmd::DecreaseSaturation, "Alt+NP-", "SA-"},
      {cmd::CopyScreenshot, "Ctrl+F12"},
      {cmd::LoadSubtitles, "Alt+S"}, {cmd::ShowSubtitles, "S"}, {cmd::SubtitleSettings, "Shift+S"}, {cmd::SubtitlesUp, "Shift+Up"}, {cmd::SubtitlesDown, "Shift+Down"}, {cmd::IncreaseSubtitleShift, "Ctrl+,"},
      {cmd::DecreaseSubtitleShift, "Ctrl+."},
      {cmd::SoundSettings, "Ctrl+A"}, {cmd::VolumeUp, "Up", "V+"}, {cmd::VolumeDown, "Down", "V-"}, {cmd::Mute, "Ctrl+M"}, {cmd::LoadSound, "Alt+A"},
      {cmd::SwitchAudioStream, "/", "*"},
      {cmd::Preferences, "F10"}, {cmd::Help, "F1"}, {cmd::About, "Ctrl+F1"}, {cmd::Exit, "Esc", "Power"}, {cmd::HibernateOnListDone, "H"}, {cmd::PowerOffOnListDone, "Ctrl+P"},
      {cmd::PlayDVD, "F7"}, {cmd::DVDMenu, "M"}, {cmd::OpenDVDFolder, "Alt+F3"},
  };
  SetKeys(keys, std::size(keys));
}

// Names no remote buttons, and SetKeys clears the old ones, so after this set ExecuteRemote finds
// no table command by its button. The same holds for the three sets below.
void TCommandCenter::SetAltKeys1() {
  static const TBinding keys[] = {
      {cmd::OpenFile, "L"}, {cmd::Play, "X"}, {cmd::PlayStop, "C"}, {cmd::Stop, "V"}, {cmd::SeekForward, "Right"}, {cmd::SeekBackward, "Left"}, {cmd::SetBookmark, "Alt+I"},
      {cmd::ControlPanel, "H"}, {cmd::Playlist, "Alt+E"}, {cmd::WindowFullScreen, "F"}, {cmd::OriginalSize, "5"}, {cmd::StayOnTop, "Ctrl+A"}, {cmd::NextInPlaylist, "B"}, {cmd::PreviousInPlaylist, "Z"},
      {cmd::Screenshot, "P"}, {cmd::Scale50, "1"}, {cmd::Scale100, "2"}, {cmd::Scale200, "3"}, {cmd::AspectAsIs, "Shift+1"}, {cmd::Aspect16x9, "Shift+2"}, {cmd::Aspect4x3, "Shift+3"},
      {cmd::ZoomIn, "="}, {cmd::ZoomOut, "-"}, {cmd::LoadSubtitles, "Ctrl+L"}, {cmd::ShowSubtitles, "S"}, {cmd::VolumeUp, "Up"}, {cmd::VolumeDown, "Down"}, {cmd::Mute, "Ctrl+M"},
      {cmd::Preferences, "Ctrl+P"}, {cmd::Exit, "Alt+F4"},
  };
  SetKeys(keys, std::size(keys));
}

void TCommandCenter::SetAltKeys2() {
  static const TBinding keys[] = {
      {cmd::OpenFile, "Ctrl+O"}, {cmd::Play, "Ctrl+2"}, {cmd::PlayStop, "Space"}, {cmd::SpeedChange, "Ctrl+3"}, {cmd::SeekForward, "Right"}, {cmd::SeekBackward, "Left"},
      {cmd::Rewind, "Ctrl+Home"}, {cmd::WindowFullScreen, "Alt+Enter"}, {cmd::StayOnTop, "Ctrl+T"}, {cmd::NextInPlaylist, "PageDown"}, {cmd::PreviousInPlaylist, "PageUp"},
      {cmd::AddFiles, "Insert"}, {cmd::Repeat, "R"}, {cmd::Scale50, "Alt+1"}, {cmd::Scale100, "Alt+2"}, {cmd::Scale200, "Alt+3"}, {cmd::LoadSubtitles, "Alt+O"},
      {cmd::Mute, "Ctrl+End"}, {cmd::Preferences, "Ctrl+P"}, {cmd::Exit, "Alt+F4"},
  };
  SetKeys(keys, std::size(keys));
}

// PageDown and PageUp seek here, while the default set moves through the playlist with them, so
// the same key text gives another id once this set is in place.
void TCommandCenter::SetAltKeys3() {
  static const TBinding keys[] = {
      {cmd::OpenFile, "Ctrl+O"}, {cmd::PlayStop, "Space"}, {cmd::SpeedChange, "Ctrl+Right"}, {cmd::Stop, "."}, {cmd::SeekForward, "PageDown"}, {cmd::SeekBackward, "PageUp"},
      {cmd::Rewind, "Ctrl+Left"}, {cmd::WindowFullScreen, "Alt+Enter"}, {cmd::StayOnTop, "Ctrl+T"}, {cmd::NextInPlaylist, "Alt+Right"}, {cmd::PreviousInPlaylist, "Alt+Left"},
      {cmd::Scale50, "Alt+1"}, {cmd::Scale100, "Alt+2"}, {cmd::Scale200, "Alt+3"}, {cmd::VolumeUp, "Up"}, {cmd::VolumeDown, "Down"}, {cmd::Mute, "Ctrl+M"},
      {cmd::Exit, "Alt+F4"},
  };
  SetKeys(keys, std::size(keys));
}

// Shifted punctuation is written with the unshifted name, as KeyToText builds it: code 190 is ".",
// which with Shift reads "Shift+." and finds FrameStep.
void TCommandCenter::SetAltKeys4() {
  static const TBinding keys[] = {
      {cmd::OpenFile, "O"}, {cmd::FileInfo, "I"}, {cmd::PlayStop, "P"}, {cmd::SpeedChange, "F"}, {cmd::Stop, "A"}, {cmd::FrameStep, "Shift+."}, {cmd::FrameBack, "Shift+,"},
      {cmd::SeekForward, "."}, {cmd::SeekBackward, ","}, {cmd::JumpForward, "Alt+."}, {cmd::JumpBackward, "Alt+,"}, {cmd::Rewind, "W"}, {cmd::ControlPanel, "Alt+Space"},
      {cmd::Playlist, "Alt+L"}, {cmd::OriginalSize, "`"}, {cmd::StayOnTop, "Alt+T"}, {cmd::NextInPlaylist, "]"}, {cmd::PreviousInPlaylist, "["}, {cmd::AddFolder, "Alt+D"}, {cmd::SavePlaylist, "Alt+C"},
      {cmd::ShufflePlaylist, "Ctrl+R"}, {cmd::Repeat, "Alt+P"}, {cmd::ShowBookmarks, "B"}, {cmd::VideoSettings, "D"}, {cmd::Screenshot, "Alt+F"}, {cmd::Scale100, "Alt+2"},
      {cmd::Scale200, "Alt+3"}, {cmd::ZoomIn, "+"}, {cmd::ZoomOut, "-"}, {cmd::IncreaseBrightness, "Alt+F5"}, {cmd::DecreaseBrightness, "Ctrl+F5"}, {cmd::IncreaseContrast, "Alt+F6"},
      {cmd::DecreaseContrast, "Ctrl+F6"}, {cmd::ShowSubtitles, "Shift+B"}, {cmd::SoundSettings, "Shift+A"}, {cmd::VolumeUp, "Shift+Home"}, {cmd::VolumeDown, "Shift+End"},
      {cmd::Mute, "Ctrl+M"}, {cmd::Preferences, "Ctrl+O"}, {cmd::Exit, "Alt+X"},
  };
  SetKeys(keys, std::size(keys));
}
