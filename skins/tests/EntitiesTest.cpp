/*
 * Checks how commands are split, how holders tie names to entities and pass on changes, and how
 * the keyboard manager turns hot keys into queued commands. Small recorders are hooked in through
 * MakeEntityHandler, so a test can compare what was called, how often and in which order.
 */
#include "Entities.h"
#include "KeyMgr.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// A control-like subscriber that records what it saw.
struct TWatcher {
  // One entry per notification: the holder's name, then "+" while an entity is attached or "-"
  // when there is none.
  std::vector<std::string> seen;
  TEntityManager* manager = nullptr;
  void Changed(TEntityHolder& holder) {
    seen.push_back(holder.Name + (holder.Entity ? "+" : "-"));
    // Subscribing meanwhile must not disturb the running notification.
    if (manager && seen.size() == 1) manager->Subscribe(holder.Name, MakeEntityHandler<&TWatcher::Changed>(this));
  }
};

} // namespace

TEST(Entities, CommandSyntax) {
  // The argument starts after the first "(" and loses its last character, whatever that is:
  // "Name(a)b" leaves "a)b", which becomes "a)".
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"System.Execute(readme.txt)", "System.Execute", "readme.txt"},
      {"Name", "Name", ""},
      {"Name(", "Name", ""},
      {"Name()", "Name", ""},
      {"Name(a)b", "Name", "a)"},
      {"(x)", "", "x"},
      {"", "", ""},
  };
  for (const auto& [text, name, arg] : cases) {
    EXPECT_EQ(TEntityManager::EntityName(text), name) << text;
    EXPECT_EQ(TEntityManager::EntityArg(text), arg) << text;
  }
}

TEST(Entities, HoldersValuesAndExecution) {
  // Declared outside the block below so that it still records what the manager logs in its
  // destructor.
  TLogCapture log;
  {
    TEntityManager m;
    TEntityHolder& first = m.GetHolder("Name");
    EXPECT_EQ(&m.GetHolder("NAME(x)"), &first);
    EXPECT_EQ(m.GetInt64("Unknown"), 0);
    // Asking for the value of an unknown name creates its holder too, hence "Name" and "Unknown".
    EXPECT_EQ(m.HolderCount(), 2u);
    for (int i = 0; i < 100; ++i) m.GetHolder("h" + std::to_string(i));
    EXPECT_EQ(&m.GetHolder("name"), &first); // holders keep their address

    TStringEntity text;
    int changes = 0;
    struct TCounter {
      int* n;
      void Hit(TEntityHolder&) { ++*n; }
    } counter{&changes};
    text.OnChange = MakeEntityHandler<&TCounter::Hit>(&counter);
    TWatcher watcher;
    m.Subscribe("Title", MakeEntityHandler<&TWatcher::Changed>(&watcher));
    m.RegisterEntity("Title", &text);
    EXPECT_EQ(text.Holder, &m.GetHolder("title"));
    m.Execute("TITLE(hello)");
    EXPECT_EQ(m.GetString("Title"), "hello");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(watcher.seen.size(), 1u); // execution does not notify subscribers
    m.SetString("Title", "x");
    m.SetInt64("Title", 5); // wrong kind: nothing
    // One entry comes from the registration and one from SetString. The integer does not fit a
    // string entity and notifies nobody.
    EXPECT_EQ(watcher.seen, (std::vector<std::string>{"Title+", "Title+"}));

    TBasicEntity basic;
    int runs = 0;
    TCounter runCounter{&runs};
    basic.OnExecute = MakeEntityHandler<&TCounter::Hit>(&runCounter);
    m.RegisterEntity("Value", &basic);
    m.SetInt64("value", 42);
    EXPECT_EQ(m.GetInt64("VALUE"), 42);
    m.Execute("Value(1)");
    EXPECT_EQ(runs, 1);
    m.Execute("Nobody(1)");
    // An empty command is dropped, so the queue below holds one entry.
    m.PushToQueue("");
    m.PushToQueue("Cmd(1)");
    EXPECT_EQ(m.Queue(), (std::vector<std::string>{"Cmd(1)"}));
    m.GetHolder("nobody").NotifyOwner();
    // Only "Value" is withdrawn. "Title" stays registered, and the message expected below about an
    // entity not freed depends on that.
    m.RegisterEntity("Value", nullptr);
  }
  const auto lines = log.Messages();
  // The 105 holders are Name, Unknown, h0 to h99, Title, Value and Nobody. The holder keeps the
  // spelling that created it, so the message says "Nobody" although "nobody" was asked for last.
  for (const std::string expected :
       {"TEntityManager.Execute(TITLE(hello))", "TEntityManager.Execute(Nobody(1))",
        "TEntityManager.PushToQueue(Cmd(1))", "TEntityHolder(Nobody).NotifyOwner - !not(Assigned(Entity))",
        "TEntityManager.Destroy: Entity holders left=105", "TEntityManager.Destroy: Not freed entity=Title"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
}

TEST(Entities, SubscriptionsAndWithdrawal) {
  TEntityManager m;
  TWatcher a, b;
  a.manager = &m;
  m.Subscribe("List", MakeEntityHandler<&TWatcher::Changed>(&a));
  m.Subscribe("List", MakeEntityHandler<&TWatcher::Changed>(&b));
  TStringListEntity list({});
  m.RegisterEntity("List", &list);
  // a subscribed once more during the first notification; it runs next time.
  EXPECT_EQ(a.seen.size(), 1u);
  EXPECT_EQ(b.seen.size(), 1u);
  m.Unsubscribe("List", MakeEntityHandler<&TWatcher::Changed>(&b));
  m.RegisterEntity("List", nullptr);
  // The second subscription of a counts separately, so the withdrawal reaches it twice, while b,
  // unsubscribed before, hears nothing.
  EXPECT_EQ(a.seen, (std::vector<std::string>{"List+", "List-", "List-"}));
  EXPECT_EQ(b.seen, (std::vector<std::string>{"List+"}));
  // Unsubscribing does not lower the count: a, b and the second a still make 3.
  EXPECT_EQ(m.GetHolder("List").SlotCount(), 3u);

  struct TOwner {
    int calls = 0;
    void Owner(TEntityHolder&) { ++calls; }
  } owner;
  TStringListEntity owned(MakeEntityHandler<&TOwner::Owner>(&owner));
  m.RegisterEntity("Pages", &owned).NotifyOwner();
  EXPECT_EQ(owner.calls, 1);
  EXPECT_TRUE(owned.Enabled);
  // The manager was declared first and is destroyed last, so the entity is withdrawn before it
  // goes out of scope.
  m.RegisterEntity("Pages", nullptr);
}

TEST(Entities, KeyboardManager) {
  TEntityManager m;
  TKeyboardManager keys(m);
  keys.Aliases = {{"Main", "Ctrl+O", "App.Open"}, {"Playlist", "Ins", "App.Open"}, {"Main", "Space", "App.Play"}};
  EXPECT_EQ(keys.KeyOf("main", "app.open"), "Ctrl+O");
  // "*" matches every group, and of the two aliases for App.Open the later one answers.
  EXPECT_EQ(keys.KeyOf("*", "App.Open"), "Ins");
  EXPECT_EQ(keys.KeyOf("Other", "App.Play"), "");
  EXPECT_EQ(keys.KeyOf("Main", "App.Stop"), "");

  // Two entries share the id 7; one message must queue both commands in list order and leave the
  // one of id 9 alone.
  keys.HotKeys = {{7, "App.Play"}, {9, "App.Stop"}, {7, "App.Next"}};
#ifdef _WIN32
  ASSERT_NE(keys.WindowHandle(), nullptr);
  // SendMessage returns after the window has handled the message, so the queue can be checked
  // right away.
  SendMessageA(static_cast<HWND>(keys.WindowHandle()), WM_HOTKEY, 7, 0);
  EXPECT_EQ(SendMessageA(static_cast<HWND>(keys.WindowHandle()), WM_USER, 0, 0), 0);
#else
  // 0x0312 is the number of WM_HOTKEY and 0x0400 that of WM_USER, so both branches test the same
  // two messages.
  EXPECT_TRUE(keys.HandleMessage(0x0312, 7));
  EXPECT_FALSE(keys.HandleMessage(0x0400, 7));
#endif
  EXPECT_EQ(m.Queue(), (std::vector<std::string>{"App.Play", "App.Next"}));
  keys.ClearHotKeys();
  EXPECT_TRUE(keys.HotKeys.empty());
}
