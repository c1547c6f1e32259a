/*
 * Fills text templates from the version fields of a program file, which Format rereads through
 * ReadVersionResource on every call.
 */
#include "FileVersionInfo.h"

#include "SysUtils.h"

using classlib::StringReplaceAllText;

std::string FormatVersion(const TVersionFields& f, std::string_view text) {
  std::string s = StringReplaceAllText(text, "{P}", f.ProductName);
  s = StringReplaceAllText(s, "{MAJ}", f.Major);
  s = StringReplaceAllText(s, "{MIN}", f.Minor);
  s = StringReplaceAllText(s, "{B}", f.Build);
  s = StringReplaceAllText(s, "{R}", f.Beta ? " beta" : "");
  return StringReplaceAllText(s, "{RI}", f.Beta ? " beta " + f.Release : "");
}

void TFileVersionInfo::ReadVersion() {
  Fields = TVersionFields();
  ReadVersionResource(FileName, Fields);
}

std::string TFileVersionInfo::Format(std::string_view text) {
  ReadVersion();
  return FormatVersion(Fields, text);
}

std::string TFileVersionInfo::ShortVersion() {
  std::string s = Format("{MAJ}.{MIN}");
  // Format has just refreshed Fields, so this test has to follow it. Major 2, minor 1, release 3,
  // build 40 give "2.1 Beta 3 (build 40)".
  if (Fields.Beta) s += " Beta " + Fields.Release + " (build " + Fields.Build + ")";
  return s;
}
