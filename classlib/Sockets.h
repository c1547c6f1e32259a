// A non-blocking TCP client socket whose events (connected, read,
// disconnected, error) arrive on the main thread through a hidden window.
#pragma once

#include "Messages.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace classlib {

class TClientSocket : public TObject {
public:
  using TEvent = std::function<void()>;
  using TErrorEvent = std::function<void(int& errorCode)>; // set to 0: handled
  using TReadEvent = std::function<void(const std::string& bytes)>;

  TClientSocket();
  ~TClientSocket() override;
  TClientSocket(const TClientSocket&) = delete;
  TClientSocket& operator=(const TClientSocket&) = delete;

  std::string Address; // dotted IPv4 address
  std::uint16_t Port = 0;
  TEvent OnConnect, OnDisconnect;
  TErrorEvent OnError;
  TReadEvent OnRead;

  // Starts connecting; false (with the error event) when that cannot start.
  bool Open();
  void Close();
  bool Active() const;

private:
  bool HandleMessage(TMessage& message);
  void Error(int code);
  std::uintptr_t socket_;
  std::unique_ptr<TUtilWindow> window_;
};

} // namespace classlib
