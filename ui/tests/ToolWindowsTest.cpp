// The tool windows in-process under Wine: the filter box on a real graph,
// the alert's OK and Esc and its label's width, the about window's place and
// layout.
#include "About.h"
#include "Alert.h"
#include "FilterBox.h"
#include "OtherGlobalVars.h"
#include "PlaybackTestHost.h"

#include <gtest/gtest.h>

#include <uuids.h>

using namespace classlib;
using Microsoft::WRL::ComPtr;

std::string MediaFixture(const std::string& name) { return testsupport::HostPath(MEDIA_FIXTURES_DIR "/" + name); }
std::string ToolFixture(const std::string& name) { return testsupport::HostPath(TOOL_FIXTURES_DIR "/" + name); }

namespace {

const CLSID CLSID_SampleGrabber = {0xC1F400A0, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};
const CLSID CLSID_NullRendererFilter = {0xC1F400A4, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};

ComPtr<IBaseFilter> AddFilter(IGraphBuilder* graph, const CLSID& clsid, const wchar_t* name) {
  ComPtr<IBaseFilter> filter;
  EXPECT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   reinterpret_cast<void**>(filter.GetAddressOf())));
  if (filter) EXPECT_EQ(S_OK, graph->AddFilter(filter.Get(), name));
  return filter;
}

ComPtr<IPin> Pin(IBaseFilter* filter, PIN_DIRECTION direction, int index) {
  ComPtr<IEnumPins> pins;
  filter->EnumPins(&pins);
  ComPtr<IPin> pin;
  while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
    PIN_DIRECTION d;
    pin->QueryDirection(&d);
    if (d == direction && index-- == 0) return pin;
  }
  return nullptr;
}

// The colour of a pixel of the control as it paints itself.
TColor PaintedPixel(TWinControl& control, int x, int y) {
  TBitmap bitmap(control.Width(), control.Height());
  SendMessageA(control.Handle(), WM_PAINT, reinterpret_cast<WPARAM>(bitmap.DC()), 0);
  return bitmap.Canvas().Pixel(x, y);
}

// The text of the key in a language table of the program, as screen text.
std::string TableText(const std::string& table, const std::string& key, unsigned codePage) {
  for (const std::string& line : SplitString(testsupport::ReadFile(testsupport::SourceDir() + "/resources/" + table), '\n'))
    if (line.rfind(key + "=", 0) == 0) return CodePageToUtf8(Trim(line.substr(key.size() + 1)), codePage);
  ADD_FAILURE() << key << " is not in " << table;
  return {};
}

// How far the control inks when it paints itself on a context of the given
// bits per pixel as wide as width (dark pixels from the left edge).
int InkedWidth(HWND control, int width, int bitsPerPixel) {
  RECT client{};
  GetClientRect(control, &client);
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
  } info{};
  info.header = {sizeof(BITMAPINFOHEADER), width, -client.bottom, 1, static_cast<WORD>(bitsPerPixel), BI_RGB, 0, 0, 0, 0,
                 0};
  for (int i = 0; i < 256; ++i) info.colours[i] = {static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  PatBlt(dc, 0, 0, width, client.bottom, WHITENESS);
  SendMessageA(control, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
  int inked = 0;
  for (int y = 0; y < client.bottom; ++y)
    for (int x = inked; x < width; ++x) {
      const COLORREF c = GetPixel(dc, x, y);
      if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 128) inked = x + 1;
    }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return inked;
}

class ToolWindows : public ::testing::Test {
protected:
  ToolWindows() { CoInitialize(nullptr); }
  ~ToolWindows() override { CoUninitialize(); }
  TTestCore host;
};

} // namespace

// File Source → AVI Splitter → Null Renderer (picture) and → Sample Grabber
// → Null Renderer (sound): rows by depth, colours by pin counts, the lines.
TEST_F(ToolWindows, FilterBoxDrawsARealGraph) {
  ComPtr<IGraphBuilder> graph;
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                   reinterpret_cast<void**>(graph.GetAddressOf())));
  ComPtr<IBaseFilter> source = AddFilter(graph.Get(), CLSID_AsyncReader, L"Source");
  ComPtr<IFileSourceFilter> file;
  ASSERT_EQ(S_OK, source.As(&file));
  ASSERT_EQ(S_OK, file->Load(ToWide(ToolFixture("rgbpcm.avi")).c_str(), nullptr));
  ComPtr<IBaseFilter> splitter = AddFilter(graph.Get(), CLSID_AviSplitter, L"Splitter");
  ComPtr<IBaseFilter> acm = AddFilter(graph.Get(), CLSID_SampleGrabber, L"Audio Decoder");
  ComPtr<IBaseFilter> video = AddFilter(graph.Get(), CLSID_NullRendererFilter, L"Video Null");
  ComPtr<IBaseFilter> audio = AddFilter(graph.Get(), CLSID_NullRendererFilter, L"Audio Null");
  ASSERT_EQ(S_OK, graph->ConnectDirect(Pin(source.Get(), PINDIR_OUTPUT, 0).Get(), Pin(splitter.Get(), PINDIR_INPUT, 0).Get(), nullptr));
  ASSERT_EQ(S_OK, graph->ConnectDirect(Pin(splitter.Get(), PINDIR_OUTPUT, 0).Get(), Pin(video.Get(), PINDIR_INPUT, 0).Get(), nullptr));
  ASSERT_EQ(S_OK, graph->ConnectDirect(Pin(splitter.Get(), PINDIR_OUTPUT, 1).Get(), Pin(acm.Get(), PINDIR_INPUT, 0).Get(), nullptr));
  ASSERT_EQ(S_OK, graph->ConnectDirect(Pin(acm.Get(), PINDIR_OUTPUT, 0).Get(), Pin(audio.Get(), PINDIR_INPUT, 0).Get(), nullptr));

  TForm form;
  form.SetBorderStyle(bsNone);
  form.SetBounds(0, 0, 640, 400);
  TFilterBox box;
  box.SetParent(&form);
  box.SetAlign(alClient);
  int selects = 0;
  box.OnSelect = [&](TObject*) { ++selects; };
  ComPtr<IFilterGraph> filterGraph;
  ASSERT_EQ(S_OK, graph.As(&filterGraph));
  box.SetGraph(filterGraph.Get());
  form.Show();

  std::map<std::string, TFilterControl*> controls;
  for (const auto& control : box.FilterControls()) controls[control->FilterName()] = control.get();
  ASSERT_EQ(controls.size(), 5u);
  struct Expected {
    const char* name;
    int row;
    TColor colour;
  } expected[] = {{"Source", 0, clGreen},
                  {"Splitter", 1, clOlive},
                  {"Video Null", 2, clMaroon},
                  {"Audio Decoder", 2, clTeal},
                  {"Audio Null", 3, clMaroon}};
  for (const Expected& e : expected) {
    TFilterControl* control = controls[e.name];
    ASSERT_NE(control, nullptr) << e.name;
    EXPECT_EQ(control->Top(), 10 + e.row * 50) << e.name;
    EXPECT_EQ(control->Width(), 180);
    EXPECT_EQ(PaintedPixel(*control, 4, 20), e.colour) << e.name;
  }
  // An input dot on the splitter's top edge, an output dot on its bottom.
  EXPECT_EQ(PaintedPixel(*controls["Splitter"], 90, 2), RGBColor(0, 0, 255));
  EXPECT_EQ(PaintedPixel(*controls["Splitter"], 60, 37), RGBColor(255, 0, 0));
  // The source's line runs from its bottom to the splitter's top centre.
  const int x = controls["Splitter"]->Left() + 90;
  EXPECT_EQ(PaintedPixel(box, x, 55), clBlack);
  EXPECT_EQ(PaintedPixel(box, x + 20, 55), RGBColor(192, 192, 192));

  EXPECT_EQ(box.GetSelectedFilter(), nullptr);
  HWND decoder = controls["Audio Decoder"]->Handle();
  SendMessageA(decoder, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
  SendMessageA(decoder, WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
  EXPECT_EQ(selects, 1);
  EXPECT_EQ(box.GetSelectedFilter(), acm.Get());
  EXPECT_EQ(box.LastClicked(), controls["Audio Decoder"]);

  box.SetGraph(nullptr);
  EXPECT_TRUE(box.FilterControls().empty());
  EXPECT_EQ(box.GetSelectedFilter(), nullptr);
}

// OK ends the program while a restart is pending; Esc only closes.
TEST_F(ToolWindows, AlertOkExitsOnlyForAPendingRestart) {
  struct Case {
    bool restart;
    UINT message;
    WPARAM key;
    int exits;
    TModalResult result;
  } cases[] = {{true, WM_KEYDOWN, VK_ESCAPE, 0, mrCancel},
               {true, BM_CLICK, 0, 1, mrOk},
               {true, WM_KEYDOWN, VK_RETURN, 1, mrOk},
               {false, BM_CLICK, 0, 0, mrOk}};
  for (const Case& c : cases) {
    RestartRequested = c.restart;
    TfrAlert alert;
    int exits = 0;
    alert.OnRestartExit = [&] { ++exits; };
    alert.SetMessage("Restart\r\nneeded");
    EXPECT_EQ(alert.Caption(), "Tarvel message");
    HWND target = alert.Handle();
    if (c.message == BM_CLICK) target = FindWindowExA(alert.Handle(), nullptr, "BUTTON", "OK");
    ASSERT_NE(target, nullptr);
    PostMessageA(target, c.message, c.key, 0);
    EXPECT_EQ(alert.ShowModal(), c.result) << c.message << " " << c.key;
    EXPECT_EQ(exits, c.exits) << c.message << " " << c.key;
  }
  RestartRequested = false;
}

// The alert's label holds its text as the label draws it, also where glyphs
// are drawn without smoothing (a context of 8 bits per pixel, as on a
// display of that depth or with smoothing off), which Wine advances by their
// hinted bitmaps, wider than the advances it measures.
TEST_F(ToolWindows, AlertLabelHoldsItsTextAsDrawn) {
  const std::string key = "Core.Alert.CopyNotAnswering";
  for (const std::string& text : {TableText("LangEn.txt", key, 1252), TableText("LangRu.txt", key, 1251)}) {
    TfrAlert alert;
    alert.SetMessage(text);
    HWND label = nullptr;
    for (HWND w = FindWindowExA(alert.Handle(), nullptr, "TPaintBox", nullptr); w && !label;
         w = FindWindowExA(alert.Handle(), w, "TPaintBox", nullptr)) {
      RECT r{};
      GetWindowRect(w, &r);
      POINT at{r.left, r.top};
      ScreenToClient(alert.Handle(), &at);
      if (at.x == 48) label = w;
    }
    ASSERT_NE(label, nullptr);
    RECT client{};
    GetClientRect(label, &client);
    for (const int bits : {32, 8}) {
      SCOPED_TRACE(text + ", " + std::to_string(bits) + " bits per pixel");
      const int inked = InkedWidth(label, client.right + 50, bits);
      EXPECT_GT(inked, client.right * 9 / 10);
      EXPECT_LE(inked, client.right);
    }
  }
}

TEST_F(ToolWindows, AboutCentresOnTheCursorAndKeepsThePlainLayoutWithoutASkinPart) {
  host.SetText("About.Help", "Help");
  int helps = 0;
  std::vector<std::string> opened;
  // A skin builder that finds no "WndAbout".
  AboutSkinBuilder = [](TWinControl&) { return std::unique_ptr<IAboutSkin>(); };
  {
    SetCursorPos(0, 0);
    TfrAbout about({"https://tarvel.example/", [&] { ++helps; }, [&](const std::string& a) { opened.push_back(a); }});
    EXPECT_FALSE(about.Skinned());
    EXPECT_EQ(about.ClientWidth(), 277);
    EXPECT_EQ(about.Left(), 0);
    EXPECT_EQ(about.Top(), 0);
    about.HomePageClick();
    EXPECT_EQ(opened, (std::vector<std::string>{"https://tarvel.example/"}));
    about.HelpClick();
    EXPECT_EQ(helps, 1);
    EXPECT_EQ(about.ModalResult(), mrOk);
  }

  // A skin part decides the size and hides logo and link.
  class TSkin : public IAboutSkin {
  public:
    TSkin(TWinControl& window) {
      control.SetParent(&window);
      control.SetBounds(5, 5, 400, 150);
    }
    TWinControl& Control() override { return control; }
    TPanel control;
  };
  AboutSkinBuilder = [](TWinControl& window) { return std::unique_ptr<IAboutSkin>(new TSkin(window)); };
  {
    SetCursorPos(640, 512);
    TfrAbout about({"https://tarvel.example/", nullptr, nullptr});
    EXPECT_TRUE(about.Skinned());
    EXPECT_EQ(about.Width(), 400 + 2 * GetSystemMetrics(SM_CXDLGFRAME));
    EXPECT_EQ(about.Height(), 150 + 2 * GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION));
    EXPECT_EQ(about.Left(), 640 - about.Width() / 2);
  }
  AboutSkinBuilder = nullptr;
}
