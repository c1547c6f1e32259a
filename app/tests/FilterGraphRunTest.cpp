// The real KZ.exe's filter graph window over a file of RGB24 picture and
// PCM sound with Lumaveil forced into the graph: the boxes' colours on the
// screen, the facts of a clicked box and the filter's property frame.
#include "KZProcess.h"
#include "LumaveilTestSupport.h"
#include "RunInput.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "WinInput.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <map>

using namespace kzrun;
using classlib::Format;

namespace {

using wininput::ScreenPixel;

// Collects matches through EnumChildWindows, which also visits nested children, so a control
// inside a panel is found too. Class names compare without regard to case, and the result is empty
// when nothing matches.
std::vector<HWND> Children(HWND parent, const char* className) {
  std::pair<const char*, std::vector<HWND>> search{className, {}};
  EnumChildWindows(
      parent,
      [](HWND wnd, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<std::pair<const char*, std::vector<HWND>>*>(param);
        char name[64] = {};
        GetClassNameA(wnd, name, sizeof name);
        if (lstrcmpiA(name, s->first) == 0) s->second.push_back(wnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.second;
}

// Waits until the text of the window satisfies done.
template <class Done> bool WaitText(HWND wnd, Done done) {
  return WaitFor([&] { return done(Text(wnd)); });
}

// Polls until a visible top-level window's text contains the part, and gives nullptr if none turns
// up in time. The search covers the whole desktop, not just the KZ process.
HWND WaitForTopWindowContaining(const std::string& part) {
  std::pair<const std::string*, HWND> search{&part, nullptr};
  WaitFor([&] {
    EnumWindows(
        [](HWND wnd, LPARAM param) -> BOOL {
          auto* s = reinterpret_cast<std::pair<const std::string*, HWND>*>(param);
          if (IsWindowVisible(wnd) && Text(wnd).find(*s->first) != std::string::npos) s->second = wnd;
          // Returning FALSE ends the enumeration at the first match, so a later window cannot
          // replace it.
          return s->second == nullptr;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.second != nullptr;
  });
  return search.second;
}

// Serves both as the preference that forces the filter and as the text looked for in the box's
// facts, so it must keep the spelling the window prints.
constexpr const char* LumaveilClsid = "{85B9C9D4-4EF6-457B-9AF8-05E577151627}";

} // namespace

TEST(FilterGraphRun, BoxesFactsAndPropertyFrameOfARealGraph) {
  // A fatal failure inside the helper only leaves the helper; the wrapper makes it end this test
  // as well.
  ASSERT_NO_FATAL_FAILURE(lumaveil_test::RegisterModule());
  TInstallation kz("kz_graph", true,
                   "<?xml version=\"1.0\"?>\r\n<APP><FrontEnd Language=\"English\"/><Video VideoRenderer=\"1\"/>"
                   "<Modules><DirectShow ForceFilters=\"" +
                       std::string(LumaveilClsid) + "\"/></Modules></APP>\r\n");
  TProcess process(kz.Exe(), "\"" + testsupport::HostPath(TOOL_FIXTURES_DIR "/rgbpcm.avi") + "\"", kz.dir.Path());
  HWND main = process.WaitForMainWindow();
  ASSERT_NE(main, nullptr);
  // The log marks entry with + and return with -; waiting for both means the window is asked for
  // only after PlayFile has returned.
  ASSERT_TRUE(WaitForCount(kz, "+TPlayer.PlayFile(", 1)) << kz.Log();
  ASSERT_TRUE(WaitForCount(kz, "-TPlayer.PlayFile", 1)) << kz.Log();

  Post(main, 104);
  HWND window = process.WaitForWindow("TfrFilters");
  ASSERT_NE(window, nullptr) << kz.Log();
  EXPECT_EQ(Text(window), "DirectShow Filters");
  const std::vector<HWND> boxes = Children(window, "TFilterControl");
  // The checks below need a source, Lumaveil and two renderers, hence at least four.
  ASSERT_GE(boxes.size(), 4u);
  // With no EDIT child, at throws and the test fails here instead of using a bad handle.
  HWND memo = Children(window, "EDIT").at(0);

  // Each box's colour at its left edge, once the window has painted them
  // all (black until then), and its facts once clicked.
  const auto boxPixel = [](HWND box) {
    RECT r{};
    GetWindowRect(box, &r);
    return ScreenPixel(r.left + 4, r.top + 20);
  };
  ASSERT_TRUE(WaitFor([&] {
    return std::none_of(boxes.begin(), boxes.end(), [&](HWND box) { return boxPixel(box) == RGB(0, 0, 0); });
  }));
  std::map<std::string, COLORREF> colourOf;
  HWND lumaveil = nullptr;
  int topmost = INT_MAX;
  COLORREF topColour = 0;
  for (HWND box : boxes) {
    RECT r{};
    GetWindowRect(box, &r);
    const COLORREF colour = boxPixel(box);
    if (r.top < topmost) {
      topmost = r.top;
      topColour = colour;
    }
    // A box can be dragged: the click waits until the program took the move.
    ClickAt(box, 20, 20);
    ASSERT_TRUE(WaitText(memo, [](const std::string& t) { return t.rfind("Name: ", 0) == 0; }));
    const std::string facts = Text(memo);
    // Emptied so that the next box's wait cannot be met by this box's facts. The timeout keeps a
    // stuck program from blocking the test.
    SendMessageTimeoutA(memo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""), SMTO_NORMAL, Timeout, nullptr);
    if (facts.find(std::string("CLSID: ") + LumaveilClsid) != std::string::npos) {
      lumaveil = box;
      EXPECT_NE(facts.find("FriendlyName: NORVANE Lumaveil"), std::string::npos) << facts;
      EXPECT_NE(facts.find("Merit: 0x"), std::string::npos) << facts;
      EXPECT_NE(facts.find("FileName: lumaveil.ax"), std::string::npos) << facts;
      EXPECT_EQ(colour, RGB(0, 128, 128)) << "one input, one output: teal";
    }
    // The key is the first line, such as "Name: X", so boxes with equal names share one entry and
    // the renderer count below is of distinct names.
    colourOf[facts.substr(0, facts.find('\r'))] = colour;
  }
  ASSERT_NE(lumaveil, nullptr) << kz.Log();
  EXPECT_EQ(topColour, RGB(0, 128, 0)) << "the source, green, on the first row";
  int renderers = 0;
  for (const auto& [name, colour] : colourOf) renderers += colour == RGB(128, 0, 0);
  std::string seen;
  // A COLORREF prints as blue, green, red: maroon, RGB(128, 0, 0), appears as 000080 and teal as
  // 808000.
  for (const auto& [name, colour] : colourOf) seen += name + Format(" %06lx; ", colour);
  seen += Format("%d boxes ", static_cast<int>(boxes.size()));
  for (HWND box : boxes) {
    RECT b{};
    GetWindowRect(box, &b);
    seen += Format("(%ld,%ld) ", b.left, b.top);
  }
  EXPECT_GE(renderers, 2) << "picture and sound renderers, maroon: " << seen;

  // The filter's own pages in a property frame.
  ClickAt(lumaveil, 20, 20);
  // The loop above left the last box clicked, so Lumaveil is clicked again before its button is
  // used.
  HWND button = nullptr;
  for (HWND b : Children(window, "BUTTON"))
    if (Text(b) == "Show filter properties dialog") button = b;
  ASSERT_NE(button, nullptr);
  WaitFor([&] { return IsWindowEnabled(button) != FALSE; });
  ASSERT_TRUE(IsWindowEnabled(button));
  ClickAt(button, 10, 10);
  HWND frame = WaitForTopWindowContaining("Tarvel stream");
  ASSERT_NE(frame, nullptr) << kz.Log();
  PostMessageA(frame, WM_CLOSE, 0, 0);
  // The frame must be gone before its owner window is asked to close.
  WaitFor([&] { return !IsWindow(frame); });
  PostMessageA(window, WM_CLOSE, 0, 0);
  // Either a destroyed or a merely hidden window counts as closed.
  WaitFor([&] { return !IsWindow(window) || !IsWindowVisible(window); });
  Post(main, 453);
  EXPECT_EQ(process.Wait(), 0) << kz.Log();
}
