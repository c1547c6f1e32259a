// The error check, its message and the floating-point control word.
#include "DShowHlp.h"
#include "PlaybackTestHost.h"
#include "SysUtils.h"

#include <gtest/gtest.h>

#include <errors.h>

namespace {

TEST(DShowErrors, SuccessCodesPass) {
  TTestCore core;
  EXPECT_NO_THROW(TDirectShowHelper::Check(S_OK, "x"));
  EXPECT_NO_THROW(TDirectShowHelper::Check(S_FALSE, "x"));
  EXPECT_NO_THROW(TDirectShowHelper::Check(VFW_S_PARTIAL_RENDER, "x"));
}

TEST(DShowErrors, FailureRaisesTheTextWithItsScope) {
  TTestCore core;
  char system[256] = {};
  AMGetErrorTextA(E_FAIL, system, sizeof system);
  try {
    TDirectShowHelper::Check(E_FAIL, "MediaControl.Run");
    FAIL() << "no exception";
  } catch (const classlib::Exception& e) {
    EXPECT_EQ(std::string(e.what()),
              std::string("Error: 0x80004005 ( ") + system + " )\r\nScope:[MediaControl.Run]");
  }
}

TEST(DShowErrors, KnownCodesUseTheLanguageTable) {
  TTestCore core;
  EXPECT_EQ(TDirectShowHelper::ErrorText(VFW_E_UNSUPPORTED_STREAM),
            "Error: 0x80040265 ( Cannot play back the file: the format is not supported )");
  core.core.LanguageManager->Clear();
  core.SetText("DS.Error", "Error");
  EXPECT_EQ(TDirectShowHelper::ErrorText(VFW_E_UNSUPPORTED_STREAM), "Error: 0x80040265 ( <DS.Err80040265> )");
  // Language keys are built with lower-case digits: the table's lookup is
  // what ignores case.
  EXPECT_EQ(TDirectShowHelper::ErrorText(VFW_E_DVD_DECNOTENOUGH), "Error: 0x8004027b ( <DS.Err8004027b> )");
}

// The control word without its reserved bits, which the processor may set.
std::uint16_t ControlWord() { return TFPUControlWord::Current() & 0x1F3F; }

TEST(DShowErrors, ControlWordIsSetForTheCallAndRestored) {
  const std::uint16_t before = ControlWord();
  {
    TFPUControlWord guard;
    EXPECT_EQ(ControlWord(), 0x133F);
    {
      TFPUControlWord inner(0x027F);
      EXPECT_EQ(ControlWord(), 0x027F & 0x1F3F);
    }
    EXPECT_EQ(ControlWord(), 0x133F);
  }
  EXPECT_EQ(ControlWord(), before);

  // A failing call into DirectShow leaves the caller's word as it was.
  TTestCore core;
  TDirectShowHelper helper;
  helper.BuildGraph();
  TFPUControlWord caller(0x027F);
  helper.RenderFile(MediaFixture("unknown.xyz"));
  helper.SeekTo(1);
  EXPECT_EQ(ControlWord(), 0x027F & 0x1F3F);
}

} // namespace
