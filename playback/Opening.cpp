#include "Opening.h"

#include "DShowHlp.h"
#include "Forms.h"
#include "MultiLog.h"
#include "SysUtils.h"

#include <vfwmsgs.h>

#include <algorithm>

using namespace classlib;

TOpening::TOpening(TDirectShowHelper& helper, std::string file, DWORD boundMs)
    : File(std::move(file)), helper_(helper), bound_(boundMs), start_(GetTickCount64()),
      modalAtStart_(Application.ModalMs()) {}

TOpening::~TOpening() = default;

DWORD TOpening::LeftMs() const {
  if (bound_ == INFINITE) return INFINITE;
  const ULONGLONG spent = GetTickCount64() - start_ - (Application.ModalMs() - modalAtStart_);
  return spent >= bound_ ? 0 : static_cast<DWORD>(bound_ - spent);
}

DWORD TOpening::StateChangeMs(DWORD own) const { return std::min(own, LeftMs()); }

HRESULT TOpening::RunStep(std::string_view scope, std::function<HRESULT()> step, std::shared_ptr<TLeftCall>& left) {
  left.reset();
  if (givenUp_) return E_ABORT;
  const DWORD bound = LeftMs();
  if (bound == 0) {
    timedOut_ = true;
    Log(Format("!TDirectShowHelper: %s was not started: the opening took its %u ms", std::string(scope).c_str(),
               static_cast<unsigned>(bound_)));
    return VFW_E_TIMEOUT;
  }
  const unsigned quits = Application.QuitCount();
  const auto givenUp = [this, quits] { return givenUp_ || Application.QuitCount() != quits; };
  const TTimedCallResult call = helper_.stateCalls_.CallPumping(
      std::move(step), bound,
      [] {
        try {
          Application.ProcessMessages();
        } catch (...) {
          Application.HandleException(nullptr);
        }
      },
      givenUp, [] { return Application.ModalMs(); });
  if (!call.TimedOut) return call.Result;
  left = call.Left;
  if (givenUp()) {
    givenUp_ = true;
    Log("=TDirectShowHelper: " + std::string(scope) + " was given up; what it holds is released once it returns");
    return E_ABORT;
  }
  timedOut_ = true;
  Log(Format("!TDirectShowHelper: %s did not complete within %u ms; it is given up", std::string(scope).c_str(),
             static_cast<unsigned>(bound_)));
  return VFW_E_TIMEOUT;
}
