/*
 * Checks how ExpandAviSynthTemplate fills in the source name and the plugin folder, and that it
 * returns no script for a name it cannot quote.
 */
#include "AviSynthScript.h"

#include <gtest/gtest.h>

TEST(AviSynthScript, FillsTheTemplate) {
  // Placeholders match in either case; the source arrives with its own quotes, the plugin folder
  // without.
  EXPECT_EQ(ExpandAviSynthTemplate("LoadPlugin(\"{plugs}\\a.dll\")\r\nDirectShowSource({SOURCE})\r\n{Source}",
                                   "C:\\Films\\a b.avi", "C:\\KZ\\Plugins\\AviSynth"),
            "LoadPlugin(\"C:\\KZ\\Plugins\\AviSynth\\a.dll\")\r\nDirectShowSource(\"C:\\Films\\a b.avi\")\r\n"
            "\"C:\\Films\\a b.avi\"");
}

TEST(AviSynthScript, NameStaysOneStringWhateverItHolds) {
  const struct {
    const char* name;
    const char* source; // nullptr: the name cannot be put into a script
  } cases[] = {
      {"http://host/a\").Crop(0,0,0,0)#.avi", "\"\"\"http://host/a\").Crop(0,0,0,0)#.avi\"\"\""},
      {"a{PLUGS}b.avi", "\"a{PLUGS}b.avi\""}, // inserted text is not expanded again
      {"a\"\"\")Evil(\"\"\"b", nullptr},
      {"ends in a quote\"", nullptr},
      {"line\r\nbreak.avi", nullptr},
  };
  for (const auto& c : cases) {
    const auto script = ExpandAviSynthTemplate("S({SOURCE})", c.name, "P");
    if (c.source) {
      // ASSERT leaves the test on failure, so an empty result is not dereferenced on the next
      // line.
      ASSERT_TRUE(script.has_value()) << c.name;
      EXPECT_EQ(*script, std::string("S(") + c.source + ")");
    } else {
      EXPECT_FALSE(script.has_value()) << c.name;
    }
  }
}
