// The processor-load sampler: a thread that measures the load every 300 ms
// from the system's performance data (the kernel's statistics on the 9x
// platform) and keeps the last percentage for the main window. Windows only.
#pragma once

#include "AMThread.h"
#include "ProcessorLoad.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The system's performance data of the processor object. Tests put blocks
// of their own in its place.
class TPerformanceData {
public:
  virtual ~TPerformanceData() = default;
  // Queries value "238" of HKEY_PERFORMANCE_DATA into the buffer; size is
  // its capacity on entry and the bytes written (or needed) on return.
  virtual LONG Query(std::uint8_t* buffer, DWORD& size);
};

class TCPUMeter {
public:
  explicit TCPUMeter(std::unique_ptr<TPerformanceData> data = std::make_unique<TPerformanceData>());
  ~TCPUMeter();
  TCPUMeter(const TCPUMeter&) = delete;
  TCPUMeter& operator=(const TCPUMeter&) = delete;

  // Reads the performance data into the buffer, growing it by 1024 bytes
  // while the system asks for more, up to MaxBufferSize.
  void Sample();
  // The load in percent, 0 ... 100, since the previous sample.
  std::int32_t Usage();

  static constexpr DWORD MaxBufferSize = 4 * 1024 * 1024;
  bool IsNT;
  std::vector<std::uint8_t> Buffer; // starts at 8192 bytes
  TProcessorLoad Load;

private:
  void Init();
  void Finalize();
  std::unique_ptr<TPerformanceData> data_;
  HKEY statistics_ = nullptr; // "PerfStats\StatData" (9x)
};

// Samples every 300 ms until asked to end.
class TCPUThread : public TAMThread {
public:
  using TDataFactory = std::function<std::unique_ptr<TPerformanceData>()>;
  explicit TCPUThread(TDataFactory data) : data_(std::move(data)) {}
  ~TCPUThread() override;
  // Ends the sleep at once; the thread ends after it.
  void Terminate() { stop_.Signal(); }

  std::atomic<std::int32_t> Usage{0}; // the last percentage

protected:
  DWORD ThreadProc() override;

private:
  TDataFactory data_;
  TAMEvent stop_{true};
};

class TCPU {
public:
  // Starts the sampling thread. mainWindow: the window that shows the load.
  explicit TCPU(HWND mainWindow, TCPUThread::TDataFactory data = [] { return std::make_unique<TPerformanceData>(); });
  // Asks the thread to end and waits for it.
  ~TCPU();
  TCPU(const TCPU&) = delete;
  TCPU& operator=(const TCPU&) = delete;

  std::int32_t GetUsage() const { return Thread->Usage.load(); }

  std::unique_ptr<TCPUThread> Thread;
};
