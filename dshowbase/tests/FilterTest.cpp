// The filter object: IBaseFilter, IMediaFilter, and IUnknown when the
// filter is aggregated or made through the class factory.
#include "LayerTestSupport.h"

#include <functional>
#include <thread>
#include <vector>

using namespace layer_test;

namespace {

using IBaseFilterTest = PassFixture;
using IMediaFilterTest = PassFixture;
using AggregationTest = LayerTest;

TEST_F(IBaseFilterTest, RefusesNullPointersAndUnknownPinIds) {
  IBaseFilter* b = f.base.Get();
  IPin* pin = nullptr;
  // Each call leaves out one pointer and carries a name, so a failure in the shared loop tells
  // which method gave the wrong answer.
  const std::pair<const char*, std::function<HRESULT()>> calls[] = {
      {"GetClassID", [&] { return b->GetClassID(nullptr); }},
      {"EnumPins", [&] { return b->EnumPins(nullptr); }},
      {"FindPin id", [&] { return b->FindPin(nullptr, &pin); }},
      {"FindPin pin", [&] { return b->FindPin(L"Input", nullptr); }},
      {"QueryFilterInfo", [&] { return b->QueryFilterInfo(nullptr); }},
      {"GetState", [&] { return b->GetState(0, nullptr); }},
      {"GetSyncSource", [&] { return b->GetSyncSource(nullptr); }},
  };
  for (const auto& [name, call] : calls)
    EXPECT_EQ(E_POINTER, call()) << name;

  // The address 1 is a marker that is never dereferenced: it shows that a failed FindPin writes
  // null instead of leaving the caller's pointer alone. "Inp" is the beginning of a real id, so
  // matching a prefix would be caught.
  pin = reinterpret_cast<IPin*>(1);
  EXPECT_EQ(VFW_E_NOT_FOUND, b->FindPin(L"Inp", &pin));
  EXPECT_EQ(nullptr, pin);
  CLSID clsid{};
  EXPECT_EQ(S_OK, b->GetClassID(&clsid));
  EXPECT_EQ(CLSID_PassFilter, clsid);
  // None of the refused calls may have left a reference behind.
  EXPECT_EQ(1u, Refs(b));
}

TEST_F(IBaseFilterTest, FindPinReturnsEachEnumeratedPinWithAReference) {
  ComPtr<IEnumPins> pins;
  ASSERT_EQ(S_OK, f.base->EnumPins(&pins));
  ComPtr<IPin> pin;
  int count = 0;
  // ReleaseAndGetAddressOf drops the previous pin before the next is written, so the loop holds
  // one pin at a time.
  while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
    ++count;
    LPWSTR id = nullptr;
    ASSERT_EQ(S_OK, pin->QueryId(&id));
    // Measured in each round because the enumerator and the current pin already count on the
    // filter; only the difference of one made by FindPin matters.
    ULONG before = Refs(f.base.Get());
    ComPtr<IPin> found;
    EXPECT_EQ(S_OK, f.base->FindPin(id, &found));
    EXPECT_EQ(pin.Get(), found.Get()) << id;
    EXPECT_EQ(before + 1, Refs(f.base.Get()));
    // QueryId allocates the string for the caller, who has to free it.
    CoTaskMemFree(id);
  }
  // Keeps the test from passing on an empty enumeration, where the loop body would check nothing.
  EXPECT_EQ(2, count);
}

TEST_F(IBaseFilterTest, JoinsAGraphWithoutHoldingItAndReportsItWithAReference) {
  FILTER_INFO info;
  // Filled with junk so that the empty name and the null graph below must have been written by the
  // call.
  std::memset(&info, 0xcc, sizeof(info));
  ASSERT_EQ(S_OK, f.base->QueryFilterInfo(&info));
  EXPECT_STREQ(L"", info.achName);
  EXPECT_EQ(nullptr, info.pGraph);

  ComPtr<IFilterGraph> graph;
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_PPV_ARGS(&graph)));
  // The graph's own count is taken as a baseline, since the test cannot know how many references
  // it starts with.
  ULONG graphRefs = Refs(graph.Get());
  ASSERT_EQ(S_OK, graph->AddFilter(f.base.Get(), L"Pass through"));
  EXPECT_EQ(graphRefs, Refs(graph.Get())); // the filter keeps no reference
  EXPECT_EQ(2u, Refs(f.base.Get()));        // the graph keeps one

  ASSERT_EQ(S_OK, f.base->QueryFilterInfo(&info));
  EXPECT_STREQ(L"Pass through", info.achName);
  ASSERT_NE(nullptr, info.pGraph);
  EXPECT_TRUE(SameObject(info.pGraph, graph.Get()));
  EXPECT_FALSE(SameObject(info.pGraph, f.base.Get())) << "a graph and its filter are two objects";
  EXPECT_EQ(graphRefs + 1, Refs(graph.Get()));
  // QueryFilterInfo hands out a counted graph pointer, so the caller releases it. The query after
  // RemoveFilter returns null and needs no release.
  info.pGraph->Release();

  ASSERT_EQ(S_OK, graph->RemoveFilter(f.base.Get()));
  EXPECT_EQ(1u, Refs(f.base.Get()));
  ASSERT_EQ(S_OK, f.base->QueryFilterInfo(&info));
  EXPECT_EQ(nullptr, info.pGraph);
  EXPECT_STREQ(L"", info.achName);
  EXPECT_EQ(graphRefs, Refs(graph.Get()));
}

TEST_F(IBaseFilterTest, LongNamesAreCutToTheFilterInfoBuffer) {
  std::wstring name(200, L'n');
  // Joining with a null graph still stores the name, so no graph object is needed and the query
  // below returns no pointer to release.
  ASSERT_EQ(S_OK, f.base->JoinFilterGraph(nullptr, name.c_str()));
  FILTER_INFO info;
  ASSERT_EQ(S_OK, f.base->QueryFilterInfo(&info));
  // MAX_FILTER_NAME is 128, so 127 of the 200 characters remain and the last place holds the
  // terminator. The comparison reads up to that terminator and would notice a missing one.
  EXPECT_EQ(name.substr(0, MAX_FILTER_NAME - 1), info.achName);
}

TEST_F(IMediaFilterTest, StateFollowsEveryTransition) {
  // Starts with a value other than the expected one, so GetState has to write it.
  FILTER_STATE state = State_Running;
  ASSERT_EQ(S_OK, f.base->GetState(0, &state));
  EXPECT_EQ(State_Stopped, state);
  // The rows build on each other: each starts in the state the row before left. The last one ends
  // stopped, which lets the whole table run a second time with the pins connected.
  const struct {
    const char* step;
    std::function<HRESULT(IBaseFilter*)> call;
    FILTER_STATE after;
  } steps[] = {
      {"pause", [](IBaseFilter* b) { return b->Pause(); }, State_Paused},
      {"run", [](IBaseFilter* b) { return b->Run(0); }, State_Running},
      {"pause from running", [](IBaseFilter* b) { return b->Pause(); }, State_Paused},
      {"stop", [](IBaseFilter* b) { return b->Stop(); }, State_Stopped},
      {"stop again", [](IBaseFilter* b) { return b->Stop(); }, State_Stopped},
      {"run from stopped", [](IBaseFilter* b) { return b->Run(0); }, State_Running},
      {"run again", [](IBaseFilter* b) { return b->Run(10); }, State_Running},
      {"stop from running", [](IBaseFilter* b) { return b->Stop(); }, State_Stopped},
  };
  for (bool connected : {false, true}) {
    if (connected)
      ConnectBoth();
    for (const auto& s : steps) {
      EXPECT_EQ(S_OK, s.call(f.base.Get())) << s.step;
      EXPECT_EQ(S_OK, f.base->GetState(0, &state)) << s.step;
      EXPECT_EQ(s.after, state) << s.step << (connected ? " connected" : "");
    }
  }
}

TEST_F(IMediaFilterTest, ConnectedPinsStreamOnlyWhileNotStopped) {
  ConnectBoth();
  ASSERT_TRUE(sink.allocator);
  // Probes whether the output allocator is committed. AM_GBF_NOWAIT keeps the probe from blocking
  // when no buffer is free, and the sample goes back to the allocator when the lambda returns.
  auto bufferAvailable = [&] {
    ComPtr<IMediaSample> sample;
    return sink.allocator->GetBuffer(&sample, nullptr, nullptr, AM_GBF_NOWAIT);
  };
  EXPECT_EQ(VFW_E_NOT_COMMITTED, bufferAvailable());
  EXPECT_EQ(VFW_E_WRONG_STATE, source.Push());

  ASSERT_EQ(S_OK, f.base->Pause());
  EXPECT_EQ(S_OK, bufferAvailable()); // the output allocator is committed
  EXPECT_EQ(S_OK, source.Push(100, 0x11));
  ASSERT_EQ(S_OK, f.base->Run(0));
  EXPECT_EQ(S_OK, source.Push(200, 0x22));
  // The push made while stopped must not count: only those made while paused and running arrived,
  // and the second is compared byte for byte.
  ASSERT_EQ(2u, sink.samples.size());
  EXPECT_EQ(std::vector<BYTE>(200, 0x22), sink.samples[1]);

  ASSERT_EQ(S_OK, f.base->Stop());
  EXPECT_EQ(VFW_E_NOT_COMMITTED, bufferAvailable());
  EXPECT_EQ(VFW_E_WRONG_STATE, source.Push());
  // Still two, so the push refused after Stop did not reach the sink either.
  EXPECT_EQ(2u, sink.samples.size());
}

// A pin that cannot become active (here the output, whose allocator has
// no buffers to commit) leaves the filter stopped with no pin active.
TEST_F(IMediaFilterTest, PauseThatFailsLeavesEveryPinInactive) {
  ConnectBoth();
  ASSERT_TRUE(sink.allocator);
  // Zero buffers of 100 bytes: the allocator accepts the setting, and the failure shows up only
  // when Pause activates the pins.
  ALLOCATOR_PROPERTIES none{0, 100, 1, 0}, actual{};
  ASSERT_EQ(S_OK, sink.allocator->SetProperties(&none, &actual));
  EXPECT_TRUE(FAILED(f.base->Pause()));
  FILTER_STATE state = State_Running;
  EXPECT_EQ(S_OK, f.base->GetState(0, &state));
  EXPECT_EQ(State_Stopped, state);
  // The input pin has no fault of its own, so it must be inactive because the failed start was
  // undone, or never got as far as it.
  EXPECT_FALSE(f.filter->InputPin()->IsActive());

  // With two buffers the same filter starts normally, which shows that the failed attempt left
  // nothing in the way.
  ALLOCATOR_PROPERTIES some{2, 1000, 1, 0};
  ASSERT_EQ(S_OK, sink.allocator->SetProperties(&some, &actual));
  ASSERT_EQ(S_OK, f.base->Pause());
  EXPECT_TRUE(f.filter->InputPin()->IsActive());
  EXPECT_EQ(S_OK, f.base->Stop());
}

// Pins are made once however many threads ask first; a pin writes its
// construction result and keeps a failure it finds there.
TEST_F(IMediaFilterTest, PinsAreMadeOnceAndWriteTheirResult) {
  // A new filter, as the race is about which thread makes the pins. Even threads ask for pin 0 and
  // odd ones for pin 1, eight each, and each writes its own element of seen, so the vector needs
  // no lock.
  FilterRef fresh;
  std::vector<std::thread> threads;
  std::vector<dshowbase::CBasePin*> seen(16);
  for (int t = 0; t < 16; ++t)
    threads.emplace_back([&, t] { seen[t] = fresh.filter->GetPin(t % 2); });
  for (auto& t : threads) t.join();
  for (int t = 0; t < 16; ++t) EXPECT_EQ(fresh.filter->GetPin(t % 2), seen[t]) << t;

  // S_FALSE is a success code that the constructor must replace with S_OK, while the E_ABORT below
  // has to survive. GetPin relies on this result to decide whether to keep a pin.
  HRESULT hr = S_FALSE;
  { dshowbase::CTransformInputPin pin(fresh.filter, &hr, L"Probe"); }
  EXPECT_EQ(S_OK, hr);
  hr = E_ABORT;
  { dshowbase::CTransformInputPin pin(fresh.filter, &hr, L"Probe"); }
  EXPECT_EQ(E_ABORT, hr);
}

TEST_F(IMediaFilterTest, WithoutAnInputEachStartEndsTheStreamDownstreamOnce) {
  ConnectBoth();
  // Disconnect breaks one side only, so the filter's pin and the source are disconnected
  // separately.
  ASSERT_EQ(S_OK, f.In()->Disconnect());
  source.Disconnect();
  ASSERT_EQ(S_OK, f.base->Pause());
  EXPECT_EQ(1, sink.endOfStreams);
  // Run and Pause without a Stop between them are not a new start, so the count stays at 1. After
  // Stop, Run alone has to send the end of stream again, which makes 2.
  ASSERT_EQ(S_OK, f.base->Run(0));
  ASSERT_EQ(S_OK, f.base->Pause());
  EXPECT_EQ(1, sink.endOfStreams);
  ASSERT_EQ(S_OK, f.base->Stop());
  ASSERT_EQ(S_OK, f.base->Run(0));
  EXPECT_EQ(2, sink.endOfStreams);
  f.base->Stop();
}

TEST_F(IMediaFilterTest, SyncSourceIsHeldUntilReplacedOrTheFilterGoes) {
  // The clock lives on the stack and counts 1 for itself; anything above that is a reference held
  // by the filter or by got.
  TestClock clock;
  IReferenceClock* got = reinterpret_cast<IReferenceClock*>(1);
  EXPECT_EQ(S_OK, f.base->GetSyncSource(&got));
  EXPECT_EQ(nullptr, got);

  ASSERT_EQ(S_OK, f.base->SetSyncSource(&clock));
  EXPECT_EQ(2u, clock.refs);
  // Setting the same clock again must not add a reference: the count stays at 2, and GetSyncSource
  // then raises it to 3 for the caller.
  ASSERT_EQ(S_OK, f.base->SetSyncSource(&clock));
  EXPECT_EQ(2u, clock.refs);
  ASSERT_EQ(S_OK, f.base->GetSyncSource(&got));
  EXPECT_EQ(&clock, got);
  EXPECT_EQ(3u, clock.refs);
  got->Release();

  ASSERT_EQ(S_OK, f.base->SetSyncSource(nullptr));
  EXPECT_EQ(1u, clock.refs);
  ASSERT_EQ(S_OK, f.base->GetSyncSource(&got));
  EXPECT_EQ(nullptr, got);

  ASSERT_EQ(S_OK, f.base->SetSyncSource(&clock));
  f.base.Reset(); // the last reference: the filter goes
  EXPECT_EQ(1u, clock.refs);
}

TEST_F(IMediaFilterTest, StreamTimeCountsFromTheStartOfTheLastRun) {
  REFERENCE_TIME time = -1;
  // Without a clock there is nothing to measure against, so an error is expected rather than a
  // time of zero.
  EXPECT_EQ(VFW_E_NO_CLOCK, f.filter->StreamTime(&time));
  TestClock clock;
  clock.time = 5000000;
  ASSERT_EQ(S_OK, f.base->SetSyncSource(&clock));
  ASSERT_EQ(S_OK, f.base->Run(1000000));
  ASSERT_EQ(S_OK, f.filter->StreamTime(&time));
  // Stream time is the clock minus the start passed to Run: 5000000 - 1000000 = 4000000, or 0.4
  // seconds in units of 100 ns. After the second Run it is 5000000 - 4500000 = 500000, so the
  // earlier start no longer plays a part.
  EXPECT_EQ(4000000, time);
  ASSERT_EQ(S_OK, f.base->Pause());
  ASSERT_EQ(S_OK, f.base->Run(4500000));
  ASSERT_EQ(S_OK, f.filter->StreamTime(&time));
  EXPECT_EQ(500000, time);
  // An error from the clock must come back unchanged.
  clock.result = E_UNEXPECTED;
  EXPECT_EQ(E_UNEXPECTED, f.filter->StreamTime(&time));
  f.base->Stop();
  // The clock is a local that goes away before the fixture's filter does, so the filter has to let
  // go of it here.
  f.base->SetSyncSource(nullptr);
}

TEST_F(IMediaFilterTest, TakesTheClockOfItsGraph) {
  // Declared outside the block so that it outlives the graph, which holds it in between.
  TestClock clock;
  {
    ComPtr<IFilterGraph> graph;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_PPV_ARGS(&graph)));
    ASSERT_EQ(S_OK, graph->AddFilter(f.base.Get(), L"Pass"));
    ComPtr<IMediaFilter> graphFilter;
    ASSERT_EQ(S_OK, graph.As(&graphFilter));
    // Set on the graph alone; the filter must receive it, and later the null, from there.
    ASSERT_EQ(S_OK, graphFilter->SetSyncSource(&clock));
    ComPtr<IReferenceClock> got;
    ASSERT_EQ(S_OK, f.base->GetSyncSource(&got));
    EXPECT_EQ(&clock, got.Get());
    got.Reset();
    ASSERT_EQ(S_OK, graphFilter->SetSyncSource(nullptr));
    ASSERT_EQ(S_OK, f.base->GetSyncSource(&got));
    EXPECT_EQ(nullptr, got.Get());
  }
  EXPECT_EQ(1u, Refs(f.base.Get())); // the graph let go of the filter
}

// An object that aggregates the filter: it answers IUnknown itself and
// passes every other interface to the inner object.
class Outer : public IUnknown {
public:
  // Runs before the member inner is released, so a test that wants the filter's destruction
  // covered has to reset inner beforehand.
  ~Outer() { EXPECT_EQ(1u, refs) << "references left on the outer object"; }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    // Answering IUnknown itself gives the aggregate one identity, whichever interface the question
    // came through.
    if (iid == IID_IUnknown) {
      *object = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    // Empty until the factory has returned the inner object; a query made during construction gets
    // E_NOINTERFACE.
    if (inner)
      return inner->QueryInterface(iid, object);
    *object = nullptr;
    return E_NOINTERFACE;
  }
  LAYER_TEST_COUNTED
  ComPtr<IUnknown> inner; // the non-delegating unknown
};

const dshowbase::CFactoryTemplate Templates[] = {
    {L"Pass filter", &CLSID_PassFilter, PassFilter::CreateInstance, nullptr, nullptr},
};

// Makes a new factory on each call. EXPECT is used because ASSERT cannot return from a function
// that yields a value; on failure the result is empty.
ComPtr<IClassFactory> Factory() {
  ComPtr<IClassFactory> factory;
  EXPECT_EQ(S_OK, dshowbase::DllGetClassObjectFrom(Templates, CLSID_PassFilter,
                                                   IID_PPV_ARGS(&factory)));
  return factory;
}

TEST_F(AggregationTest, InnerUnknownKeepsItsOwnCountAndEverythingElseGoesToTheOuter) {
  Outer outer;
  ComPtr<IClassFactory> factory = Factory();
  IBaseFilter* wrong = reinterpret_cast<IBaseFilter*>(1);
  // An aggregated object may be requested only as IUnknown, since the outer object needs the inner
  // one's own unknown. The refusal must also clear the marker pointer.
  EXPECT_EQ(E_NOINTERFACE, factory->CreateInstance(&outer, IID_PPV_ARGS(&wrong)));
  EXPECT_EQ(nullptr, wrong);
  ASSERT_EQ(S_OK, factory->CreateInstance(&outer, IID_PPV_ARGS(&outer.inner)));
  IUnknown* inner = outer.inner.Get();
  ASSERT_NE(static_cast<IUnknown*>(&outer), inner);
  EXPECT_EQ(1u, Refs(inner));
  // The filter must not count on its outer object: the outer owns the inner, and a reference back
  // would keep both alive for good.
  EXPECT_EQ(1u, outer.refs);

  // The inner unknown answers IUnknown with itself, on its own count.
  ComPtr<IUnknown> again;
  ASSERT_EQ(S_OK, inner->QueryInterface(IID_PPV_ARGS(&again)));
  EXPECT_EQ(inner, again.Get());
  EXPECT_EQ(2u, Refs(inner));
  again.Reset();

  // Other interfaces count on the outer object and answer IUnknown with it.
  ComPtr<IBaseFilter> base;
  ASSERT_EQ(S_OK, inner->QueryInterface(IID_PPV_ARGS(&base)));
  // The new interface adds to the outer count, from 1 to 2, and leaves the inner count at 1.
  EXPECT_EQ(2u, outer.refs);
  EXPECT_EQ(1u, Refs(inner));
  ComPtr<IUnknown> identity;
  ASSERT_EQ(S_OK, base->QueryInterface(IID_PPV_ARGS(&identity)));
  EXPECT_EQ(static_cast<IUnknown*>(&outer), identity.Get());
  identity.Reset();
  ComPtr<IMediaFilter> media;
  ASSERT_EQ(S_OK, base.As(&media)); // through the outer object
  EXPECT_EQ(3u, outer.refs);
  media.Reset();

  // Pins, their enumerator, pin info and seeking all count on the outer.
  ComPtr<IPin> in, out;
  ASSERT_EQ(S_OK, base->FindPin(L"Input", &in));
  ASSERT_EQ(S_OK, base->FindPin(L"Output", &out));
  ComPtr<IEnumPins> pins;
  ASSERT_EQ(S_OK, base->EnumPins(&pins));
  PIN_INFO info;
  ASSERT_EQ(S_OK, in->QueryPinInfo(&info));
  EXPECT_TRUE(SameObject(info.pFilter, &outer));
  ComPtr<IMediaSeeking> seeking;
  ASSERT_EQ(S_OK, out.As(&seeking));
  // The outer object's own count of 1 is the seventh.
  EXPECT_EQ(7u, outer.refs); // base, two pins, the enumerator, the info, seeking
  EXPECT_EQ(1u, Refs(inner));
  info.pFilter->Release();
  seeking.Reset();
  pins.Reset();
  in.Reset();
  out.Reset();
  base.Reset();
  EXPECT_EQ(1u, outer.refs);
  // Done by hand so that the check in the destructor of Outer also covers what the filter does to
  // the count while it is destroyed.
  outer.inner.Reset(); // destroys the filter
}

TEST_F(AggregationTest, ClassFactoryRules) {
  ComPtr<IUnknown> object;
  EXPECT_EQ(E_POINTER, dshowbase::DllGetClassObjectFrom(Templates, CLSID_PassFilter,
                                                        IID_IClassFactory, nullptr));
  // This CLSID has no entry in Templates, whereas the next call names a listed class but asks the
  // factory for an interface it does not have.
  EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE,
            dshowbase::DllGetClassObjectFrom(Templates, CLSID_NullRendererFilter, IID_IClassFactory,
                                             reinterpret_cast<void**>(object.GetAddressOf())));
  EXPECT_EQ(E_NOINTERFACE,
            dshowbase::DllGetClassObjectFrom(Templates, CLSID_PassFilter, IID_IBaseFilter,
                                             reinterpret_cast<void**>(object.GetAddressOf())));
  EXPECT_EQ(nullptr, object.Get());

  ComPtr<IClassFactory> factory = Factory();
  EXPECT_EQ(E_POINTER, factory->CreateInstance(nullptr, IID_IBaseFilter, nullptr));
  ComPtr<IClassFactory> notAFilter;
  EXPECT_EQ(E_NOINTERFACE, factory->CreateInstance(nullptr, IID_PPV_ARGS(&notAFilter)));
  EXPECT_EQ(nullptr, notAFilter.Get()); // and nothing was left alive
  // The factory alone is enough to keep the module loaded.
  EXPECT_EQ(S_FALSE, dshowbase::DllCanUnloadNowImpl()); // the factory itself

  ComPtr<IBaseFilter> filter;
  ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_PPV_ARGS(&filter)));
  EXPECT_EQ(1u, Refs(filter.Get()));
  // The lock has to outlast both objects: after the two resets it is the one thing left that keeps
  // the module loaded.
  ASSERT_EQ(S_OK, factory->LockServer(TRUE));
  factory.Reset();
  filter.Reset();
  EXPECT_EQ(S_FALSE, dshowbase::DllCanUnloadNowImpl()); // locked
  // Unlocks through a different factory object, so the lock count must belong to the module and
  // not to one factory. The temporary is released at the end of this statement, before the last
  // check.
  Factory()->LockServer(FALSE);
  EXPECT_EQ(S_OK, dshowbase::DllCanUnloadNowImpl());
}

} // namespace
