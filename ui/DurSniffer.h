// Measures one file's duration at a time on a worker thread, for the
// advanced playlist window. The main thread requests a file and polls Done;
// the worker looks for a request every 50 ms. Portable: the probe and the
// worker's start and end (COM) are given.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class TDurationSniffer {
public:
  using TProbe = std::function<std::int64_t(const std::string& fileName)>;
  // threadStart and threadEnd run on the worker (may be empty).
  TDurationSniffer(TProbe probe, std::function<void()> threadStart = {}, std::function<void()> threadEnd = {});
  // Ends the worker after the probe under way.
  ~TDurationSniffer();
  TDurationSniffer(const TDurationSniffer&) = delete;
  TDurationSniffer& operator=(const TDurationSniffer&) = delete;

  // Only when no request is open (Done, or none made yet).
  void Request(const std::string& fileName);
  bool Done() const { return done_.load(std::memory_order_acquire); }
  // Valid once Done.
  std::int64_t Duration() const { return duration_.load(std::memory_order_relaxed); }
  // The file of the last request.
  const std::string& FileName() const { return fileName_; }

private:
  void Execute();

  TProbe probe_;
  std::function<void()> threadStart_, threadEnd_;
  std::string fileName_;       // main thread
  std::string requestedName_;  // written before requested_ is set
  std::atomic<bool> requested_{false};
  std::atomic<bool> done_{false};
  std::atomic<std::int64_t> duration_{-1};
  std::mutex wakeLock_;
  std::condition_variable wake_;
  bool terminated_ = false; // under wakeLock_
  std::thread thread_;
};
