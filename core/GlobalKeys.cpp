/*
 * Translates between stored hot-key settings and the numbers behind them. One table links a
 * caption to a command name and that name to a command number, so HotKeyCommandName followed by
 * CommandOfName leads from the stored row to the command. KeyName turns a virtual key into text
 * through BareKeyName, and ParseKey goes back by searching the same function's results.
 */
#include "GlobalKeys.h"

#include "Commands.h"
#include "SysUtils.h"

namespace globalkeys {
namespace {
struct TAction {
  // The row's "Name" as KZ.xml stores it: bytes of code page 1251, matched
  // and never shown.
  const char* Caption;
  const char* Name;
  int Command;
};
// Both lookups search this table. The captions are compared byte for byte, so a changed byte makes
// stored rows unrecognizable.
const TAction Actions[] = {
    {"\xC2\xEE\xF1\xEF\xF0\xEE\xE8\xE7\xE2\xE5\xE4\xE5\xED\xE8\xE5 / \xCF\xE0\xF3\xE7\xE0", "Player.PlayPause",
     cmd::PlayStop},
    {"\xCE\xF2\xEA\xEB\xFE\xF7\xE8\xF2\xFC \xE7\xE2\xF3\xEA", "Sound.Mute", cmd::Mute},
    {"\xD1\xE2\xE5\xF0\xED\xF3\xF2\xFC / \xD0\xE0\xE7\xE2\xE5\xF0\xED\xF3\xF2\xFC", "App.Minimize", cmd::Minimize},
    {"\xCF\xF0\xE8\xE1\xE0\xE2\xE8\xF2\xFC \xE3\xF0\xEE\xEC\xEA\xEE\xF1\xF2\xFC", "Sound.VolumeUp", cmd::VolumeUp},
    {"\xD3\xE1\xE0\xE2\xE8\xF2\xFC \xE3\xF0\xEE\xEC\xEA\xEE\xF1\xF2\xFC", "Sound.VolumeDown", cmd::VolumeDown},
    {"\xCF\xF0\xE5\xE4\xFB\xE4\xF3\xF9\xE8\xE9 \xE2 \xF1\xEF\xE8\xF1\xEA\xE5", "PlayList.Prev",
     cmd::PreviousInPlaylist},
    {"\xD1\xEB\xE5\xE4\xF3\xFE\xF9\xE8\xE9 \xE2 \xF1\xEF\xE8\xF1\xEA\xE5", "PlayList.Next", cmd::NextInPlaylist},
    {"\xC0\xED\xF2\xE8-\xF8\xE5\xF4", "App.HideFromBoss", cmd::BossKey},
    {"\xCF\xE5\xF0\xE5\xEC\xEE\xF2\xEA\xE0 \xE2\xEF\xE5\xF0\xE5\xE4", "Seek.Forward", cmd::SeekForward},
    {"\xCF\xE5\xF0\xE5\xEC\xEE\xF2\xEA\xE0 \xED\xE0\xE7\xE0\xE4", "Seek.Backward", cmd::SeekBackward},
    {"\xCF\xF0\xFB\xE6\xEE\xEA \xE2\xEF\xE5\xF0\xE5\xE4", "Seek.JumpForward", cmd::JumpForward},
    {"\xCF\xF0\xFB\xE6\xEE\xEA \xED\xE0\xE7\xE0\xE4", "Seek.JumpBackward", cmd::JumpBackward},
};

// Named keys come first, then the ranges, then the bare number, so an unnamed code still gets a
// distinct text: 200 gives "<200>".
std::string BareKeyName(unsigned key) {
  switch (key) {
  case 0: return "Zilch";
  case 8: return "BackSpace";
  case 9: return "Tab";
  case 12: return "Clear";
  case 13: return "Enter";
  // Shift, Ctrl and Alt have no name of their own, which makes KeyName return an empty text while
  // only they are held.
  case 16: case 17: case 18: return "";
  case 19: return "Pause";
  case 20: return "CapsLock";
  case 27: return "Esc";
  case 32: return "Space";
  case 33: return "PageUp";
  case 34: return "PageDown";
  case 35: return "End";
  case 36: return "Home";
  case 37: return "Left";
  case 38: return "Up";
  case 39: return "Right";
  case 40: return "Down";
  case 41: return "Select";
  case 42: return "Print";
  case 43: return "Exec";
  case 44: return "PrintScreen";
  case 45: return "Insert";
  case 46: return "Delete";
  case 47: return "Help";
  case 91: return "LWin";
  case 92: return "RWin";
  case 93: return "Apps";
  case 95: return "Sleep";
  case 106: return "NP*";
  case 107: return "NP+";
  case 108: return "NP sep";
  case 109: return "NP-";
  case 110: return "NP.";
  case 111: return "NP/";
  case 144: return "NumLock";
  case 145: return "ScrollLock";
  case 166: return "Back";
  case 167: return "Forward";
  case 169: return "Stop";
  case 170: return "Search";
  case 171: return "Favorites";
  case 172: return "Web/Home";
  case 180: return "Mail";
  case 182: return "MyComputer";
  case 183: return "Calculator";
  case 186: return ";";
  case 187: return "=";
  case 188: return ",";
  case 189: return "-";
  case 190: return ".";
  case 191: return "/";
  case 192: return "`";
  case 219: return "[";
  case 220: return "\\";
  case 221: return "]";
  case 222: return "'";
  case 226: return "Macro";
  default: break;
  }
  // The codes of digits and capital letters equal their ASCII characters. In the ranges below, 97
  // gives "NP1" and 116 gives "F5".
  if ((key >= 48 && key <= 57) || (key >= 65 && key <= 90)) return std::string(1, static_cast<char>(key));
  if (key >= 96 && key <= 105) return "NP" + std::to_string(key - 96);
  if (key >= 112 && key <= 123) return "F" + std::to_string(key - 111);
  return "<" + std::to_string(key) + ">";
}

// Ignores case and shortens text only on a match, so the calls in ParseKey can follow one another.
bool CutPrefix(std::string_view& text, std::string_view prefix) {
  if (text.size() < prefix.size() || !classlib::SameText(text.substr(0, prefix.size()), prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}
} // namespace

std::string HotKeyCommandName(std::string_view caption) {
  for (const TAction& a : Actions)
    if (caption == a.Caption) return a.Name;
  return "wrong result";
}

int CommandOfName(std::string_view name) {
  for (const TAction& a : Actions)
    if (classlib::SameText(name, a.Name)) return a.Command;
  return 0;
}

// The Flag bits are not the Mod bits of ParseKey: 2 is Alt here and Ctrl there.
std::string KeyName(unsigned virtualKey, unsigned flags) {
  std::string name = BareKeyName(virtualKey);
  if (name.empty()) return name;
  // Each prefix goes in front of the last, so the order here is the reverse of the result,
  // "Ctrl+Alt+Shift+A", which is the order ParseKey expects.
  if (flags & FlagShift) name = "Shift+" + name;
  if (flags & FlagAlt) name = "Alt+" + name;
  if (flags & FlagCtrl) name = "Ctrl+" + name;
  return name;
}

// "Ctrl+Shift+F5" gives modifiers 2 | 4 = 6 and key 116. The prefixes ignore case, the key name
// does not.
void ParseKey(std::string_view text, unsigned& modifiers, unsigned& virtualKey) {
  modifiers = 0;
  if (CutPrefix(text, "Ctrl+")) modifiers |= ModControl;
  if (CutPrefix(text, "Alt+")) modifiers |= ModAlt;
  if (CutPrefix(text, "Shift+")) modifiers |= ModShift;
  virtualKey = 0;
  // The key tables write Backspace so.
  if (text == "BkSp") {
    virtualKey = 8;
    return;
  }
  // Runs from 255 down to 0; the test comes before the decrement, so the unsigned counter ends
  // properly. An unknown name leaves 0, the same as "Zilch".
  for (unsigned key = 256; key-- > 0;)
    if (BareKeyName(key) == text) {
      virtualKey = key;
      break;
    }
}
} // namespace globalkeys
