/*
 * Checks the two steps from received text to a button name: a buffer cuts the stream into lines
 * and keeps an unfinished rest for the next read, then a parser takes the button from one line or
 * refuses it. A line holds a code, a repeat count, the button and the remote.
 */
#include "WinIRCLines.h"

#include <gtest/gtest.h>

TEST(WinIRCLines, RepeatFilterDropsEarlyRepeatsOnly) {
  struct Case {
    const char* line;
    bool repeatDelay;
    int delayValue;
    const char* button; // null: nothing executes
  };
  // The delay value is a character code compared with the last digit of the count: 50 is "2", so
  // repeats 1 and 2 are dropped, while 0 (the first press) and 3 pass.
  for (const Case& c : {Case{"0000000000f00d 00 play myremote", true, 50, "play"},
                        Case{"0000000000f00d 01 play myremote", true, 50, nullptr},
                        Case{"0000000000f00d 02 play myremote", true, 50, nullptr},
                        Case{"0000000000f00d 03 play myremote", true, 50, "play"},
                        Case{"0000000000f00d 0a play myremote", true, 50, "play"}, // a letter passes
                        Case{"0000000000f00d 01 play myremote", false, 50, "play"},
                        Case{"0000000000f00d 05 play myremote", true, 0x135, nullptr}, // low 8 bits: "5"
                        Case{"0000000000f00d 06 play myremote", true, 0x135, "play"},
                        Case{"  \t1f 00 vol+ r \r", true, 50, "vol+"},
                        Case{"1f 00 play", true, 50, nullptr}, // no remote name
                        Case{"1f 00", true, 50, nullptr}, Case{"1f", true, 50, nullptr}, Case{"", true, 50, nullptr},
                        Case{"1f 00  r", true, 50, nullptr}}) {
    const std::optional<std::string> button = WinIRCButton(c.line, c.repeatDelay, c.delayValue);
    if (c.button) {
      ASSERT_TRUE(button.has_value()) << c.line;
      EXPECT_EQ(*button, c.button) << c.line;
    } else {
      EXPECT_FALSE(button.has_value()) << c.line << " gave " << button.value_or("");
    }
  }
}

TEST(WinIRCLines, BufferHandsOutEveryCompleteLine) {
  TWinIRCLineBuffer buffer;
  // Two lines in one read, one line over two reads.
  EXPECT_EQ(buffer.Feed("a 00 play r\nb 00 stop r\n"), (std::vector<std::string>{"a 00 play r", "b 00 stop r"}));
  EXPECT_TRUE(buffer.Feed("c 00 pa").empty());
  // The carriage return before the line feed is removed as well.
  EXPECT_EQ(buffer.Feed("use r\r\n"), std::vector<std::string>{"c 00 pause r"});
  // A line too long is dropped up to its end; the next line counts again.
  EXPECT_TRUE(buffer.Feed(std::string(100000, 'x')).empty());
  EXPECT_LE(buffer.Pending(), TWinIRCLineBuffer::MaxLine);
  // "yyy" still belongs to the dropped line, so it yields nothing.
  EXPECT_EQ(buffer.Feed("yyy\nd 00 next r\n"), std::vector<std::string>{"d 00 next r"});
  // A line of exactly MaxLine characters is still delivered.
  const std::string longest(TWinIRCLineBuffer::MaxLine, 'z');
  EXPECT_EQ(buffer.Feed(longest + "\n"), std::vector<std::string>{longest});
}
