// One opening of a file by the player: its steps in order, from the media
// information to the file's first state, what the user asks meanwhile, and
// its give-up.
//
// The steps that may take long run one at a time on the helper's worker
// thread while the program's window handles its messages: the gathering of
// the media information, each rendering (of the file, of a pin, of a sound
// file beside it) and the first state change. They share one bound,
// counted from the opening's start; only the time spent in a modal loop
// entered meanwhile (a dialog the user opened) is left out. Each step is
// handed copies made on the program's thread (the file's name, what the
// gathering reads of the program, a reference to the graph), never the
// program's objects.
//
// What the user asks meanwhile is held here: Play, Pause, Stop, Play/Pause,
// a speed change and a frame step decide the state the file opens in, and
// the window shows that state from the opening's start (what was asked
// while it was pending, TPendingOpening, is its start); Close or another
// file give the opening up, and the step that
// waits is left to its thread. Once the file has failed to open, asks are
// refused, and the window shows no file after the report. The commands the
// opening posts carry its number, and are dropped once the player no longer
// has it open.
//
// A step left to its thread keeps what it holds until it returns: the
// helper keeps it with its graph (a rendering's) and its file, and releases
// the graph on the program's thread once the call has returned. A new
// opening of that file waits for it on the program's thread within its own
// bound; one that outlasted a whole bound may never return, and the file is
// then reported as still held, at once, with no step started.
#pragma once

#include "TimedCall.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class TOpening;
class TPlayer;

// The state a file opens in.
enum class TOpeningAsk { Play, Pause, FastPlay };

// How an opening begins: the state it opens in unless the user asks
// another, whether the file goes back to its remembered place (a replay's,
// whatever the preferences say), and a place it starts at (a bookmark's,
// 100-ns units; -1 none), which wins over both.
struct TOpeningStart {
  TOpeningAsk Asked = TOpeningAsk::Play;
  bool AtLastPos = false;
  std::int64_t Place = -1;
};

// What the owner of the graph offers an opening.
class IOpeningSteps {
public:
  // Runs a step of the opening (TOpening::RunOn) on the thread of the
  // graph's calls; VFW_E_WRONG_STATE while another step or a state change
  // waits. A step that reads a file names it: a given-up step still reading
  // it goes first.
  virtual HRESULT RunOpeningStep(TOpening& opening, std::string_view scope, std::function<HRESULT()> step,
                                 const std::string& file, std::shared_ptr<TLeftCall>& left) = 0;
  // Keeps a step left to its thread, with the file it reads, until it
  // returns.
  virtual void KeepLeftStep(const std::shared_ptr<TLeftCall>& call, std::string file) = 0;

protected:
  ~IOpeningSteps() = default;
};

class TOpening {
public:
  // An opening of the file whose steps may take boundMs together
  // (INFINITE: no bound). number tells its posted commands from others' (0:
  // it posts none).
  TOpening(std::string file, DWORD boundMs, std::uint32_t number = 0, TOpeningStart start = {});
  ~TOpening();
  TOpening(const TOpening&) = delete;
  TOpening& operator=(const TOpening&) = delete;

  const std::string File;
  const std::uint32_t Number;

  // Opens the file in the player: every step in order, then the state
  // asked. A file that does not open is reported and closed, unless the
  // opening was given up.
  void Open(TPlayer& player);
  // Open runs now.
  bool InProgress() const { return underWay_; }
  // Open runs now and the opening was not given up.
  bool UnderWay() const { return underWay_ && !givenUp_; }
  // Open ended with the file open.
  bool Opened() const { return opened_; }

  // The user asks for the state the file opens in; the window shows it.
  // Nothing once the opening has failed: no file opens.
  void Ask(TOpeningAsk asked);
  TOpeningAsk Asked() const { return asked_; }
  // The place the file starts at once open (a bookmark's; -1 none).
  void StartAt(std::int64_t place) { place_ = place; }
  // The window's play state of an ask: 1 playing, 2 paused, 3 fast.
  static std::uint8_t PlayStateOf(TOpeningAsk asked);

  // Runs a step on the caller's thread within what is left of the bound,
  // handling the program's messages meanwhile; the step holds its own
  // references. A given-up step that still reads the step's file (earlier)
  // is waited for first, here. The step's result; VFW_E_TIMEOUT once the
  // bound is spent (no step is started then), E_ABORT once the opening is
  // given up or the program ends, VFW_E_WRONG_STATE once earlier has been
  // waited for through a whole bound of its opening's. left is then the
  // call, still on its thread, or nil when none was started.
  HRESULT RunOn(TDeadlineCaller& caller, std::string_view scope, std::function<HRESULT()> step,
                const std::shared_ptr<TLeftCall>& earlier, std::shared_ptr<TLeftCall>& left);

  // What is left of the bound, in ms.
  DWORD LeftMs() const;
  // A state change of the opening's graph: its own bound, within the
  // opening's.
  DWORD StateChangeMs(DWORD own) const;

  // The program or the user gives the opening up: the step that waits now
  // is left, and no other starts.
  void GiveUp() { givenUp_ = true; }
  bool GivenUp() const { return givenUp_; }
  // A step did not complete within the bound.
  bool TimedOut() const { return timedOut_; }
  void SetTimedOut() { timedOut_ = true; }
  // The file is still read by a step of an earlier opening that outlasted
  // a whole bound.
  bool HeldByEarlier() const { return heldByEarlier_; }
  // A step's result (of RunOn) ends the opening: it was given up, the
  // bound is spent, or the file is still held.
  bool EndedBy(HRESULT hr) const;

private:
  // The parts of Open; each false when the opening ended there.
  bool CheckReadable(TPlayer& player, bool stream);
  bool GatherMediaInfo(TPlayer& player, bool stream);
  bool BuildAndRender(TPlayer& player, bool stream);
  bool AddSound(TPlayer& player);
  void Configure(TPlayer& player, bool stream);
  bool FirstState(TPlayer& player);
  bool Start(TPlayer& player, bool stream, const std::string& title);
  // Reports a file that did not open, unless the opening was given up,
  // and closes it.
  void EndFailed(TPlayer& player);
  // Ends an opening given up meanwhile: closes the file; true when it did.
  bool EndedAsGivenUp(TPlayer& player);
  // After the report of a file that did not open: the window shows no
  // file, whatever was pressed while the report was up, unless the opening
  // was given up meanwhile (what follows shows its own state).
  void ShowNoFileAfterReport() const;
  void ReportRenderFailure(TPlayer& player);
  // Streams that could not be rendered: the graph builder's report, or the
  // user's message when it has none.
  void ReportPartialRender(TPlayer& player);
  // The window's state as asked; 0 shows no file.
  static void ShowState(std::uint8_t playState);
  // The caption and title of a window with no file open.
  static void ShowNoFile();
  // The message to the user (OSD or alert).
  static void ShowMessage(const std::string& text);

  const DWORD bound_;
  const ULONGLONG start_;
  // Modal loops running as it began are not left out of its bound.
  const int modalDepth_;
  const ULONGLONG modalAtStart_;
  TOpeningAsk asked_;
  const bool atLastPos_;
  std::int64_t place_;
  bool underWay_ = false;
  // The file did not open: its report may be up, and asks are refused.
  bool failed_ = false;
  bool opened_ = false;
  bool givenUp_ = false;
  bool timedOut_ = false;
  bool heldByEarlier_ = false;
};
