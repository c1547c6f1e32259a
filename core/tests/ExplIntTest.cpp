/*
 * Tests TExplorerIntegrator, which answers questions about file extensions from the FileTypes rows
 * of a preferences document: type, description, filter mask and icon location. Icons come either
 * from the program file or from a named icon set under the program folder, whose optional XML
 * description maps types and extensions to icon numbers. The last test therefore builds such a
 * folder in a temporary directory.
 */
#include "ExplInt.h"

#include "ParseXML.h"
#include "SysUtils.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {
const char* const Table = "<FileTypes Icons=\"\">"
                          "<EXT id=\"KZP\" type=\"P\" desc=\"Tarvel Playlist\"/>"
                          "<EXT id=\"AVI\" type=\"V\" desc=\"Audio-Video Interleaved\"/>"
                          "<EXT id=\"MP3\" type=\"A\" desc=\"\"/>"
                          "<EXT id=\"OGG\" type=\"A\"/>"
                          "</FileTypes>";
}

TEST(ExplorerIntegrator, RowsByIdWithoutCaseAndByExactType) {
  TXMLTree doc = ParseXML(Table);
  TExplorerIntegrator integrator{TXMLPrefs(doc.Root.get())};
  EXPECT_EQ(integrator.GetFileType("avi"), "V");
  EXPECT_EQ(integrator.GetFileType("WAV"), "");
  EXPECT_EQ(integrator.GetDescription("kzp"), "Tarvel Playlist");
  EXPECT_EQ(integrator.GetDescription("DAT"), "");
  EXPECT_EQ(integrator.GetExtensions("A"), (std::vector<std::string>{"MP3", "OGG"}));
  EXPECT_TRUE(integrator.GetExtensions("a").empty());
  // "*" stands for every type; the result keeps the order of the rows.
  EXPECT_EQ(integrator.GetExtensions("*"), (std::vector<std::string>{"KZP", "AVI", "MP3", "OGG"}));
  EXPECT_EQ(integrator.GetFilterMask("A"), "*.MP3;*.OGG");
  EXPECT_EQ(integrator.GetFilterMask("X"), "");
}

TEST(ExplorerIntegrator, InListCutsItemsAtCommasAndKeepsInnerBlanks) {
  struct Case {
    const char* ext;
    const char* list;
    bool found;
  };
  // Blanks around the whole list are dropped, but those beside a comma belong to the item: "MP3,
  // OGG" holds " OGG", which is not "OGG". An empty extension is not found in an empty list.
  for (const Case& c : {Case{"OGG", "MP3,OGG", true}, Case{"OGG", "MP3, OGG", false}, Case{"ogg", "OGG", true},
                        Case{"MP3", "  MP3,OGG", true}, Case{"MP3", "MP3 ,OGG", false}, Case{"OGG", "MP3,OGG  ", true},
                        Case{"OGG", ",,OGG", true},
                        Case{"", "", false}, Case{"AVI", "MP3,OGG", false}})
    EXPECT_EQ(TExplorerIntegrator::InList(c.ext, c.list), c.found) << c.ext << " in <" << c.list << ">";
}

TEST(ExplorerIntegrator, IconLocationsFromTheProgramOrAnIconSet) {
  TXMLTree doc = ParseXML(Table);
  TExplorerIntegrator integrator{TXMLPrefs(doc.Root.get())};
  testsupport::TTempDir dir("explint_icons");
  integrator.ExeFile = dir / "KZ.exe";
  integrator.ProgramFolder = classlib::IncludeTrailingPathDelimiter(dir.Path());
  // A location is the quoted path, a comma and an index. WAV has no row in the table and gets
  // index 0.
  const std::string exe = "\"" + integrator.ExeFile + "\"";
  // No set: the program's own icons by type.
  for (auto [ext, index] : {std::pair{"AVI", "3"}, {"KZP", "2"}, {"MP3", "4"}, {"WAV", "0"}})
    EXPECT_EQ(integrator.GetIconLocation(ext), exe + "," + index) << ext;

  const std::string icl = "\"" + (dir / "Icons") + classlib::PathDelim + "Mine.icl\",";
  // Set after the integrator was built, yet the next call must already use it.
  doc.Root->SetAttr("Icons", "Mine");
  EXPECT_EQ(integrator.GetIconLocation("AVI"), icl + "0"); // no description file
  std::filesystem::create_directory(dir / "Icons");
  // For AVI, type V first picks icon 7, then icon 9 overrides it because its ext list names avi,
  // even though its type is Sound. MP3 takes 9 and not 11, as the first Sound entry wins. KZP has
  // no entry of its type and falls back to 0.
  testsupport::WriteFile((dir / "Icons") + classlib::PathDelim + "Mine.xml",
                         "<ROOT><ICONS>"
                         "<ICON id=\"7\" type=\"video\"/>"
                         "<ICON id=\"8\" type=\"Video\" ext=\"MKV\"/>"
                         "<ICON id=\"9\" type=\"Sound\" ext=\"XYZ,avi\"/>"
                         "<ICON id=\"11\" type=\"Sound\"/>"
                         "</ICONS></ROOT>");
  EXPECT_EQ(integrator.GetIconLocation("AVI"), icl + "9"); // the type's first, then the extension's own
  EXPECT_EQ(integrator.GetIconLocation("MP3"), icl + "9"); // first "Sound" entry
  EXPECT_EQ(integrator.GetIconLocation("KZP"), icl + "0");
}
