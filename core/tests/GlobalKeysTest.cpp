/*
 * Checks the translation between hot key texts and key codes in both directions, and from captions
 * to command names and on to command numbers. ParseKey reports modifiers as Mod flags, while
 * KeyName takes them as Flag values, so the two sets must not be mixed.
 */
#include "GlobalKeys.h"

#include <gtest/gtest.h>

using namespace globalkeys;

TEST(GlobalKeys, ParseKeyTakesPrefixesOnlyInTheOrderCtrlAltShift) {
  struct Case {
    const char* text;
    unsigned modifiers;
    unsigned key;
  };
  // Once a prefix is out of order, the rest counts as the key's name: "Alt+Ctrl+X" keeps ModAlt
  // and then looks for a key called "Ctrl+X". An empty name gives 18, an unknown one or a number
  // above 255 gives 0, and the modifiers already read stay set.
  for (const Case& c : {Case{"Alt+`", ModAlt, 192}, Case{"Ctrl+Shift+Right", ModControl | ModShift, 39},
                        Case{"F5", 0, 116}, Case{"Ctrl+", ModControl, 18}, Case{"", 0, 18},
                        Case{"Ctrl+Alt+Space", ModControl | ModAlt, 32},
                        Case{"ctrl+alt+shift+PageDown", ModControl | ModAlt | ModShift, 34},
                        Case{"Alt+Ctrl+X", ModAlt, 0},      // "Ctrl+X" is no key name
                        Case{"Ctrl+Alt+space", ModControl | ModAlt, 0}, // names are exact
                        Case{"Ctrl+<200>", ModControl, 200}, Case{"NP7", 0, 103}, Case{"\\", 0, 220},
                        Case{"Zilch", 0, 0}, Case{"<256>", 0, 0},
                        Case{"Ctrl+Alt+BkSp", ModControl | ModAlt, 8}}) { // the key tables' Backspace
    // Neither 99 is an expected result, so an output that ParseKey leaves unwritten fails the
    // test, even where 0 is expected.
    unsigned modifiers = 99, key = 99;
    ParseKey(c.text, modifiers, key);
    EXPECT_EQ(modifiers, c.modifiers) << c.text;
    EXPECT_EQ(key, c.key) << c.text;
  }
}

TEST(GlobalKeys, KeyNamesPutModifiersInFrontInTheOrderCtrlAltShift) {
  EXPECT_EQ(KeyName(65, FlagShift | FlagAlt | FlagCtrl), "Ctrl+Alt+Shift+A");
  EXPECT_EQ(KeyName(123, FlagAlt), "Alt+F12");
  EXPECT_EQ(KeyName(17, FlagCtrl), ""); // no name, no prefix
  EXPECT_EQ(KeyName(7, 0), "<7>");
  EXPECT_EQ(KeyName(172, 0), "Web/Home");
  // Every named key parses back to itself.
  for (unsigned key = 0; key < 256; ++key) {
    // These keys have no name to parse back: KeyName(17, FlagCtrl) above is empty, and an empty
    // text parses as 18 for each of them.
    if (key >= 16 && key <= 18) continue;
    unsigned modifiers = 0, parsed = 0;
    ParseKey(KeyName(key, FlagCtrl | FlagShift), modifiers, parsed);
    EXPECT_EQ(parsed, key);
    EXPECT_EQ(modifiers, ModControl | ModShift);
  }
}

TEST(GlobalKeys, CaptionsAreWindows1251BytesComparedExactly) {
  // "Воспроизведение / Пауза" and "Анти-шеф" in Windows-1251.
  EXPECT_EQ(HotKeyCommandName("\xC2\xEE\xF1\xEF\xF0\xEE\xE8\xE7\xE2\xE5\xE4\xE5\xED\xE8\xE5 / \xCF\xE0\xF3\xE7\xE0"),
            "Player.PlayPause");
  EXPECT_EQ(HotKeyCommandName("\xC0\xED\xF2\xE8-\xF8\xE5\xF4"), "App.HideFromBoss");
  // The same caption as UTF-8 is not one of them.
  EXPECT_EQ(HotKeyCommandName("\xD0\x90\xD0\xBD\xD1\x82\xD0\xB8-\xD1\x88\xD0\xB5\xD1\x84"), "wrong result");
  // "wrong result" is the literal answer for an unknown caption. CommandOfName turns it into 0, so
  // a failed lookup can be passed on without a check between.
  EXPECT_EQ(HotKeyCommandName(""), "wrong result");
  EXPECT_EQ(CommandOfName("player.playpause"), 102);
  EXPECT_EQ(CommandOfName("Seek.JumpBackward"), 155);
  EXPECT_EQ(CommandOfName("wrong result"), 0);
}
