// The WinLIRC client against a real TCP peer on 127.0.0.1 run by the test.
#include "WinIRC.h"

#include "MessagePump.h"
#include "ParseXML.h"
#include "SysUtils.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <winsock2.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace {
// A listening socket on a free port of 127.0.0.1; one peer at a time.
class TPeer {
public:
  TPeer() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    // Port 0 lets the system choose a free port, which Listen then reads back.
    Listen(0);
  }
  ~TPeer() {
    Drop();
    if (listener_ != INVALID_SOCKET) closesocket(listener_);
    // Comes last, as closing the sockets still needs Winsock.
    WSACleanup();
  }
  void Listen(std::uint16_t port) {
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // Lets the reconnect test bind the same port again after the first connection.
    BOOL reuse = TRUE;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse), sizeof reuse);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    int size = sizeof a;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size);
    port_ = ntohs(a.sin_port);
    listen(listener_, 4);
  }
  void StopListening() {
    closesocket(listener_);
    // Marks the socket as closed, so the destructor does not close it again.
    listener_ = INVALID_SOCKET;
  }
  std::uint16_t Port() const { return port_; }
  // Waits (on this thread) for the client.
  bool Accept() {
    // Waits at most 20 seconds, so a client that stays away gives false instead of a hanging test.
    // Winsock ignores the first argument of select.
    fd_set set;
    FD_ZERO(&set);
    FD_SET(listener_, &set);
    timeval wait{20, 0};
    if (select(0, &set, nullptr, nullptr, &wait) != 1) return false;
    peer_ = accept(listener_, nullptr, nullptr);
    return peer_ != INVALID_SOCKET;
  }
  void Send(const std::string& bytes) {
    // send may take only part of the bytes, so it goes on from where the last call stopped; an
    // error ends it silently.
    for (std::size_t sent = 0; sent < bytes.size();) {
      const int n = send(peer_, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
  }
  void Drop() {
    if (peer_ != INVALID_SOCKET) closesocket(peer_);
    peer_ = INVALID_SOCKET;
  }

private:
  SOCKET listener_ = INVALID_SOCKET, peer_ = INVALID_SOCKET;
  std::uint16_t port_ = 0;
};

struct TClient {
  // Builds the preferences in memory with the peer's port. The filter value 50 is the code of "2",
  // so repeats 1 and 2 are dropped unless RepeatDelay is "0".
  explicit TClient(std::uint16_t port, const char* repeatDelay = "1")
      : doc(ParseXML("<APP><Modules><WinLIRC Enabled=\"1\" Server=\"127.0.0.1\" Port=\"" + std::to_string(port) +
                     "\" RepeatDelay=\"" + repeatDelay + "\" RepeatDelayValue=\"50\"/></Modules></APP>")),
        client(TXMLPrefs(doc.Root.get())) {
    // Both handlers capture this, so a TClient must stay where it was made.
    client.OnButton = [this](const std::string& b) { buttons.push_back(b); };
    client.OnConnected = [this] { ++connects; };
  }
  // Must stand before client: members are built in this order, and client's initialiser reads
  // doc.Root.
  TXMLTree doc;
  TWinIRC client;
  std::vector<std::string> buttons;
  int connects = 0;
};
} // namespace

TEST(WinIRC, LinesAreHandledWhateverTheReadsCutThemInto) {
  TPeer peer;
  TClient c(peer.Port());
  EXPECT_EQ(c.client.StateText(), "Disconnected");
  c.client.Connect();
  EXPECT_EQ(c.client.StateText(), "Connecting");
  c.client.Connect(); // under way: nothing
  // Accept blocks, so it runs on its own thread while this one pumps messages.
  std::thread server([&] { peer.Accept(); });
  ASSERT_TRUE(PumpUntil([&] { return c.client.Connected; }));
  // The join also guarantees that peer_ is set before this thread sends.
  server.join();
  EXPECT_EQ(c.client.StateText(), "Connected");
  EXPECT_EQ(c.connects, 1);

  // Two lines in one send; a held button's repeats 00-03; one line in two
  // sends; 100 KB without a line end, then a line again.
  peer.Send("1 00 play r\n2 00 stop r\n");
  ASSERT_TRUE(PumpUntil([&] { return c.buttons.size() == 2; }));
  // Of the four repeats only 00 and 03 pass, which takes the count from 2 to 4; "4 00 pa" stays
  // unfinished.
  peer.Send("3 00 vol+ r\n3 01 vol+ r\n3 02 vol+ r\n3 03 vol+ r\n4 00 pa");
  ASSERT_TRUE(PumpUntil([&] { return c.buttons.size() == 4; }));
  peer.Send("use r\r\n" + std::string(100000, 'x'));
  ASSERT_TRUE(PumpUntil([&] { return c.buttons.size() == 5; }));
  // The first line feed ends the overlong line. "5 00 short" names no remote and yields nothing,
  // so only "next" is added.
  peer.Send("\n5 00 next r\n5 00 short\n");
  ASSERT_TRUE(PumpUntil([&] { return c.buttons.size() == 6; }));
  EXPECT_EQ(c.buttons, (std::vector<std::string>{"play", "stop", "vol+", "vol+", "pause", "next"}));
}

TEST(WinIRC, WithoutRepeatDelayEveryRepeatExecutes) {
  TPeer peer;
  TClient c(peer.Port(), "0");
  c.client.Connect();
  std::thread server([&] { peer.Accept(); });
  ASSERT_TRUE(PumpUntil([&] { return c.client.Connected; }));
  server.join();
  peer.Send("3 00 vol- r\n3 01 vol- r\n3 02 vol- r\n3 03 vol- r\n");
  // The same four repeats that gave two buttons with the filter now give four.
  ASSERT_TRUE(PumpUntil([&] { return c.buttons.size() == 4; }));
}

TEST(WinIRC, ReconnectsOnceASecondAfterTheServerWentAndCameBack) {
  TPeer peer;
  const std::uint16_t port = peer.Port();
  TClient c(port);
  c.client.SetEnabled(true); // the first tick connects
  std::thread server([&] { peer.Accept(); });
  ASSERT_TRUE(PumpUntil([&] { return c.client.Connected; }));
  server.join();
  // The server goes away: the client notices and keeps trying.
  peer.Drop();
  // Closing the listener too makes the attempts to reconnect fail until Listen is called again.
  peer.StopListening();
  ASSERT_TRUE(PumpUntil([&] { return !c.client.Connected; }));
  const auto gone = std::chrono::steady_clock::now();
  // At one attempt a second, 2.5 seconds leave room for more than one failure.
  ASSERT_TRUE(PumpUntil([&] { return std::chrono::steady_clock::now() - gone > std::chrono::milliseconds(2500); }));
  EXPECT_FALSE(c.client.Connected);
  // It returns on the same port.
  peer.Listen(port);
  std::thread again([&] { peer.Accept(); });
  ASSERT_TRUE(PumpUntil([&] { return c.client.Connected; }));
  again.join();
  // OnConnected runs for each connection, not just the first.
  EXPECT_EQ(c.connects, 2);
  peer.Send("9 00 play r\n");
  ASSERT_TRUE(PumpUntil([&] { return c.buttons.size() == 1; }));
  c.client.SetEnabled(false);
  EXPECT_EQ(c.client.StateText(), "Disconnected");
}

TEST(WinIRC, FindsTheServerProgramInThreePlaces) {
  const std::string fake = testsupport::BinaryDir() + "\\core\\fake_winlirc.exe";
  testsupport::TTempDir dir("winirc_server");
  const std::string folder = dir.Path() + "\\";
  // The preference, then the program's folder, then the registry's LIRC
  // configuration folder.
  EXPECT_EQ(TWinIRC::FindServer(fake, folder), fake);
  // A value already present could point to a real server and spoil the empty result below.
  RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, "Software\\LIRC", "conf");
  // A preference naming a missing file is passed over and the search goes on.
  EXPECT_EQ(TWinIRC::FindServer(folder + "missing.exe", folder), "");
  std::filesystem::create_directories(dir / "lirc");
  std::filesystem::copy_file(fake, dir / "lirc\\WinLIRC.exe");
  // The registry value names a configuration file; the server is looked for in that file's folder,
  // and the file itself need not exist.
  const std::string conf = dir / "lirc\\remote.cfg";
  // The size of a REG_SZ value includes the closing null.
  RegSetKeyValueA(HKEY_LOCAL_MACHINE, "Software\\LIRC", "conf", REG_SZ, conf.c_str(),
                  static_cast<DWORD>(conf.size() + 1));
  EXPECT_TRUE(classlib::SameText(TWinIRC::FindServer("", folder), dir / "lirc\\WinLIRC.exe"));
  std::filesystem::create_directories(dir / "WinLIRC");
  std::filesystem::copy_file(fake, dir / "WinLIRC\\WinLIRC.exe");
  // The registry still points to the other copy, so this shows that the program's folder comes
  // first.
  EXPECT_EQ(TWinIRC::FindServer("", folder), folder + "WinLIRC\\WinLIRC.exe");
  RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, "Software\\LIRC", "conf");
}
