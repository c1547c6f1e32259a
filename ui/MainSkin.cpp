// The main window's skins: the bitmap skin with its colour places, the
// skin package's parts built by the classic skin builder, the hue shift,
// and the idle pictures (splash, logo folder, covers beside the file).
#include "MainUnit.h"

#include "ColorSpace.h"
#include "CoreServices.h"
#include "JPEGImage.h"
#include "MultiLog.h"
#include "Player.h"
#include "SysUtils.h"

#include <cstring>
#include <random>

using namespace classlib;

// True when the skin picked in LoadSkin is itself a package. It stays false when the built-in
// package merely accompanies the built-in bitmap.
bool SkinIsPackage = false;
// True from the end of LoadOptiSkin until the next UnloadOptiSkin, for the built-in package too.
bool SkinPackageLoaded = false;
// Set by LoadCover for pictures named Cover.jpg or Cover.bmp; FormResize refits the picture only
// then.
bool CoverFileShown = false;

namespace {

// The skin name that shows the built-in bitmap without loading the built-in package along with it.
constexpr const char* BuiltInBitmapOnly = " <XP.Blue> ";

// A copy of a 32-bit picture as a class-library bitmap.
std::unique_ptr<TBitmap> ToBitmap(const TBitmap32& from) {
  auto to = std::make_unique<TBitmap>(from.Width(), from.Height(), pf32bit);
  // Copied row by row through the scan line calls, so the two classes may order or space their
  // rows differently.
  for (int y = 0; y < from.Height(); ++y)
    std::memcpy(to->ScanLine(y), from.Scanline(y), static_cast<std::size_t>(from.Width()) * 4);
  return to;
}

// The bitmap resource as a 32-bit picture; 0 x 0 when it is missing.
TBitmap32 ResourceBitmap32(const char* name) {
  HANDLE handle = LoadImageA(GetModuleHandleA(nullptr), name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
  if (!handle) return {};
  BITMAP info{};
  GetObjectA(handle, sizeof info, &info);
  TBitmap32 out;
  try {
    out = TBitmap32(info.bmWidth, std::abs(info.bmHeight));
  } catch (const EInvalidGraphic&) {
    DeleteObject(handle);
    return {};
  }
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = out.Width();
  bi.bmiHeader.biHeight = -out.Height();
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  HDC dc = GetDC(nullptr);
  if (out.Height() > 0)
    GetDIBits(dc, static_cast<HBITMAP>(handle), 0, out.Height(), out.Scanline(0), &bi, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  DeleteObject(handle);
  return out;
}

const TBitmap32& BuiltInSkin() {
  // Loaded from the resources on first use and kept until the program ends, so the reference stays
  // valid for the callers.
  static const TBitmap32 skin = ResourceBitmap32("DefaultSkin");
  return skin;
}

// A file that cannot be read raises an exception; LoadSkin and LoadCover catch it and carry on
// without the picture.
TBitmap32 ReadBitmapFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
  return ReadBitmap32(file);
}

TBitmap32 ReadPictureFile(const std::string& fileName) {
  // Any extension other than the two JPEG ones is read as a bitmap.
  const std::string ext = LowerCase(ExtractFileExt(fileName));
  return ext == ".jpg" || ext == ".jpeg" ? ReadJPEGFile(fileName) : ReadBitmapFile(fileName);
}

TColor PixelColor(const TBitmap32& bmp, int x, int y) { return ColorOfPixel(bmp.Pixel(x, y)); }

std::mt19937& Random() {
  static std::mt19937 generator{std::random_device{}()};
  return generator;
}

std::string ProgramFolder() { return Core ? Core->GetExeDir() : std::string(); }

} // namespace

TColor BuiltInSkinPixel(int x, int y) { return PixelColor(BuiltInSkin(), x, y); }

// ---- the bitmap skin

void TfrMain::LoadSkin(const std::string& name) {
  Log("+TfrMain.LoadSkin");
  const TXMLPrefs prefs = PrefsOrNone();
  // Puts the classic panels and heights back first, so that a plain bitmap skin does not inherit
  // parts of the previous package.
  UnloadOptiSkin();
  SkinIsPackage = false;
  const std::string skins = ProgramFolder() + "Skins\\";
  std::string path = name;
  const std::string ext = UpperCase(ExtractFileExt(name));
  TBitmap32 image;
  bool haveImage = false;
  bool pathIsFile = false;
  if (ext == ".KZS" || ext == ".KSZ") {
    path = skins + name;
    LoadOptiSkin(path);
    SkinIsPackage = true;
  } else if (!name.empty() && DirectoryExists(skins + name)) {
    path = skins + name;
    LoadOptiSkin(path);
    SkinIsPackage = true;
  } else if (prefs.ReadBool("FrontEnd.Skin.Random") && FirstSkinLoad && DirectoryExists(ProgramFolder() + "Skins")) {
    std::vector<std::string> entries;
    for (const std::string& file : FindFileNames(ProgramFolder() + "Skins\\*")) {
      const std::string e = ExtractFileExt(file);
      if (e == ".bmp" || e == ".kzs") entries.push_back(file);
    }
    if (!entries.empty()) {
      const std::string entry = entries[std::uniform_int_distribution<std::size_t>(0, entries.size() - 1)(Random())];
      path = ProgramFolder() + "Skins\\" + entry;
      if (ExtractFileExt(entry) == ".kzs") {
        LoadOptiSkin(path);
        SkinIsPackage = true;
      }
      FirstSkinLoad = false;
    }
    pathIsFile = true;
  } else {
    path = skins + path + ".bmp";
    pathIsFile = true;
  }
  if (pathIsFile && !SkinIsPackage && FileExists(path)) {
    try {
      image = ReadBitmapFile(path);
      haveImage = true;
    } catch (const std::exception& e) {
      Log("!TfrMain.LoadSkin: " + path + ": " + e.what());
    }
  }
  // Reached for packages, which bring no classic bitmap, and for bitmaps that are missing or
  // unreadable. The latter also get the built-in package, "-", unless the special name asks for
  // the bitmap alone.
  if (!haveImage) {
    image = BuiltInSkin();
    if (!SkinIsPackage && name != BuiltInBitmapOnly) LoadOptiSkin("-");
  }
  // With a package loaded, LoadOptiSkin has already had its chance to colour the splitter from the
  // package.
  if (!SkinPackageLoaded) spPlayList.SetColor(PixelColor(image, 761, 114));
  auto bitmap = ToBitmap(image);
  SkinImage.SetPixelFormat(pf32bit);
  SkinImage.SetSize(bitmap->Width(), bitmap->Height());
  if (!bitmap->Empty()) BitBlt(SkinImage.DC(), 0, 0, bitmap->Width(), bitmap->Height(), bitmap->DC(), 0, 0, SRCCOPY);
  // Read before ApplyHue, so it keeps the unshifted colour. The panel and grid colours below are
  // read afterwards and follow the hue.
  SkinBaseColor = SkinPixel(761, 114);
  if (const int hue = prefs.ReadInteger("FrontEnd.Skin.Hue"); hue != 0) ApplyHue(hue);

  VideoPanelCtl.SetColor(SkinPixel(761, 107));
  pnControl.SetColor(SkinPixel(761, 114));
  PlaylistGrid.SetColor(SkinPixel(773, 109));
  PlaylistGrid.TextColor = SkinPixel(771, 104);
  PlaylistGrid.CurrentColor = SkinPixel(762, 104);
  PlaylistGrid.LoadColors();
  for (TPanel* panel : {&pnStandard, &pnAdvanced, &pnPlayListBottom}) panel->SetColor(pnControl.Color());

  if (BrandBorder) {
    const auto* border = SkinBorderPart ? dynamic_cast<const TOptiPanelWrapper*>(SkinBorderPart.get()) : nullptr;
    // A package border with a background supplies the window frame; otherwise the default frame is
    // tinted with two pixels of the skin bitmap.
    if (border && border->Panel && !border->Panel->Background.Empty()) {
      const auto frame = ToBitmap(AreaBitmap(border->Panel->Background));
      BrandBorder->SetSkinFrame(*frame, {4, 3, 4, 5}, 20);
    } else {
      BrandBorder->LoadDefaultFrame();
      BrandBorder->SetColors(SkinPixel(761, 103), SkinPixel(770, 103));
    }
    // The caption bitmaps come from the frame chosen just above, so this has to follow both
    // branches.
    BrandBorder->GetCaptionBitmaps(CaptionBar.ActiveBitmap, CaptionBar.InactiveBitmap);
    CaptionBar.HasBitmaps = true;
    CaptionBar.UpdateBackground();
    CaptionBar.Invalidate();
  }
  Invalidate();
  PlaylistGrid.Invalidate();
  RepaintAll();
  SetSizingFrame(true);
  Log("-TfrMain.LoadSkin");
}

void TfrMain::ApplyHue(int hue) {
  if (SkinImage.Empty()) return;
  // The setting is a percentage of the colour circle, brought to the 0 to 255 scale: 50 gives 127
  // and -20 gives -51.
  const int shift = hue * 255 / 100;
  TColorSpace cs;
  for (int y = 0; y < SkinImage.Height(); ++y) {
    std::uint8_t* p = SkinImage.ScanLine(y);
    for (int x = 0; x < SkinImage.Width(); ++x, p += 4) {
      cs.Blue = p[0];
      cs.Green = p[1];
      cs.Red = p[2];
      cs.RGBToHSL();
      // The remainder of a negative number is negative in C++, hence the second step: hue 10 with
      // shift -51 gives -41, then 215.
      cs.Hue = ((cs.Hue + shift) % 256 + 256) % 256;
      cs.HSLToRGB();
      // Clamped before narrowing, because a value just outside 0 to 255 would wrap round to the
      // other end.
      p[0] = static_cast<std::uint8_t>(std::clamp(cs.Blue, 0, 255));
      p[1] = static_cast<std::uint8_t>(std::clamp(cs.Green, 0, 255));
      p[2] = static_cast<std::uint8_t>(std::clamp(cs.Red, 0, 255));
    }
  }
  // LoadSkin may have coloured the splitter from the unshifted bitmap, so the colour is taken
  // again here.
  spPlayList.SetColor(SkinPixel(761, 114));
}

// ---- the skin package

void TfrMain::LoadOptiSkin(const std::string& path) {
  Log("+TfrMain.LoadOptiSkin: " + path);
  UnloadOptiSkin();
  // The classic controls make room for the package's parts; UnloadOptiSkin shows them again.
  SeekBar.SetVisible(false);
  pnStandard.SetVisible(false);
  pnAdvanced.SetVisible(false);
  // "-" stands for the built-in package, which also replaces a path that does not exist.
  const bool usable = path == "-" || FileExists(path) || DirectoryExists(path);
  if (!usable) Log("!TfrMain.LoadOptiSkin: no skin package at " + path + ", the built-in one is used");
  const std::string source = usable ? path : std::string("-");
  OptiBuilder = std::make_unique<TOptiBuilder>();
  // The player is looked up on each call and not captured, so the skin survives the player being
  // freed or replaced. False tells the builder that there are no times.
  OptiBuilder->Player.Times = [this](std::int64_t& position, std::int64_t& duration) {
    TPlayer* player = PlayerHost ? PlayerHost->GetPlayer() : nullptr;
    if (!player) return false;
    position = player->GetPosition();
    duration = player->GetDuration();
    return true;
  };
  OptiBuilder->Player.SeekTo = [this](std::int64_t position) {
    if (TPlayer* player = PlayerHost ? PlayerHost->GetPlayer() : nullptr) player->SeekTo(position);
  };
  // Core gets a plain pointer and no ownership; UnloadOptiSkin clears it before the builder is
  // destroyed.
  if (Core) Core->OptiBuilder = OptiBuilder.get();
  auto loadBuiltIn = [this] {
    TResourceStream stream("DefNewSkin");
    OptiBuilder->LoadSkinFromStream(stream);
  };
  auto build = [this] {
    // The border is built without a parent control, as LoadSkin reads only its background picture.
    SkinBorderPart = OptiBuilder->BuildControl("WndBorder", nullptr);
    const auto place = [](std::unique_ptr<TOptiWrapper>& part, int fallback) {
      if (!part || !part->Control) return fallback;
      // The height is read before alClient stretches the part to its panel, as the panel is then
      // sized by it. If the package lacks the part, the panel keeps its present height.
      const int height = part->Control->Height();
      part->Control->SetAlign(alClient);
      part->Control->BringToFront();
      return height;
    };
    SkinCaptionPart = OptiBuilder->BuildControl("Caption", &CaptionBar);
    CaptionBar.SetHeight(place(SkinCaptionPart, CaptionBar.Height()));
    SkinControlPart = OptiBuilder->BuildControl("CtlPanel", &pnControl);
    const int control = place(SkinControlPart, pnControl.Height());
    pnControl.SetHeight(control == 200 ? 99 : control);
    SkinPlaylistPart = OptiBuilder->BuildControl("PListPanel", &pnPlayListBottom);
    pnPlayListBottom.SetHeight(place(SkinPlaylistPart, pnPlayListBottom.Height()));
    // A part fills its panel above the classic buttons, which no one sees then.
    ShowPanelButtons(TButtonPanel::CaptionBar, !(SkinCaptionPart && SkinCaptionPart->Control));
    ShowPanelButtons(TButtonPanel::PlayListBottom, !(SkinPlaylistPart && SkinPlaylistPart->Control));
  };
  try {
    if (source == "-") loadBuiltIn();
    else OptiBuilder->LoadSkin(source);
    build();
  } catch (const std::exception& e) {
    // A package that cannot be used gives way to the built-in one.
    Log(std::string("!TfrMain.LoadOptiSkin: ") + source + ": " + e.what() + "; the built-in package is used");
    // Parts built before the failure are released ahead of Clear, in the order UnloadOptiSkin
    // uses, so the second attempt starts from an empty builder.
    SkinPlaylistPart.reset();
    SkinControlPart.reset();
    SkinCaptionPart.reset();
    SkinBorderPart.reset();
    OptiBuilder->Clear();
    try {
      loadBuiltIn();
      build();
    } catch (const std::exception& e2) {
      Log(std::string("!TfrMain.LoadOptiSkin: the built-in package: ") + e2.what());
    }
  }
  if (TBitmap32 splash = OptiBuilder->GetImage("Logo.Splash"); splash.Width() > 0 && splash.Height() > 0)
    VideoPanelCtl.SplashPicture = ToBitmap(splash);
  VideoPanelCtl.ShowLogo();
  if (TBitmap32 bg = OptiBuilder->GetImage("Menu.BG"); bg.Width() > 0) MenuBG = ToBitmap(bg);
  if (TBitmap32 pics = OptiBuilder->GetImage("Menu.Pics"); pics.Width() > 0) MenuPics = ToBitmap(pics);
  TOptiArea cp;
  OptiBuilder->Resource.GetArea("CP.bg", cp);
  // The pixel read lies one column and two rows inside the area, so at least 2 x 3 pixels are
  // needed.
  if (cp.Bitmap && cp.Width() > 1 && cp.Height() > 2)
    spPlayList.SetColor(ColorOfPixel(cp.Bitmap->Pixel(cp.Rect.Left + 1, cp.Rect.Top + 2)));
  SkinPackageLoaded = true;
  Log("-TfrMain.LoadOptiSkin");
}

void TfrMain::UnloadOptiSkin() {
  if (OptiBuilder) {
    // The parts go before the builder that made them.
    SkinPlaylistPart.reset();
    SkinControlPart.reset();
    SkinCaptionPart.reset();
    SkinBorderPart.reset();
    OptiBuilder->Clear();
    // Cleared only if it still points to this builder, so another one registered since is left
    // alone.
    if (Core && Core->OptiBuilder == OptiBuilder.get()) Core->OptiBuilder = nullptr;
    OptiBuilder.reset();
  }
  MenuBG.reset();
  MenuPics.reset();
  VideoPanelCtl.SplashPicture.reset();
  VideoPanelCtl.ShowLogo();
  ShowPanelButtons(TButtonPanel::CaptionBar, true);
  ShowPanelButtons(TButtonPanel::PlayListBottom, true);
  // The classic sizes. LoadOptiSkin unloads first, so these heights are also what a package
  // without the matching part ends up with.
  CaptionBar.SetHeight(20);
  pnControl.SetHeight(79);
  pnPlayListBottom.SetHeight(54);
  pnPlayList.SetWidth(160);
  pnStandard.SetVisible(true);
  pnAdvanced.SetVisible(true);
  SeekBar.SetVisible(true);
  SkinPackageLoaded = false;
}

// ---- idle pictures

void TfrMain::LoadCover(const std::string& fileName) {
  const TXMLPrefs prefs = PrefsOrNone();
  const bool hideLogo = prefs.ReadBool("FrontEnd.HideLogo");
  CoverFileShown = false;
  std::string logo;
  // Pictures from the Logo folder are considered only while the standard logo is hidden; one is
  // drawn at random on each call.
  if (hideLogo && DirectoryExists(ProgramFolder() + "Logo")) {
    std::vector<std::string> pictures;
    for (const std::string& file : FindFileNames(ProgramFolder() + "Logo\\*")) {
      const std::string e = LowerCase(ExtractFileExt(file));
      if (e == ".jpg" || e == ".bmp") pictures.push_back(ProgramFolder() + "Logo\\" + file);
    }
    if (!pictures.empty())
      logo = pictures[std::uniform_int_distribution<std::size_t>(0, pictures.size() - 1)(Random())];
  }
  std::string cover;
  // The word "empty" in place of a file name means that no file is loaded, so no folder is
  // searched for a cover.
  if (fileName != "empty") {
    const std::string folder = ExtractFilePath(fileName);
    // The order is the priority: the first name found beside the file wins, and a cover found here
    // beats the random logo below.
    for (const char* name : {"Cover.jpg", "Folder.jpg", "Cover.bmp"})
      if (FileExists(folder + name)) {
        cover = folder + name;
        break;
      }
  }
  try {
    if (!cover.empty() || !logo.empty()) {
      const std::string chosen = cover.empty() ? logo : cover;
      const std::string base = ExtractFileName(chosen);
      CoverFileShown = base == "Cover.jpg" || base == "Cover.bmp";
      const auto picture = ToBitmap(ReadPictureFile(chosen));
      VideoPanelCtl.SetCover(*picture);
      VideoPanelCtl.ShowPicture = true;
      if (prefs.ReadBool("OnOpen.CoverResize")) {
        const TRect work = Screen.WorkAreaRect();
        // The space the window needs around the video panel is added to the picture: 600 x 600 in
        // a window of 700 x 500 with a panel of 680 x 400 asks for 620 x 700.
        int w = picture->Width() + (Width() - VideoPanelCtl.Width());
        int h = picture->Height() + (Height() - VideoPanelCtl.Height());
        w = std::min(w, Screen.Width());
        h = std::min(h, Screen.Height());
        int left = Left(), top = Top();
        if (prefs.ReadBool("FrontEnd.DoNotAcrossWorkArea")) {
          h = std::min(h, work.Height());
          // The height is cut to the work area before the window is shifted left and up. The top
          // limit comes last, so the upper edge is not pushed above the work area.
          if (left + w > work.Width()) left = work.Width() - w;
          if (top + h > work.Height()) top = work.Height() - h;
          top = std::max(top, work.Top);
        }
        SetBounds(left, top, w, h);
      }
      // Centring follows SetBounds because it has to work with the new size.
      if (prefs.ReadBool("OnOpen.CoverCenter")) CenterForm();
    } else if (hideLogo) {
      VideoPanelCtl.ShowLogo();
    }
  } catch (const std::exception& e) {
    Log(std::string("!TfrMain.LoadCover: ") + e.what());
    if (hideLogo) VideoPanelCtl.ShowLogo();
  }
  // With the logo hidden the picture is switched on in any case, even when nothing was found or
  // reading failed.
  if (hideLogo) VideoPanelCtl.ShowPicture = true;
  VideoPanelCtl.Invalidate();
}

void TfrMain::FormResize() {
  // With CoverResize on, LoadCover fits the window to the picture, so the picture is not fitted to
  // the window here.
  if (!PrefsOrNone().ReadBool("OnOpen.CoverResize") && CoverFileShown) VideoPanelCtl.FitCover();
}
