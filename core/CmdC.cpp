#include "CmdC.h"

#include "SysUtils.h"

#include <array>
#include <iterator>

using classlib::Format;

std::unique_ptr<TCommandCenter> CommandCenter;

namespace {
std::string PrefKey(std::int32_t id) { return Format("Command.c%.3d", id); }

// Names of the virtual keys that are neither digits nor letters; the other
// codes read "<code>".
const char* KeyName(std::uint16_t key) {
  static const std::array<const char*, 256> names = [] {
    std::array<const char*, 256> n{};
    for (int code : {0, 16, 17, 18}) n[code] = "";
    n[8] = "BkSp", n[9] = "Tab", n[12] = "Clear", n[13] = "Enter";
    n[19] = "Pause", n[20] = "CapsLock", n[27] = "Esc", n[32] = "Space";
    const char* nav[] = {"PageUp", "PageDown", "End", "Home", "Left", "Up", "Right", "Down",
                         "Select", "Print", "Exec", "PrintScreen", "Insert", "Delete", "Help"};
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
    for (int i = 0; i < 7; ++i) n[186 + i] = punct[i];
    n[219] = "[", n[220] = "\\", n[221] = "]", n[222] = "'";
    n[226] = "Macro";
    return n;
  }();
  return key < names.size() ? names[key] : nullptr;
}
} // namespace

const std::vector<std::int32_t>& TableCommands() {
  static const std::vector<std::int32_t> ids = [] {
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

void TCommandCenter::PostCommand(std::int32_t id) {
  if (sink_.PostCommand) sink_.PostCommand(id);
}

void TCommandCenter::ExecuteKey(std::string_view keyText) {
  if (!keyText.empty()) PostCommand(FindCommand(keyText, {}));
}

void TCommandCenter::ExecuteRemote(const std::string& button) {
  if (OnRemoteCommand && OnRemoteCommand(button)) return;
  const std::int32_t id = FindCommand({}, button);
  if (id >= 0)
    PostCommand(id);
  else if (prefs_.ReadBool("Modules.WinLIRC.ShowUnhandled") && sink_.ShowOSDText)
    sink_.ShowOSDText("WinLIRC command: [ " + button + " ]");
}

TCommand* TCommandCenter::FindRow(std::int32_t id) {
  for (auto it = Commands.rbegin(); it != Commands.rend(); ++it)
    if (it->Id == id) return &*it;
  return nullptr;
}

const TCommand* TCommandCenter::FindRow(std::int32_t id) const {
  return const_cast<TCommandCenter*>(this)->FindRow(id);
}

void TCommandCenter::SetCommand(std::int32_t id, std::string_view key, std::string_view remote) {
  TCommand* row = FindRow(id);
  if (!row) row = &Commands.emplace_back(TCommand{id, {}, {}});
  row->Key = key;
  row->Remote = remote;
}

std::int32_t TCommandCenter::FindCommand(std::string_view keyText, std::string_view remote) const {
  const std::string key = classlib::AnsiUpperCase(keyText);
  const std::string button = classlib::AnsiUpperCase(remote);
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
  if (const char* name = KeyName(key))
    text = name;
  else if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
    text = std::string(1, static_cast<char>(key));
  else
    text = "<" + std::to_string(key) + ">";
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
    const std::size_t bar = text.find('|');
    if (bar == std::string::npos)
      SetCommand(id, text, "");
    else
      SetCommand(id, std::string_view(text).substr(0, bar), std::string_view(text).substr(bar + 1));
  }
}

void TCommandCenter::SaveKeys() {
  for (const TCommand& row : Commands) prefs_.WriteString(PrefKey(row.Id), row.Key + "|" + row.Remote);
}

// ---- key sets

struct TCommandCenter::TBinding {
  std::int32_t Id;
  const char* Key;
  const char* Remote = "";
};

void TCommandCenter::SetKeys(const TBinding* bindings, std::size_t count) {
  ClearKeys();
  for (std::size_t i = 0; i < count; ++i) SetCommand(bindings[i].Id, bindings[i].Key, bindings[i].Remote);
}

void TCommandCenter::SetDefaultKeys() {
  static const TBinding keys[] = {
      {50, "F3"}, {51, "Ctrl+I"}, {52, "I", "i"}, {53, "U"},
      {100, "Alt+Q", "Stop"}, {101, "X", "Play"}, {102, "Space", "Call"}, {103, "Ctrl+X"}, {104, "F9"},
      {105, "V"},
      {150, "Ctrl+Right"}, {151, "Ctrl+Left"}, {152, "Right", ">"}, {153, "Left", "<"},
      {154, "Shift+Right", ">>"}, {155, "Shift+Left", "<<"}, {156, "BkSp", "<-"}, {157, "B"}, {158, "O"},
      {159, "L"}, {160, "Alt+R"},
      {200, "`", "Menu"}, {201, "P", "-/-"}, {202, "Enter", "Screen"}, {203, "Home", "->0<-"}, {204, "A"},
      {205, "End"}, {207, "Alt+P"},
      {250, "PageDown", "Down"}, {251, "PageUp", "Up"}, {253, "Insert"}, {254, "Shift+Insert"},
      {255, "Delete"}, {256, "Shift+Delete"}, {257, "F2"}, {258, "Ctrl+Up"}, {259, "Ctrl+Down"},
      {260, "Ctrl+S"}, {261, "Ctrl+Home"}, {262, "Ctrl+R"}, {263, "R"}, {264, "\\"}, {265, "Ctrl+J"},
      {266, "Ctrl+F"}, {267, "F8"}, {268, "Shift+R"}, {269, "Shift+V"},
      {300, "Ctrl+V"}, {301, "F12"}, {302, "Alt+1"}, {303, "Alt+2"}, {304, "Alt+3"}, {305, "Shift+1"},
      {306, "Shift+2"}, {307, "Shift+3"}, {308, "Shift+4"}, {309, "Shift+5"}, {310, "Shift+6"},
      {311, "Shift+7"}, {312, "=", "Z+"}, {313, "-", "Z-"}, {314, "NP+", "BR+"}, {315, "NP-", "BR-"},
      {316, "Ctrl+NP+", "CO+"}, {317, "Ctrl+NP-", "CO-"}, {318, "Alt+NP+", "SA+"}, {319, "Alt+NP-", "SA-"},
      {321, "Ctrl+F12"},
      {350, "Alt+S"}, {351, "S"}, {352, "Shift+S"}, {353, "Shift+Up"}, {354, "Shift+Down"}, {355, "Ctrl+,"},
      {356, "Ctrl+."},
      {400, "Ctrl+A"}, {401, "Up", "V+"}, {402, "Down", "V-"}, {403, "Ctrl+M"}, {404, "Alt+A"},
      {405, "/", "*"},
      {450, "F10"}, {451, "F1"}, {452, "Ctrl+F1"}, {453, "Esc", "Power"}, {457, "H"}, {458, "Ctrl+P"},
      {500, "F7"}, {501, "M"}, {502, "Alt+F3"},
  };
  SetKeys(keys, std::size(keys));
}

void TCommandCenter::SetAltKeys1() {
  static const TBinding keys[] = {
      {50, "L"}, {101, "X"}, {102, "C"}, {105, "V"}, {152, "Right"}, {153, "Left"}, {157, "Alt+I"},
      {200, "H"}, {201, "Alt+E"}, {202, "F"}, {203, "5"}, {204, "Ctrl+A"}, {250, "B"}, {251, "Z"},
      {301, "P"}, {302, "1"}, {303, "2"}, {304, "3"}, {305, "Shift+1"}, {306, "Shift+2"}, {307, "Shift+3"},
      {312, "="}, {313, "-"}, {350, "Ctrl+L"}, {351, "S"}, {401, "Up"}, {402, "Down"}, {403, "Ctrl+M"},
      {450, "Ctrl+P"}, {453, "Alt+F4"},
  };
  SetKeys(keys, std::size(keys));
}

void TCommandCenter::SetAltKeys2() {
  static const TBinding keys[] = {
      {50, "Ctrl+O"}, {101, "Ctrl+2"}, {102, "Space"}, {103, "Ctrl+3"}, {152, "Right"}, {153, "Left"},
      {156, "Ctrl+Home"}, {202, "Alt+Enter"}, {204, "Ctrl+T"}, {250, "PageDown"}, {251, "PageUp"},
      {253, "Insert"}, {263, "R"}, {302, "Alt+1"}, {303, "Alt+2"}, {304, "Alt+3"}, {350, "Alt+O"},
      {403, "Ctrl+End"}, {450, "Ctrl+P"}, {453, "Alt+F4"},
  };
  SetKeys(keys, std::size(keys));
}

void TCommandCenter::SetAltKeys3() {
  static const TBinding keys[] = {
      {50, "Ctrl+O"}, {102, "Space"}, {103, "Ctrl+Right"}, {105, "."}, {152, "PageDown"}, {153, "PageUp"},
      {156, "Ctrl+Left"}, {202, "Alt+Enter"}, {204, "Ctrl+T"}, {250, "Alt+Right"}, {251, "Alt+Left"},
      {302, "Alt+1"}, {303, "Alt+2"}, {304, "Alt+3"}, {401, "Up"}, {402, "Down"}, {403, "Ctrl+M"},
      {453, "Alt+F4"},
  };
  SetKeys(keys, std::size(keys));
}

void TCommandCenter::SetAltKeys4() {
  static const TBinding keys[] = {
      {50, "O"}, {51, "I"}, {102, "P"}, {103, "F"}, {105, "A"}, {150, "Shift+."}, {151, "Shift+,"},
      {152, "."}, {153, ","}, {154, "Alt+."}, {155, "Alt+,"}, {156, "W"}, {200, "Alt+Space"},
      {201, "Alt+L"}, {203, "`"}, {204, "Alt+T"}, {250, "]"}, {251, "["}, {254, "Alt+D"}, {257, "Alt+C"},
      {260, "Ctrl+R"}, {263, "Alt+P"}, {264, "B"}, {300, "D"}, {301, "Alt+F"}, {303, "Alt+2"},
      {304, "Alt+3"}, {312, "+"}, {313, "-"}, {314, "Alt+F5"}, {315, "Ctrl+F5"}, {316, "Alt+F6"},
      {317, "Ctrl+F6"}, {351, "Shift+B"}, {400, "Shift+A"}, {401, "Shift+Home"}, {402, "Shift+End"},
      {403, "Ctrl+M"}, {450, "Ctrl+O"}, {453, "Alt+X"},
  };
  SetKeys(keys, std::size(keys));
}
