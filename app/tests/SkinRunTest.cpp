// The real KZ.exe in its skins: the built-in look of a first start, skin
// packages (a file and a folder) made by the test, a bitmap skin turned in
// hue, a cover beside a file, and packages built to break the builder.
#include "ColorSpace.h"
#include "KZProcess.h"
#include "RunInput.h"
#include "ScreenShot.h"
#include "WinInput.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>

using namespace kzrun;

namespace {

std::string Fixture(const std::string& name) { return testsupport::HostPath(SKIN_RUN_FIXTURES_DIR "/" + name); }

// The child windows of the class below the window, in creation order.
std::vector<HWND> Children(HWND parent, const std::string& className) {
  struct Search {
    const std::string& name;
    std::vector<HWND> found;
  } search{className, {}};
  EnumChildWindows(
      parent,
      [](HWND wnd, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        char name[64] = {};
        GetClassNameA(wnd, name, sizeof name);
        if (name == s->name && IsWindowVisible(wnd)) s->found.push_back(wnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void Press(int x, int y);

void MouseTo(int x, int y) { wininput::SendScreenMove(x, y); }

// Moves the pointer onto the point and waits until shown() holds. Under
// Wine a move can be lost when it arrives while the echo of the previous
// move is being handled, so the move is sent again now and then, a pixel to
// and fro, until the condition holds.
bool HoverUntil(int x, int y, const std::function<bool()>& shown) {
  for (int waited = 0; waited < Timeout; waited += 20) {
    if (waited % 1000 == 0) MouseTo(x + waited / 1000 % 2, y);
    if (shown()) return true;
    Sleep(20);
  }
  return shown();
}

void Click(int x, int y) {
  MouseTo(x, y);
  Press(x, y);
}

// The press and release carry the point: the system's pointer may have been
// put back where the display's was since the last move (its echo).
void Press(int x, int y) {
  INPUT in[2] = {wininput::ScreenMove(x, y, MOUSEEVENTF_LEFTDOWN), wininput::ScreenMove(x, y, MOUSEEVENTF_LEFTUP)};
  SendInput(2, in, sizeof in[0]);
}

// Preferences of a start with the skin, the window on top in a corner of
// its own.
std::string Prefs(const std::string& skin, int hue = 0) {
  return "<?xml version=\"1.0\"?>\r\n<APP><FrontEnd Language=\"English\" Skin=\"" + skin + "\" StayOnTop=\"1\">"
         "<Skin Hue=\"" + std::to_string(hue) + "\"/><Pos Left=\"820\" Top=\"560\" Right=\"1200\" Bottom=\"760\"/>"
         "</FrontEnd><Video VideoRenderer=\"1\"/></APP>\r\n";
}

void InstallSkins(const TInstallation& kz) {
  std::filesystem::create_directory(kz.dir / "Skins");
  for (const char* name : {"pkg.kzs", "noxml.kzs", "png.kzs", "hugearea.kzs", "deep.kzs", "slider10.kzs", "plain.bmp"})
    std::filesystem::copy_file(Fixture(name), kz.dir / ("Skins\\" + std::string(name)));
  std::filesystem::copy(Fixture("pkg"), kz.dir / "Skins\\pkg", std::filesystem::copy_options::recursive);
}

bool HasError(const TInstallation& kz, const std::string& start) {
  for (const std::string& m : kz.Messages())
    if (m.rfind(start, 0) == 0) return true;
  return false;
}

constexpr std::uint32_t Red = 0xFF0000, Navy = 0x000080;

} // namespace

TEST(SkinRun, FirstStartShowsTheBuiltInPackage) {
  TInstallation kz("kz_skin_first");
  TProcess app(kz.Exe(), "", kz.dir.Path());
  const HWND main = app.WaitForMainWindow();
  ASSERT_TRUE(main);
  // The control panel's package part: 100 high, its seek bar 14 narrower.
  std::vector<HWND> seekers;
  ASSERT_TRUE(WaitFor([&] { return !(seekers = Children(main, "TOptiSeeker")).empty(); }));
  ASSERT_EQ(seekers.size(), 1u);
  HWND panel = GetParent(seekers[0]);
  const RECT p = WindowRect(panel), s = WindowRect(seekers[0]);
  EXPECT_EQ(p.bottom - p.top, 100);
  EXPECT_EQ((p.right - p.left) - (s.right - s.left), 14);
  // The playlist's button bar is built too but hidden with the playlist.
  EXPECT_EQ(Children(main, "TOptiButton").size(), 17u + 5u);
  ASSERT_TRUE(WaitFor([&] { return kz.Logged("-Core.LoadModules"); }));
  // Every place is covered by a picture: no placeholder red, no navy text field.
  TShot shot;
  const bool painted = WaitFor([&] {
    shot = Shoot(WindowRect(main));
    return shot.Count(Red) == 0 && shot.Count(Navy) == 0 && shot.Count(0x7CA8E0) > 0;
  });
  EXPECT_TRUE(painted) << "red " << shot.Count(Red) << ", navy " << shot.Count(Navy);
  Post(main, 453);
  EXPECT_EQ(app.Wait(), 0);
}

TEST(SkinRun, PackageFileAndFolderBuildTheirControls) {
  for (const char* skin : {"pkg.kzs", "pkg"}) {
    SCOPED_TRACE(skin);
    TInstallation kz(std::string("kz_skin_") + (skin[3] ? "file" : "dir"), true, Prefs(skin));
    InstallSkins(kz);
    TProcess app(kz.Exe(), "", kz.dir.Path());
    const HWND main = app.WaitForMainWindow();
    ASSERT_TRUE(main);
    std::vector<HWND> buttons;
    ASSERT_TRUE(WaitFor([&] { return (buttons = Children(main, "TOptiButton")).size() == 2; }));
    // The caption's button (the upper one) stays 20 pixels from the
    // caption's right edge.
    if (WindowRect(buttons[0]).top > WindowRect(buttons[1]).top) std::swap(buttons[0], buttons[1]);
    HWND right = buttons[0];
    const RECT caption = WindowRect(GetParent(right)), b = WindowRect(right);
    EXPECT_EQ(caption.right - b.left, 20);
    // An unknown type builds the captioned placeholder.
    bool placeholder = false;
    for (HWND wnd : Children(main, "TPanel")) {
      char text[32] = {};
      GetWindowTextA(wnd, text, sizeof text);
      placeholder |= std::string(text) == "PNL:x";
    }
    EXPECT_TRUE(placeholder);
    // The button shows its normal cell, then its hover row under the pointer.
    EXPECT_TRUE(WaitFor([&] { return Shoot(WindowRect(right)).Count(0x20C020) > 300; }));
    EXPECT_TRUE(HoverUntil((b.left + b.right) / 2, (b.top + b.bottom) / 2,
                           [&] { return Shoot(WindowRect(right)).Count(0xC0C020) > 300; }));
    // A click on the button linked to App.Exit ends the program; the
    // press waits until the button shows the pointer over it.
    const RECT exit = WindowRect(buttons[1]);
    const int x = (exit.left + exit.right) / 2, y = (exit.top + exit.bottom) / 2;
    EXPECT_TRUE(HoverUntil(x, y, [&] { return Shoot(exit).Count(0xC0C020) > 300; }));
    Press(x, y);
    EXPECT_EQ(app.Wait(), 0) << kz.Log();
    EXPECT_FALSE(HasError(kz, "!TfrMain.LoadOptiSkin"));
  }
}

TEST(SkinRun, BitmapSkinColoursTurnWithTheHue) {
  const std::uint32_t plain = 0x3070B0;
  // The colour turned by percent of a full turn of 255 steps, wrapped into 0..255.
  const auto turn = [](int percent) {
    TColorSpace cs;
    cs.Red = 0x30, cs.Green = 0x70, cs.Blue = 0xB0;
    cs.RGBToHSL();
    cs.Hue = ((cs.Hue + percent * 255 / 100) % 256 + 256) % 256;
    cs.HSLToRGB();
    return static_cast<std::uint32_t>(cs.Red << 16 | cs.Green << 8 | cs.Blue);
  };
  for (const auto& [hue, want, not_] :
       {std::tuple{0, plain, turn(50)}, std::tuple{50, turn(50), plain}, std::tuple{-50, turn(-50), plain}}) {
    SCOPED_TRACE(hue);
    TInstallation kz("kz_skin_hue" + std::to_string(hue), true, Prefs("plain", hue));
    InstallSkins(kz);
    TProcess app(kz.Exe(), "", kz.dir.Path());
    const HWND main = app.WaitForMainWindow();
    ASSERT_TRUE(main);
    ASSERT_TRUE(WaitFor([&] { return kz.Logged("-Core.LoadModules"); }));
    // A bitmap skin alone: no package controls, its colour everywhere.
    EXPECT_TRUE(Children(main, "TOptiSeeker").empty());
    TShot shot;
    EXPECT_TRUE(WaitFor([&] {
      shot = Shoot(WindowRect(main));
      return shot.Count(want) > 2000;
    }));
    EXPECT_EQ(shot.Count(not_), 0);
    Post(main, 453);
    EXPECT_EQ(app.Wait(), 0);
  }
}

TEST(SkinRun, CoverBesideTheFileShows) {
  TInstallation kz("kz_skin_cover", true, Prefs(""));
  std::filesystem::copy_file(Fixture("tone.wav"), kz.dir / "tone.wav");
  std::filesystem::copy_file(Fixture("Cover.jpg"), kz.dir / "Cover.jpg");
  TProcess app(kz.Exe(), "\"" + (kz.dir / "tone.wav") + "\"", kz.dir.Path());
  const HWND main = app.WaitForMainWindow();
  ASSERT_TRUE(main);
  EXPECT_TRUE(WaitFor([&] { return Shoot(WindowRect(main)).Count(0xC08040, 6) > 64 * 48 / 2; }));
  Post(main, 453);
  EXPECT_EQ(app.Wait(), 0);
}

// "Show logo" ("FrontEnd.HideLogo") decides from the start whether the idle
// video area shows the logo or stays plain.
TEST(SkinRun, TheLogoShowsOnlyWithShowLogo) {
  for (const char* showLogo : {"1", "0"}) {
    SCOPED_TRACE(showLogo);
    std::string prefs = Prefs("");
    prefs.insert(prefs.find(" StayOnTop="), std::string(" HideLogo=\"") + showLogo + "\"");
    TInstallation kz(std::string("kz_skin_logo") + showLogo, true, prefs);
    TProcess app(kz.Exe(), "", kz.dir.Path());
    const HWND main = app.WaitForMainWindow();
    ASSERT_TRUE(main);
    ASSERT_TRUE(WaitFor([&] { return kz.Logged("-Core.LoadModules"); }));
    const std::vector<HWND> video = Children(main, "TVideoPanel");
    ASSERT_EQ(video.size(), 1u);
    const auto colours = [&] {
      const TShot shot = Shoot(WindowRect(video[0]));
      return std::set<std::uint32_t>(shot.Pixels.begin(), shot.Pixels.end()).size();
    };
    if (showLogo[0] == '1') EXPECT_TRUE(WaitFor([&] { return colours() > 8; })) << colours() << " colours";
    else EXPECT_TRUE(WaitFor([&] { return colours() == 1; })) << colours() << " colours";
    Post(main, 453);
    EXPECT_EQ(app.Wait(), 0);
  }
}

TEST(SkinRun, HostilePackagesLeaveAUsableWindow) {
  struct Case {
    const char* Skin;
    const char* Logged; // the beginning of the "!" line
  };
  const Case cases[] = {
      {"noxml.kzs", "!TfrMain.LoadOptiSkin"},  {"png.kzs", "!TfrMain.LoadOptiSkin"},
      {"deep.kzs", "!TOptiBuilder.BuildNode"}, {"missing.kzs", "!TfrMain.LoadOptiSkin"},
      {"hugearea.kzs", nullptr},               {"slider10.kzs", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Skin);
    TInstallation kz(std::string("kz_skin_h_") + c.Skin, true, Prefs(c.Skin));
    InstallSkins(kz);
    TProcess app(kz.Exe(), "", kz.dir.Path());
    const HWND main = app.WaitForMainWindow();
    ASSERT_TRUE(main);
    ASSERT_TRUE(WaitFor([&] { return kz.Logged("-Core.LoadModules"); }));
    EXPECT_EQ(Children(main, "TOptiSeeker").size(), 1u);
    if (c.Logged) EXPECT_TRUE(HasError(kz, c.Logged));
    else EXPECT_FALSE(HasError(kz, "!TfrMain.LoadOptiSkin"));
    // Clicks on every slider change nothing that breaks.
    for (HWND slider : Children(main, "TOptiSlider")) {
      const RECT r = WindowRect(slider);
      Click(r.left + 2, (r.top + r.bottom) / 2);
    }
    Post(main, 453);
    EXPECT_EQ(app.Wait(), 0);
  }
}
