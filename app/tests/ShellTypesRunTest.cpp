// "KZ.exe /INSTALL" and "/UNINSTALL" against the prefix's registry: a foreign
// handler of ".avi" is taken over and given back as it was.
#include "KZProcess.h"
#include "RegDump.h"
#include "SysUtils.h"

#include <gtest/gtest.h>

using namespace kzrun;
using namespace regdump;

namespace {
// This key lies outside ".avi" and "AVIfile", so AviState does not see it and the test checks it
// separately.
constexpr char PropertyHandler[] = "SystemFileAssociations\\.avi\\shellex\\PropertyHandler";

// Both keys go into one list, so a single comparison finds a value that was changed, added or lost
// in either of them.
std::vector<std::string> AviState() {
  std::vector<std::string> lines = Dump(HKEY_CLASSES_ROOT, ".avi");
  for (const std::string& line : Dump(HKEY_CLASSES_ROOT, "AVIfile")) lines.push_back(line);
  return lines;
}
} // namespace

TEST(KZRunShellTypes, InstallTwiceThenUninstallRestoresTheForeignHandler) {
  // Keys left under "AVIfile" by an earlier run would otherwise become part of the state that the
  // uninstall is measured against.
  RegDeleteTreeA(HKEY_CLASSES_ROOT, "AVIfile");
  Set(HKEY_CLASSES_ROOT, ".avi", "", "Foreign.avi");
  Set(HKEY_CLASSES_ROOT, "AVIfile", "", "Video Clip");
  Set(HKEY_CLASSES_ROOT, "AVIfile\\DefaultIcon", "", "%SystemRoot%\\system32\\shell32.dll,-224", REG_EXPAND_SZ);
  Set(HKEY_CLASSES_ROOT, "AVIfile\\Shell", "", "Open");
  Set(HKEY_CLASSES_ROOT, "AVIfile\\Shell\\Open", "LegacyDisable", "");
  Set(HKEY_CLASSES_ROOT, "AVIfile\\Shell\\Open\\Command", "", "foreign.exe \"%1\"");
  Set(HKEY_CLASSES_ROOT, "AVIfile\\Shell\\Open\\DropTarget", "CLSID", "{00000000-1111-2222-3333-444444444444}");
  Set(HKEY_CLASSES_ROOT, "AVIfile\\Shell\\Open\\ddeexec", "", "[open(\"%1\")]");
  Set(HKEY_CLASSES_ROOT, "AVIfile\\Shell\\Open\\ddeexec\\Topic", "", "System");
  Set(HKEY_CLASSES_ROOT, PropertyHandler, "", "{87D62D94-71B3-4b9a-9489-5FE6850DC73E}");
  // Taken after the foreign handler is complete and before the first install: the uninstall must
  // bring back exactly this.
  const std::vector<std::string> before = AviState();

  TInstallation kz("kz_shelltypes");
  const std::string x = "\"" + kz.Exe() + "\"";
  EXPECT_EQ(TProcess(kz.Exe(), "/INSTALL", kz.dir.Path()).Wait(), 0);
  const std::vector<std::string> once = AviState();
  EXPECT_EQ(Read(HKEY_CLASSES_ROOT, ".avi"), "AVIfile");
  // The former owner of ".avi" is kept beside the new one, in a value of the same key, which the
  // uninstall needs to give the type back.
  EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, "Software\\Classes\\.avi", "KZ.Backup"), "Foreign.avi");
  EXPECT_TRUE(classlib::SameText(Read(HKEY_CLASSES_ROOT, "AVIfile\\Shell\\Enqueue\\Command"), x + "/ADD \"%1\""));
  EXPECT_TRUE(classlib::SameText(Read(HKEY_CLASSES_ROOT, "AVIfile\\Shell\\Open\\Command"), x + " \"%1\""));
  // The shell prefers a drop target to the command line, so a foreign one left here would still
  // receive the files.
  EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, "AVIfile\\Shell\\Open\\DropTarget"));
  EXPECT_EQ(Read(HKEY_CLASSES_ROOT, "AVIfile"), "Audio-Video Interleaved");
  // The default icon set "XP lite" is not installed: its icon file with index 0.
  EXPECT_TRUE(classlib::SameText(Read(HKEY_CLASSES_ROOT, "AVIfile\\DefaultIcon"),
                                 "\"" + kz.dir.Path() + "\\Icons\\XP lite.icl\",0"));
  EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, "Software\\Classes\\.ogg"), "OGGfile");
  EXPECT_EQ(Read(HKEY_CLASSES_ROOT, PropertyHandler), "");

  // The second install finds "AVIfile" as the owner already. Were that saved as the backup,
  // "Foreign.avi" would be lost; the equal dumps show that "KZ.Backup" keeps its first value.
  EXPECT_EQ(TProcess(kz.Exe(), "/INSTALL", kz.dir.Path()).Wait(), 0);
  EXPECT_EQ(AviState(), once);

  EXPECT_EQ(TProcess(kz.Exe(), "/UNINSTALL", kz.dir.Path()).Wait(), 0);
  // Comparing the whole dump also proves that "KZ.Backup" and the "Enqueue" verb are gone and that
  // the "DropTarget" and "ddeexec" keys are back.
  EXPECT_EQ(AviState(), before);
  EXPECT_EQ(Read(HKEY_CLASSES_ROOT, PropertyHandler), "{87D62D94-71B3-4b9a-9489-5FE6850DC73E}");
  EXPECT_EQ(Read(HKEY_CLASSES_ROOT, "OGGfile\\Shell\\Enqueue"), "<none>"); // created verbs are gone
}
