/*
 * Runs a TCP client on Winsock's asynchronous notifications. Open ties the socket to a hidden
 * window, and HandleMessage turns the window's socket messages into the events. socket_ is
 * INVALID_SOCKET whenever the object is closed, and it is cleared before an event reports the end.
 */
#include "Sockets.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace classlib {
namespace {
constexpr UINT WM_SOCKET = WM_USER + 1;

// Winsock stays started while any socket object exists.
struct TWinsock {
  TWinsock() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  }
  ~TWinsock() { WSACleanup(); }
};
} // namespace

TClientSocket::TClientSocket() : socket_(INVALID_SOCKET) {
  static TWinsock winsock;
  window_ = AllocateHWnd([this](TMessage& m) { return HandleMessage(m); });
}

TClientSocket::~TClientSocket() {
  // The events go first, so that Close cannot call OnDisconnect into an owner that is being
  // destroyed.
  OnConnect = OnDisconnect = nullptr;
  OnError = nullptr;
  OnRead = nullptr;
  Close();
}

bool TClientSocket::Active() const { return socket_ != INVALID_SOCKET; }

bool TClientSocket::Open() {
  Close();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(Port);
  if (inet_pton(AF_INET, Address.c_str(), &address.sin_addr) != 1) {
    Error(WSAEINVAL);
    return false;
  }
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) {
    Error(WSAGetLastError());
    return false;
  }
  socket_ = s;
  // This also makes the socket non-blocking, so connect below returns at once with WSAEWOULDBLOCK
  // and the outcome arrives as FD_CONNECT.
  WSAAsyncSelect(s, window_->Handle(), WM_SOCKET, FD_CONNECT | FD_READ | FD_CLOSE);
  if (::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == SOCKET_ERROR &&
      WSAGetLastError() != WSAEWOULDBLOCK) {
    // Saved first, because the calls in Close can overwrite the last error.
    const int code = WSAGetLastError();
    Close();
    Error(code);
    return false;
  }
  return true;
}

void TClientSocket::Close() {
  if (socket_ == INVALID_SOCKET) return;
  const SOCKET s = static_cast<SOCKET>(socket_);
  // Cleared before the event, so a handler sees Active() false and may call Close again without
  // effect.
  socket_ = INVALID_SOCKET;
  WSAAsyncSelect(s, window_->Handle(), 0, 0);
  closesocket(s);
  // Events of the closed socket still queued are dropped by the check of the
  // socket in HandleMessage.
  if (OnDisconnect) OnDisconnect();
}

void TClientSocket::Error(int code) {
  if (OnError) OnError(code);
}

bool TClientSocket::HandleMessage(TMessage& m) {
  if (m.Msg != WM_SOCKET) return false;
  if (static_cast<std::uintptr_t>(m.WParam) != socket_ || socket_ == INVALID_SOCKET) return true;
  const int event = WSAGETSELECTEVENT(m.LParam), error = WSAGETSELECTERROR(m.LParam);
  if (error) {
    const SOCKET s = static_cast<SOCKET>(socket_);
    socket_ = INVALID_SOCKET;
    // A failed socket is closed here without Close, so OnError is called and OnDisconnect is not.
    WSAAsyncSelect(s, window_->Handle(), 0, 0);
    closesocket(s);
    Error(error);
    return true;
  }
  switch (event) {
  case FD_CONNECT:
    if (OnConnect) OnConnect();
    break;
  case FD_READ: {
    char data[4096];
    // One read per message is enough: Winsock posts another FD_READ while data remains.
    const int n = ::recv(static_cast<SOCKET>(socket_), data, sizeof data, 0);
    if (n > 0 && OnRead) OnRead(std::string(data, static_cast<std::size_t>(n)));
    break;
  }
  case FD_CLOSE: {
    // Whatever is still buffered comes first.
    char data[4096];
    int n;
    // The socket is tested on each round because OnRead may have called Close.
    while (socket_ != INVALID_SOCKET && (n = ::recv(static_cast<SOCKET>(socket_), data, sizeof data, 0)) > 0)
      if (OnRead) OnRead(std::string(data, static_cast<std::size_t>(n)));
    Close();
    break;
  }
  default:
    break;
  }
  return true;
}

} // namespace classlib
