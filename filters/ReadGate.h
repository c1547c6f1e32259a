// A pass-through between a file reader and the parser that pulls the file
// from it: every read goes on to the reader until the gate is closed, and
// from then on each read fails at once. A parser that scans a whole file
// (an AVI file without an index) whose opening was given up stops at its
// next read instead of reading on to the end.
#pragma once

#include "BaseFilter.h"

#include <atomic>
#include <functional>
#include <memory>

extern const CLSID CLSID_ReadGate;

class TReadGate : public dshowbase::CBaseFilter {
public:
  static Microsoft::WRL::ComPtr<TReadGate> Create();
  ~TReadGate() override;

  int GetPinCount() override { return 2; }
  dshowbase::CBasePin* GetPin(int index) override;

  // Fails every read from now on, and those the reader has queued.
  void Close();
  bool Closed() const { return closed_; }
  // Called before each read is passed on while the gate is open (a slow
  // disk, in tests).
  std::function<void()> BeforeRead;

  // The reader the input was last connected to; nil when the gate is
  // closed.
  Microsoft::WRL::ComPtr<IAsyncReader> Reader();

private:
  class TInput;
  class TOutput;
  TReadGate();
  dshowbase::CCritSec filterLock_;
  dshowbase::CCritSec readerLock_; // guards reader_ alone
  std::unique_ptr<TInput> input_;
  std::unique_ptr<TOutput> output_;
  Microsoft::WRL::ComPtr<IAsyncReader> reader_;
  std::atomic<bool> closed_{false};
};
