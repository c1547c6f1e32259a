/*
 * Measures durations on a worker thread, so the requester does not wait for the probe. Request
 * leaves a name and a flag, Execute picks them up by polling, and the result is announced through
 * done_.
 */
#include "DurSniffer.h"

#include <chrono>

TDurationSniffer::TDurationSniffer(TProbe probe, std::function<void()> threadStart, std::function<void()> threadEnd)
    : probe_(std::move(probe)), threadStart_(std::move(threadStart)), threadEnd_(std::move(threadEnd)) {
  thread_ = std::thread([this] { Execute(); });
}

TDurationSniffer::~TDurationSniffer() {
  {
    const std::lock_guard<std::mutex> lock(wakeLock_);
    terminated_ = true;
  }
  wake_.notify_all();
  // Waits for a probe still running, so destruction can take as long as that probe.
  thread_.join();
}

void TDurationSniffer::Request(const std::string& fileName) {
  fileName_ = fileName;
  done_.store(false, std::memory_order_release);
  requestedName_ = fileName;
  requested_.store(true, std::memory_order_release);
}

void TDurationSniffer::Execute() {
  if (threadStart_) threadStart_();
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(wakeLock_);
      // Wakes early only for termination; a request is noticed after at most about 50 ms when
      // idle.
      if (wake_.wait_for(lock, std::chrono::milliseconds(50), [this] { return terminated_; })) break;
    }
    if (!requested_.load(std::memory_order_acquire)) continue;
    done_.store(false, std::memory_order_relaxed);
    std::int64_t duration = -1;
    try {
      duration = probe_ ? probe_(requestedName_) : -1;
    } catch (...) {
      duration = -1;
    }
    duration_.store(duration, std::memory_order_relaxed);
    requested_.store(false, std::memory_order_relaxed);
    // Set last with release order, so whoever sees it with acquire also sees the duration.
    done_.store(true, std::memory_order_release);
  }
  if (threadEnd_) threadEnd_();
}
