#include "ModelMgr.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Counts calls.
struct Listener {
  int calls = 0;
  void Heard() { ++calls; }
  TBlindHandler Handler() { return MakeHandler<&Listener::Heard>(this); }
};

// Writes its tag into a shared journal, to check calling order.
struct Tagger {
  std::vector<std::string>* journal;
  std::string tag;
  void Heard() { journal->push_back(tag); }
  TBlindHandler Handler() { return MakeHandler<&Tagger::Heard>(this); }
};

// Sees whether the model is still in its slot while being told.
struct SlotWatcher {
  TModelManager* manager;
  std::vector<bool> hadModel;
  void Heard() { hadModel.push_back(manager->GetModel("Volume") != nullptr); }
};

} // namespace

TEST(BlindNotifier, RemoveClearsSlotsOfThatObjectOnlyAndSlotsStay) {
  TBlindNotifier n;
  Listener a, b;
  n.Add(a.Handler());
  n.Add(b.Handler());
  n.Add(a.Handler());
  n.Notify();
  EXPECT_EQ(a.calls, 2);
  EXPECT_EQ(b.calls, 1);

  // Same method, other object: b keeps hearing.
  n.Remove(a.Handler());
  n.Notify();
  EXPECT_EQ(a.calls, 2);
  EXPECT_EQ(b.calls, 2);
  EXPECT_EQ(n.Handlers().size(), 3u);
  EXPECT_FALSE(n.Handlers()[0]);
  EXPECT_FALSE(n.Handlers()[2]);
}

TEST(BlindNotifier, HandlersMaySubscribeAndUnsubscribeWhileNotified) {
  struct SelfRemover {
    TBlindNotifier* n;
    Listener* late;
    int calls = 0;
    void Heard() {
      ++calls;
      n->Remove(MakeHandler<&SelfRemover::Heard>(this));
      for (int i = 0; i < 64; ++i) n->Add(late->Handler()); // forces the list to grow
    }
  };
  TBlindNotifier n;
  Listener late;
  SelfRemover r{&n, &late};
  n.Add(MakeHandler<&SelfRemover::Heard>(&r));
  n.Notify();
  EXPECT_EQ(r.calls, 1);
  EXPECT_EQ(late.calls, 64); // slots added during the run are called in it
  n.Notify();
  EXPECT_EQ(r.calls, 1);
}

TEST(ModelManager, SubscriberHearsAttachThenChangesOfRealChangesOnly) {
  TModelManager mm;
  Listener l;
  mm.Subscribe("App.StayOnTop", l.Handler());
  auto* m = new TSInt32Model(0);
  mm.Register("App.StayOnTop", std::unique_ptr<TModel>(m));
  EXPECT_EQ(l.calls, 2); // attach, then change

  mm.SetInt("App.StayOnTop", 0);
  EXPECT_EQ(l.calls, 2);
  mm.SetInt("app.stayontop", 1);
  EXPECT_EQ(l.calls, 3);
  EXPECT_EQ(m->GetValue(), 1);

  mm.Unsubscribe("APP.STAYONTOP", l.Handler());
  mm.SetInt("App.StayOnTop", 0);
  EXPECT_EQ(l.calls, 3);
  EXPECT_EQ(mm.ProxyCount(), 1u);
  EXPECT_EQ(mm.GetProxy("app.stayontop").Name, "App.StayOnTop");
}

TEST(ModelManager, ChangedTellsModelSubscribersBeforeNameSubscribers) {
  std::vector<std::string> journal;
  Tagger own{&journal, "model"}, byName{&journal, "name"}, attachOnly{&journal, "attach"};
  TModelManager mm;
  mm.Subscribe("Title", byName.Handler());
  mm.SubscribeAttach("Title", attachOnly.Handler());
  auto* m = new TStringModel("a", own.Handler());
  mm.Register("Title", std::unique_ptr<TModel>(m));
  journal.clear();

  mm.SetString("Title", "A"); // case-sensitive: a change
  EXPECT_EQ(journal, (std::vector<std::string>{"model", "name"}));
  journal.clear();
  mm.SetString("Title", "A");
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(mm.GetString("title"), "A");
}

TEST(ModelManager, ExecuteRunsCommandsTogglesIntegersIgnoresTheRest) {
  TModelManager mm;
  Listener cmd;
  auto* command = new TCommandModel(cmd.Handler());
  mm.Register("Playback.Play", std::unique_ptr<TModel>(command));
  mm.Register("Audio.Mute", std::make_unique<TSInt32Model>(5));
  mm.Register("App.Title", std::make_unique<TStringModel>("x"));

  mm.Execute("playback.play");
  EXPECT_EQ(cmd.calls, 1);
  command->Disabled = true;
  EXPECT_FALSE(command->IsEnabled());
  mm.Execute("Playback.Play");
  EXPECT_EQ(cmd.calls, 1);

  mm.Execute("Audio.Mute");
  EXPECT_EQ(mm.GetInt("Audio.Mute"), 0);
  mm.Execute("Audio.Mute");
  EXPECT_EQ(mm.GetInt("Audio.Mute"), 1);

  mm.Execute("App.Title");
  EXPECT_EQ(mm.GetString("App.Title"), "x");
  {
    TLogCapture log;
    mm.Execute("No.Such.Model");
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Execute:No.Such.Model"});
  }
  EXPECT_EQ(mm.GetModel("No.Such.Model"), nullptr);
}

TEST(ModelManager, WrongKindsAndMissingNamesGiveEmptyValues) {
  TModelManager mm;
  Listener l;
  mm.Register("Cmd", std::make_unique<TCommandModel>(l.Handler()));
  mm.Register("Text", std::make_unique<TStringModel>("t"));
  EXPECT_EQ(mm.GetInt("Cmd"), 0);
  EXPECT_EQ(mm.GetString("Cmd"), "");
  EXPECT_EQ(mm.GetInt("Missing"), 0);
  mm.SetInt("Text", 7);
  mm.SetString("Missing", "v");
  EXPECT_EQ(mm.GetString("Text"), "t");
  EXPECT_EQ(mm.GetModel("Missing"), nullptr);
}

TEST(ModelManager, UnregisterDetachesBeforeFreeing) {
  TModelManager mm;
  SlotWatcher w{&mm, {}};
  mm.Register("Volume", std::make_unique<TSInt32Model>(50));
  mm.SubscribeAttach("Volume", MakeHandler<&SlotWatcher::Heard>(&w));
  mm.Unregister("Volume");
  mm.Unregister("Volume"); // empty slot: nobody is told
  EXPECT_EQ(w.hadModel, std::vector<bool>{false});
  EXPECT_EQ(mm.GetModel("Volume"), nullptr);
}

TEST(ModelManager, DestructionReportsAndFreesModelsLeftRegistered) {
  TLogCapture log;
  {
    TModelManager mm;
    auto* first = new TSInt32Model(1);
    mm.Register("X", std::unique_ptr<TModel>(first));
    mm.Register("x", std::make_unique<TSInt32Model>(2));
    EXPECT_EQ(mm.GetInt("X"), 2);
    first->SetValue(3); // replaced, still alive: its creator may hold it
    mm.Register("Gone", std::make_unique<TStringModel>(""));
    mm.Unregister("Gone");
    mm.GetProxy("Empty");
  } // the sanitizer run reports a leak if a model is not freed
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{
                                "TBasicModelManager.Destroy: Proxies left=3",
                                "!TBasicModelManager.Destroy: Not freed entity=\"X\"",
                            }));
}

TEST(Model, InterfacesByQueryAndReferencesNeverFree) {
  TSInt32Model integer(4);
  TStringModel text("s");
  Listener l;
  TCommandModel command(l.Handler());
  TObjectModel object(&l);

  ISInt32Model* i = classlib::Supports<ISInt32Model>(&integer);
  ASSERT_NE(i, nullptr);
  i->SetValue(9);
  EXPECT_EQ(integer.GetValue(), 9);
  EXPECT_EQ(classlib::Supports<ICommandModel>(&integer), nullptr);
  EXPECT_EQ(classlib::Supports<IStringModel>(&text)->GetValue(), "s");
  EXPECT_EQ(classlib::Supports<ISInt32Model>(&text), nullptr);
  ICommandModel* c = classlib::Supports<ICommandModel>(&command);
  ASSERT_NE(c, nullptr);
  c->Execute();
  EXPECT_EQ(l.calls, 1);
  EXPECT_NE(classlib::Supports<classlib::IInterface>(&object), nullptr);
  EXPECT_EQ(classlib::Supports<ICommandModel>(&object), nullptr);

  // Balanced references leave the count at its starting 1.
  integer.AddRef();
  EXPECT_EQ(integer.Release(), 1u);
  EXPECT_EQ(object.Object<Listener>(), &l);
  EXPECT_EQ(object.Object<int>(), nullptr);
}

TEST(LazyModeller, AddsOnceSetsAlwaysAndFreesWhatItAdded) {
  TModelManager mm;
  Listener first, second, attach, own;
  mm.SubscribeAttach("File.PlayDVD", attach.Handler());
  mm.SubscribeAttach("App.Title", attach.Handler());
  mm.SubscribeAttach("Shared", attach.Handler());
  mm.Register("Shared", std::make_unique<TSInt32Model>(1));
  {
    TLazyModeller lm(mm);
    lm.AddCommand("File.PlayDVD", first.Handler());
    lm.AddCommand("file.playdvd", second.Handler());
    mm.Execute("File.PlayDVD");
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 0);

    lm.AddString("App.Title", "Tarvel");
    lm.Proxy("App.Title").Subscribe(own.Handler());
    lm.Proxy("App.Title").SetString("Tarvel 4.4");
    EXPECT_EQ(own.calls, 1);
    EXPECT_EQ(mm.GetString("App.Title"), "Tarvel 4.4");

    lm.AddInt("Shared", 7); // not its own: sets the value, keeps the model
    EXPECT_EQ(mm.GetInt("Shared"), 7);
    EXPECT_EQ(lm.Names(), (std::vector<std::string>{"File.PlayDVD", "App.Title"}));
    EXPECT_TRUE(lm.HasModel("app.title"));
    attach.calls = 0;
  }
  EXPECT_EQ(attach.calls, 2); // one detach notice per name it registered
  EXPECT_EQ(mm.GetModel("File.PlayDVD"), nullptr);
  EXPECT_EQ(mm.GetModel("App.Title"), nullptr);
  EXPECT_EQ(mm.GetInt("Shared"), 7);
}

// A change handler that unregisters the model it was called for: the
// model's own subscribers after it and the name's subscribers still run
// safely, and the model is freed when the notice ends (the sanitizer run
// catches a use after free or a leak).
TEST(ModelManager, HandlerMayUnregisterTheModelItIsToldAbout) {
  struct Unregisterer {
    TModelManager* manager;
    int calls = 0;
    void Heard() {
      ++calls;
      manager->Unregister("Volume");
    }
  };
  TModelManager mm;
  Unregisterer u{&mm};
  Listener afterOnModel, onName;
  auto* model = new TSInt32Model(0);
  mm.Register("Volume", std::unique_ptr<TModel>(model));
  model->Subscribe(MakeHandler<&Unregisterer::Heard>(&u));
  for (int i = 0; i < 64; ++i) model->Subscribe(afterOnModel.Handler());
  mm.Subscribe("Volume", onName.Handler());
  onName.calls = 0;

  mm.SetInt("Volume", 5);
  EXPECT_EQ(u.calls, 1);
  EXPECT_EQ(afterOnModel.calls, 64);
  EXPECT_EQ(onName.calls, 2);  // the detach notice on both lists; no change notice after it
  EXPECT_EQ(mm.GetModel("Volume"), nullptr);

  // Within nested notices the model lives until the outermost one ends.
  struct Nester {
    TModelManager* manager;
    int depth = 0;
    void Heard() {
      if (++depth == 1) manager->SetInt("Nested", 2);
      else manager->Unregister("Nested");
    }
  };
  Nester nest{&mm};
  mm.Register("Nested", std::make_unique<TSInt32Model>(0));
  mm.GetModel("Nested")->Subscribe(MakeHandler<&Nester::Heard>(&nest));
  mm.SetInt("Nested", 1);
  EXPECT_EQ(nest.depth, 2);
  EXPECT_EQ(mm.GetModel("Nested"), nullptr);
}

TEST(ModelManager, ACommandThatUnregistersItselfRunsToItsEnd) {
  // As the preferences command does when the skin it was run from goes.
  struct TWatched : TCommandModel {
    using TCommandModel::TCommandModel;
    ~TWatched() override { *freed = true; }
    bool* freed = nullptr;
  };
  struct TSelfRemover {
    TModelManager* manager;
    bool* freed;
    bool freedInside = true;
    void Run() {
      manager->Unregister("App.Prefs");
      freedInside = *freed;
    }
  };
  TModelManager mm;
  bool freed = false;
  TSelfRemover remover{&mm, &freed};
  auto model = std::make_unique<TWatched>(MakeHandler<&TSelfRemover::Run>(&remover));
  model->freed = &freed;
  mm.Register("App.Prefs", std::move(model));
  mm.Execute("App.Prefs");
  EXPECT_FALSE(remover.freedInside);
  EXPECT_TRUE(freed) << "freed once the command returned";
  EXPECT_EQ(mm.GetModel("App.Prefs"), nullptr);
}

// A handler that destroys the notifier ends the walk, nested walks too.
TEST(BlindNotifier, HandlerMayDestroyTheNotifier) {
  struct Owner {
    std::unique_ptr<TBlindNotifier> n = std::make_unique<TBlindNotifier>();
    int nested = 0;
    void Destroy() { n.reset(); }
    void Renotify() {
      if (++nested == 1) n->Notify();
    }
  };
  Owner o;
  Listener later;
  o.n->Add(MakeHandler<&Owner::Renotify>(&o));
  o.n->Add(MakeHandler<&Owner::Destroy>(&o));
  o.n->Add(later.Handler());
  o.n->Notify();
  EXPECT_EQ(o.n, nullptr);
  EXPECT_EQ(later.calls, 0);

  // A copy has its own slots and no running walk.
  TBlindNotifier a;
  a.Add(later.Handler());
  TBlindNotifier b = a;
  b.Notify();
  EXPECT_EQ(later.calls, 1);
}

// A subscriber that registers through the modeller while it unregisters
// everything: the new model is unregistered (and freed) as well.
TEST(LazyModeller, RegistrationsDuringUnregisterAllAreUnregisteredToo) {
  struct Registrar {
    TLazyModeller* modeller;
    int detaches = 0;
    void Heard() {
      if (++detaches == 1)
        for (int i = 0; i < 40; ++i) modeller->AddInt("Late" + std::to_string(i), i);  // grows the names
    }
  };
  TModelManager mm;
  auto lm = std::make_unique<TLazyModeller>(mm);
  Registrar r{lm.get()};
  lm->AddInt("First", 1);
  lm->AddInt("Second", 2);
  mm.SubscribeAttach("First", MakeHandler<&Registrar::Heard>(&r));
  lm.reset();
  EXPECT_EQ(mm.GetModel("First"), nullptr);
  EXPECT_EQ(mm.GetModel("Second"), nullptr);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(mm.GetModel("Late" + std::to_string(i)), nullptr) << i;
}
