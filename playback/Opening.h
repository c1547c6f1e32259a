// One opening of a file, from its media information to its first state.
//
// Its steps run one at a time on the helper's worker thread, while the
// program's window handles its messages: the gathering of the media
// information, each rendering (of the file, of a pin, of a sound file beside
// it), and its first state change. They share one bound, counted from the
// opening's start; only the time the program waits in a modal loop (a
// dialog the user has open) is left out of it. Each step is handed copies
// made on the program's thread (the file's name, what the gathering reads of
// the program, a reference to the graph), never the program's objects.
//
// What the user asks meanwhile is noted here: Play or Pause decide the
// state the file opens in; Close, Stop of the list or another file give the
// opening up, and the step that waits is left to its thread.
//
// A step left to its thread keeps what it holds until it returns: the
// helper keeps its graph (a rendering's) and its file, releases the graph on
// the program's thread once the call has returned, and has a new step of
// the same file wait for it rather than read the file beside it.
#pragma once

#include "TimedCall.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class TDirectShowHelper;

class TOpening {
public:
  // What the user asked for while the file opened.
  enum class TAsked { Nothing, Play, Pause };

  // An opening of the file on the helper, whose steps may take boundMs
  // together (INFINITE: no bound). The helper runs the steps of the opening
  // it is given (TDirectShowHelper::SetOpening) through it.
  TOpening(TDirectShowHelper& helper, std::string file, DWORD boundMs);
  ~TOpening();
  TOpening(const TOpening&) = delete;
  TOpening& operator=(const TOpening&) = delete;

  const std::string File;

  // Runs a step on the helper's worker within what is left of the bound,
  // handling the program's messages meanwhile. The step holds its own
  // references. Its result; VFW_E_TIMEOUT once the bound is spent (a step
  // is not started then), E_ABORT once the opening is given up or the
  // program ends. left is then the call, still on its thread, or nil when
  // none was started.
  HRESULT RunStep(std::string_view scope, std::function<HRESULT()> step, std::shared_ptr<TLeftCall>& left);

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

  void Ask(TAsked asked) { asked_ = asked; }
  TAsked Asked() const { return asked_; }

private:
  TDirectShowHelper& helper_;
  const DWORD bound_;
  const ULONGLONG start_;
  const ULONGLONG modalAtStart_;
  bool givenUp_ = false;
  bool timedOut_ = false;
  TAsked asked_ = TAsked::Nothing;
};
