/*
 * Runs a TModuleManager over small XML documents and checks that the enabled attributes below
 * Modules decide which modules exist. The tests parse a document, hand the manager its Modules
 * section, then load, sync, switch or unload. The manager works on that same document, so a switch
 * set through it can be read back there. TProbe writes its starts and stops into a shared list,
 * which makes their order visible.
 */
#include "Modules.h"

#include "LogCapture.h"
#include "ParseXML.h"

#include <gtest/gtest.h>

namespace {
// A module that notes its life in a shared list.
std::vector<std::string> events;

class TProbe : public TModule {
public:
  TProbe(const std::string& name, TXMLPrefs prefs) : TModule(name, prefs) {
    events.push_back("start " + Name + " " + Prefs.ReadString("Setting"));
  }
  ~TProbe() override { events.push_back("stop " + Name); }
};
} // namespace

TEST(Modules, DefaultSwitchesCreateNothing) {
  // An empty enabled value counts as off, just like "0", and an unknown name is simply not loaded.
  TXMLTree doc = ParseXML("<APP><Modules><GlobalKeys enabled=\"0\" MMKeys=\"1\"/><Stub enabled=\"\"/></Modules></APP>");
  TModuleManager manager(TXMLPrefs(doc.Root.get()).Section("Modules"));
  manager.LoadModules();
  EXPECT_FALSE(manager.IsLoaded("Stub"));
  EXPECT_FALSE(manager.IsLoaded("NoSuchModule"));
}

TEST(Modules, SwitchesCreateAndFreeInRegistrationOrder) {
  // The list outlives a single test, so old entries have to go first.
  events.clear();
  TXMLTree doc = ParseXML("<APP><Modules><Probe1 enabled=\"yes\" Setting=\"a\"/><Probe2 enabled=\"ON\"/>"
                          "<Stub enabled=\"1\"/></Modules></APP>");
  TModuleManager manager(TXMLPrefs(doc.Root.get()).Section("Modules"));
  manager.AddModule("Probe1", ModuleClass<TProbe>());
  manager.AddModule("Probe2", ModuleClass<TProbe>());
  TLogCapture log;
  manager.LoadModules();
  EXPECT_EQ(events, (std::vector<std::string>{"start Probe1 a", "start Probe2 "}));
  ASSERT_TRUE(manager.IsLoaded("stub"));
  EXPECT_EQ(manager.FindModule("PROBE1")->Name, "Probe1");

  // A module's section is its own element below Modules.
  EXPECT_EQ(manager.FindModule("Probe1")->Prefs.Node, doc.Root->FindChild("Modules")->FindChild("Probe1"));

  TModule* before = manager.FindModule("Probe2");
  manager.SyncModules();
  manager.SyncModules();
  EXPECT_EQ(manager.FindModule("Probe2"), before);
  EXPECT_EQ(events.size(), 2u);

  manager.SetEnabled("Probe1", false);
  EXPECT_EQ(doc.GetValue("Modules\\Probe1\\enabled"), "0");
  EXPECT_FALSE(manager.IsLoaded("Probe1"));
  manager.SetEnabled("probe1", true);
  EXPECT_EQ(doc.GetValue("Modules\\Probe1\\enabled"), "1");
  EXPECT_TRUE(manager.IsLoaded("Probe1"));

  // Unloading by hand, while the log session is still open, gets Stub's destroy line into the log.
  // Probe1 was created again after Probe2 yet stops first: the order follows registration, not
  // creation.
  manager.UnloadModules();
  EXPECT_EQ(events, (std::vector<std::string>{"start Probe1 a", "start Probe2 ", "stop Probe1", "start Probe1 a",
                                              "stop Probe1", "stop Probe2"}));
  EXPECT_FALSE(manager.IsLoaded("Stub"));
  const std::vector<std::string> logged = log.Messages();
  EXPECT_NE(std::find(logged.begin(), logged.end(), "+TModule.Create(Stub)"), logged.end());
  EXPECT_NE(std::find(logged.begin(), logged.end(), "-TModule.Destroy(Stub)"), logged.end());
}

TEST(Modules, TheLastRecordOfANameAnswers) {
  TXMLTree doc = ParseXML("<APP><Modules><Twin enabled=\"1\"/></Modules></APP>");
  TModuleManager manager(TXMLPrefs(doc.Root.get()).Section("Modules"));
  manager.AddModule("Twin", ModuleClass<TModule>());
  manager.AddModule("Twin", ModuleClass<TModule>());
  manager.LoadModules();
  // Empties the last Twin record only, so the answer below comes from that record and not from the
  // first.
  manager.Modules.back().Instance.reset();
  EXPECT_FALSE(manager.IsLoaded("Twin"));
  manager.UnloadModules();
}
