// A playback rate in real Wine graphs, judged by the position over wall
// time and by a film's end: Wine's graph accepts a rate and keeps none, so
// the helper runs the graph's clock at the rate; a graph that keeps the
// rate keeps its clock.
#include "ComBase.h"
#include "DShowHlp.h"
#include "GraphRender.h"
#include "PlaybackTestHost.h"
#include "RateClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>

namespace {

using Wall = std::chrono::steady_clock;

double Seconds(Wall::duration span) { return std::chrono::duration<double>(span).count(); }

// Seconds of position per second of wall time over a second and a half:
// the least and the most it can have been, the reads themselves taking time.
struct TPace {
  double Least = 0;
  double Most = 0;
  bool Holds(double rate) const { return Least * 0.98 <= rate && rate <= Most * 1.02; }
};

TPace PaceOf(const std::function<std::int64_t()>& position) {
  const Wall::time_point before = Wall::now();
  const std::int64_t from = position();
  const Wall::time_point read = Wall::now();
  PumpUntil([] { return false; }, std::chrono::milliseconds(1500));
  const Wall::time_point again = Wall::now();
  const std::int64_t to = position();
  const Wall::time_point after = Wall::now();
  const double moved = (to - from) / 1e7;
  return {moved / Seconds(after - before), moved / Seconds(again - read)};
}

std::ostream& operator<<(std::ostream& out, const TPace& pace) {
  return out << "pace " << pace.Least << " ... " << pace.Most;
}

// The seeking of a graph that keeps the rate it is given, as the system's
// does; the helper calls nothing else of it here.
class TRateKeepingSeeking final : public dshowbase::TOneInterfaceObject<IMediaSeeking> {
public:
  HRESULT STDMETHODCALLTYPE SetRate(double rate) override {
    rate_ = rate;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetRate(double* rate) override {
    *rate = rate_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetCapabilities(DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CheckCapabilities(DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE IsFormatSupported(const GUID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryPreferredFormat(GUID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTimeFormat(GUID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE IsUsingTimeFormat(const GUID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetTimeFormat(const GUID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetDuration(LONGLONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetStopPosition(LONGLONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetCurrentPosition(LONGLONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ConvertTimeFormat(LONGLONG*, const GUID*, LONGLONG, const GUID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetPositions(LONGLONG*, DWORD, LONGLONG*, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPositions(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetAvailable(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPreroll(LONGLONG*) override { return E_NOTIMPL; }

private:
  double rate_ = 1.0;
};

ComPtr<IReferenceClock> SyncSource(IGraphBuilder* graph) {
  ComPtr<IMediaFilter> media;
  ComPtr<IReferenceClock> clock;
  if (SUCCEEDED(graph->QueryInterface(IID_PPV_ARGS(&media)))) media->GetSyncSource(&clock);
  return clock;
}

class GraphRate : public testing::Test {
protected:
  GraphRate() : Helper(*(DirectShowHelper = std::make_unique<TDirectShowHelper>())) {
    Host.SetPref("Video.VideoRenderer", "1");
  }
  ~GraphRate() override { DirectShowHelper.reset(); }

  TPace Pace() {
    return PaceOf([&] { return Helper.GetPosition(); });
  }
  void RunUntilMoving() {
    Helper.Run();
    ASSERT_TRUE(PumpUntil([&] { return Helper.GetPosition() > 0; }));
  }

  TTestCore Host;
  TDirectShowHelper& Helper;
};

TEST_F(GraphRate, GraphThatKeepsNoRatePlaysAtItOnItsClock) {
  enum TWhen { BeforeRun, Paused, Running };
  const struct {
    const char* file;
    TWhen when;
    double rate;
  } cases[] = {
      {"long.avi", Running, 2.0},   // over the graph's own clock
      {"tone10.wav", Running, 2.0}, // over the sound renderer's
      {"av10.avi", BeforeRun, 1.3}, // as a file opens at the speed asked
      {"long.avi", Paused, 0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    RenderInto(Helper, MediaFixture(c.file));
    if (c.when == BeforeRun) Helper.SetRate(c.rate);
    if (c.when == Paused) {
      PauseAndWait(Helper);
      Helper.SetRate(c.rate);
    }
    RunUntilMoving();
    if (c.when == Running) Helper.SetRate(c.rate);
    const TPace fast = Pace();
    EXPECT_TRUE(fast.Holds(c.rate)) << fast;
    EXPECT_TRUE(IsRateClock(SyncSource(Helper.Graph.Get()).Get()));

    Helper.SetRate(1.0);
    const TPace normal = Pace();
    EXPECT_TRUE(normal.Holds(1.0)) << normal;

    Helper.ClearGraph();
    EXPECT_FALSE(Helper.Graph);
    EXPECT_EQ(Helper.GraphsLeftToCalls(), 0u);
  }
}

TEST_F(GraphRate, FilmEndsSoonerAtTwiceItsSpeed) {
  RenderInto(Helper, MediaFixture("flat.avi"));
  const std::int64_t duration = Helper.GetDuration();
  ASSERT_EQ(duration, 100000000);
  bool complete = false;
  Helper.OnComplete = [&](TDirectShowHelper*) { complete = true; };
  Helper.SetRate(2.0);
  const Wall::time_point start = Wall::now();
  Helper.Run();
  ASSERT_TRUE(PumpUntil([&] { return complete; }));
  EXPECT_LT(Seconds(Wall::now() - start), 10.0) << "ten seconds of film";
  Helper.ClearGraph();
}

TEST_F(GraphRate, GraphThatKeepsTheRateKeepsItsClock) {
  RenderInto(Helper, MediaFixture("long.avi"));
  RunUntilMoving();
  const ComPtr<IReferenceClock> clock = SyncSource(Helper.Graph.Get());
  ASSERT_TRUE(clock);
  ComPtr<IMediaSeeking> graphs = Helper.MediaSeeking;
  Helper.MediaSeeking = dshowbase::Adopt<IMediaSeeking>(new TRateKeepingSeeking);

  Helper.SetRate(2.0);
  EXPECT_TRUE(dshowbase::SameObject(SyncSource(Helper.Graph.Get()).Get(), clock.Get()));
  // Wine's graph does not play at the rate it was not given.
  const TPace pace = PaceOf([&] {
    LONGLONG position = 0;
    graphs->GetCurrentPosition(&position);
    return position;
  });
  EXPECT_TRUE(pace.Holds(1.0)) << pace;

  Helper.MediaSeeking = graphs;
  Helper.ClearGraph();
}

} // namespace
