/*
 * Checks that EventCodeName gives known DirectShow event codes their EC_ names and any other code
 * EC:0x with eight uppercase hexadecimal digits; several samples sit right beside a named code,
 * such as 15 between 14 and 16.
 */
#include "EventCodeNames.h"

#include <gtest/gtest.h>

TEST(EventCodeNames, NamesSystemAndDVDCodesAndFormatsTheRest) {
  const struct {
    std::uint32_t code;
    const char* name;
  } cases[] = {
      {1, "EC_COMPLETE"},            {14, "EC_PAUSED"},
      {15, "EC:0x0000000F"},         {16, "EC_OPENING_FILE"},
      {31, "EC_DEVICE_LOST"},        {32, "EC:0x00000020"},
      {36, "EC_STEP_COMPLETE"},      {37, "EC:0x00000025"},
      {48, "EC_TIMECODE_AVAILABLE"}, {256, "EC:0x00000100"},
      {257, "EC_DVD_DOMAIN_CHANGE"}, {282, "EC_DVD_CURRENT_HMSF_TIME"},
      {283, "EC_DVD_KARAOKE_MODE"},  {284, "EC:0x0000011C"},
      {0xDEADBEEF, "EC:0xDEADBEEF"},
  };
  for (const auto& c : cases) EXPECT_EQ(EventCodeName(c.code), c.name) << c.code;
}
