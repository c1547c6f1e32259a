// The version resource of a program file and the text templates filled
// from it: "{P}" product name, "{MAJ}", "{MIN}", "{B}" build, "{R}" and
// "{RI}" the prerelease marks.
#pragma once

#include <string>
#include <string_view>

struct TVersionFields {
  std::string ProductName = "?";
  std::string Major = "0";
  std::string Minor = "1";
  std::string Release = "0";
  std::string Build = "1";
  bool Beta = false;
};

// Replaces the templates (case ignored, every occurrence) in template order.
std::string FormatVersion(const TVersionFields& fields, std::string_view text);

// Reads the version resource of the file into fields set to their
// defaults; a file without one leaves them alone.
void ReadVersionResource(const std::string& fileName, TVersionFields& fields);

class TFileVersionInfo {
public:
  explicit TFileVersionInfo(std::string fileName) : FileName(std::move(fileName)) {}

  // The defaults, then what the resource holds.
  void ReadVersion();
  // Reads the resource anew and fills the templates of the text.
  std::string Format(std::string_view text);
  // "{MAJ}.{MIN}", for a prerelease followed by " Beta <release> (build <build>)".
  std::string ShortVersion();
  // "{P} {MAJ}.{MIN}{RI} (build {B})".
  std::string FullVersion() { return Format("{P} {MAJ}.{MIN}{RI} (build {B})"); }

  const std::string FileName;
  TVersionFields Fields;
};
