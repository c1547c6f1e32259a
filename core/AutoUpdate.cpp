/*
 * Turns a loaded update document into version fields and those into alert texts. ReadUpdateFile
 * leaves the own version and build alone, so the caller fills them in before UpdateAlerts
 * compares.
 */
#include "AutoUpdate.h"

#include "SysUtils.h"
#include "XMLPrefs.h"

void ReadUpdateFile(TXMLTree& doc, TUpdateInfo& info) {
  if (!doc.Root) return;
  TXMLPrefs root(doc.Root.get());
  info.OfficialVersion = root.ReadString("Official.Version");
  info.OfficialBuild = root.ReadInteger("Official.build");
  info.BetaVersion = root.ReadString("Beta.Version");
  info.BetaBuild = root.ReadInteger("Beta.build");
}

std::vector<std::string> UpdateAlerts(const TUpdateInfo& info, bool notifyBeta, const std::string& newVerText,
                                      const std::string& newBetaText) {
  std::vector<std::string> alerts;
  if (info.OwnVersion < info.OfficialVersion)
    alerts.push_back(newVerText + "\r\n\r\n" + std::string(8, ' ') + info.OfficialVersion + "." +
                     std::to_string(info.OfficialBuild));
  if (!notifyBeta) return alerts;
  std::int64_t ownBuild = 0;
  classlib::TryStrToInt(info.OwnBuild, ownBuild);
  // A beta is announced with its number only when it is above the official version too: own 1.2
  // with official and beta both 1.3 gives just the official alert. The same beta version with a
  // higher build gives the bare text.
  if (info.OwnVersion < info.BetaVersion && info.OfficialVersion < info.BetaVersion)
    alerts.push_back(newBetaText + "\r\n\r\n" + std::string(45, ' ') + info.BetaVersion + "." +
                     std::to_string(info.BetaBuild));
  else if (info.OwnVersion == info.BetaVersion && ownBuild < info.BetaBuild)
    alerts.push_back(newBetaText);
  return alerts;
}
