// The missing-decoder report.
#include "Codecs.h"
#include "PlaybackTestHost.h"

#include <gtest/gtest.h>

namespace {

TEST(Codecs, LinkCarriesTheFailureTextEncoded) {
  TfrCodecs report("http://help.example/codecs.php");
  EXPECT_EQ(report.LinkFor("vidc=XVID"), "http://help.example/codecs.php?vidc=XVID");
  EXPECT_EQ(report.LinkFor("vidc=a\" b&"), "http://help.example/codecs.php?vidc=a%22%20b%26");
}

HWND shownReport = nullptr;
HWND shownButton = nullptr;
bool shownModal = false;

void CALLBACK CloseReport(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  shownReport = FindWindowA("TfrCodecs", "No decompressor");
  shownButton = GetDlgItem(shownReport, 1);
  RECT r{};
  GetClientRect(shownReport, &r);
  shownModal = r.right == 407 && r.bottom == 145;
  // Space on the button closes the window.
  SendMessageA(shownButton, WM_KEYDOWN, VK_SPACE, 0);
}

TEST(Codecs, ShowsModallyAndClosesFromTheButton) {
  TfrCodecs report("http://help.example/codecs.php");
  report.ShowCodecLink(""); // nothing for an empty text
  SetTimer(nullptr, 0, 300, CloseReport);
  report.ShowCodecLink("audc=0055");
  EXPECT_TRUE(shownReport);
  EXPECT_TRUE(shownButton);
  EXPECT_TRUE(shownModal) << "407 x 145 client pixels";
  EXPECT_FALSE(IsWindow(shownReport));
}

} // namespace
