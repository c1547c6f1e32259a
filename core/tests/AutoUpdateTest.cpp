/*
 * Checks the two steps of an update notice: ReadUpdateFile takes versions and builds out of a
 * parsed XML document, and UpdateAlerts turns a TUpdateInfo into the texts to show. The second
 * test fills the record by hand, so a parsing fault cannot disturb it.
 */
#include "AutoUpdate.h"

#include "ParseXML.h"

#include <gtest/gtest.h>

TEST(AutoUpdate, ReadsVersionsWithoutRegardToCase) {
  TXMLTree doc = ParseXML("<anything><OFFICIAL version=\"4.5\" BUILD=\"1200\"/><Beta Version=\"4.6\"/></anything>");
  TUpdateInfo info;
  ReadUpdateFile(doc, info);
  EXPECT_EQ(info.OfficialVersion, "4.5");
  EXPECT_EQ(info.OfficialBuild, 1200);
  EXPECT_EQ(info.BetaVersion, "4.6");
  // The Beta element carries no build attribute, and the build then reads as 0.
  EXPECT_EQ(info.BetaBuild, 0);
  TXMLTree empty = ParseXML("<x/>");
  TUpdateInfo none;
  ReadUpdateFile(empty, none);
  EXPECT_EQ(none.OfficialVersion, "");
  EXPECT_EQ(none.BetaVersion, "");
}

TEST(AutoUpdate, AlertsCompareVersionsAsTexts) {
  const std::string newVer = "New version available !", newBeta = "New beta version availabe on forum.";
  const std::string official = newVer + "\r\n\r\n        4.5.1200";
  const std::string beta = newBeta + "\r\n\r\n" + std::string(45, ' ') + "4.6.1300";
  struct Case {
    const char* own;
    const char* ownBuild;
    const char* officialVersion;
    const char* betaVersion;
    bool notifyBeta;
    std::vector<std::string> alerts;
  };
  // Versions compare as strings: own "4.10" sorts below "4.9" because '1' < '9', so 4.9 is
  // announced. In the last case the beta 4.5 is newer than the own 4.4 but older than the official
  // 4.6, and only the official alert appears.
  for (const Case& c : {Case{"4.4", "1076", "4.5", "4.6", false, {official}},
                        Case{"4.4", "1076", "4.5", "4.6", true, {official, beta}},
                        Case{"4.5", "1076", "4.5", "", true, {}},            // equal, no beta element
                        Case{"4.6", "1076", "4.5", "4.6", true, {newBeta}},  // same beta, later build
                        Case{"4.6", "1300", "4.5", "4.6", true, {}},
                        Case{"4.10", "1", "4.9", "", false, {newVer + "\r\n\r\n        4.9.1200"}}, // texts
                        Case{"4.4", "1076", "4.6", "4.5", true, {newVer + "\r\n\r\n        4.6.1200"}}}) {
    TUpdateInfo info{c.officialVersion, 1200, c.betaVersion, 1300, c.own, c.ownBuild};
    EXPECT_EQ(UpdateAlerts(info, c.notifyBeta, newVer, newBeta), c.alerts) << c.own << " " << c.officialVersion;
  }
}
