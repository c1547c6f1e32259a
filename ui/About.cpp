/*
 * Builds the about window in its constructor, first with the plain layout and then, when
 * AboutSkinBuilder returns a skin, with the link moved into the skin's control and the logo
 * hidden. Clicks leave through the hooks handed in by the creator, and an unset hook is skipped.
 * The global frAbout points to the window from construction until destruction.
 */
#include "About.h"

#include "CoreServices.h"
#include "ToolRules.h"

using namespace classlib;

TfrAbout::TfrAbout(THooks hooks) : hooks_(std::move(hooks)) {
  SetBorderStyle(bsDialog);
  SetBorderIcons(biSystemMenu);
  SetKeyPreview(true);
  SetColor(clSilver);
  SetClientSize(277, 113);
  frAbout = this;
  homePage_ = hooks_.HomePage;

  imLogo.SetParent(this);
  imLogo.SetBounds((277 - 185) / 2, 4, 185, 77);
  imLogo.OnPaint = [this](TObject*) { PaintLogo(); };
  lbHomePage.SetParent(this);
  lbHomePage.SetCursor(crHandPoint);
  lbHomePage.OnPaint = [this](TObject*) { PaintHomePage(); };
  lbHomePage.OnClick = [this](TObject*) { HomePageClick(); };
  {
    TFont font = Font();
    font.Style = fsUnderline;
    const TWindowDC screen;
    // The link is measured before it is first painted, so that its box fits the text and can be
    // centred: a text 97 wide starts at (277 - 97) / 2 = 90.
    TCanvas canvas(screen.Handle());
    canvas.Font = font;
    const TSize extent = canvas.TextExtent(homePage_);
    lbHomePage.SetBounds((277 - extent.cx) / 2, 88, extent.cx, extent.cy);
  }
  bbHelp.SetParent(this);
  bbHelp.SetBounds(4, 84, 60, 25);
  bbHelp.OnClick = [this](TObject*) { HelpClick(); };
  OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
    if (key == VK_ESCAPE) {
      // Zeroing the key marks it as handled, so the focused control does not get it as well.
      key = 0;
      SetModalResult(mrCancel);
    }
  };

  bbHelp.SetCaption(LangText("About.Help"));
  logo_.reset(static_cast<HBITMAP>(
      LoadImageA(GetModuleHandleA(nullptr), "LogoAbout", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
  SetCaption(Core && Core->VersionInfo ? Core->VersionInfo->FullVersion() : std::string("Tarvel"));

  // A skin without "WndAbout" keeps the plain layout.
  if (AboutSkinBuilder) skin_ = AboutSkinBuilder(*this);
  if (skin_) {
    TWinControl& c = skin_->Control();
    SetColor(RGBColor(91, 141, 193));
    // Adds the frames on both sides and the caption to the control's size, so that the client area
    // holds the skin.
    SetBounds(Left(), Top(), c.Width() + 2 * GetSystemMetrics(SM_CXDLGFRAME),
              c.Height() + 2 * GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION));
    c.SetBounds(0, 0, c.Width(), c.Height());
    // Keeps the skin's control from covering the Help button, which stays a child of the window.
    c.SendToBack();
    bbHelp.SetBounds(c.Width() - 95 - 12, 54, 95, bbHelp.Height());
    imLogo.Hide();
    lbHomePage.SetParent(&c);
    lbHomePage.SetBounds(195, c.Height() - 40, lbHomePage.Width(), lbHomePage.Height());
    lbHomePage.Hide();
  }
  CenterOnCursor();
}

TfrAbout::~TfrAbout() {
  // A newer window may have taken the global since, and its pointer must survive.
  if (frAbout == this) frAbout = nullptr;
  // The link may live inside the skin's control.
  lbHomePage.SetParent(nullptr);
  // Comes after the link is detached, which would otherwise be left with a destroyed parent.
  skin_.reset();
}

void TfrAbout::CenterOnCursor() {
  POINT cursor{};
  GetCursorPos(&cursor);
  const TPoint p = tools::CenterOnCursor({cursor.x, cursor.y}, Width(), Height());
  SetBounds(p.X, p.Y, Width(), Height());
}

void TfrAbout::HomePageClick() {
  if (hooks_.OpenPage && !homePage_.empty()) hooks_.OpenPage(homePage_);
}

void TfrAbout::HelpClick() {
  if (hooks_.ShowHelp) hooks_.ShowHelp();
  SetModalResult(mrOk);
}

void TfrAbout::PaintLogo() {
  if (!logo_) return;
  const TMemoryDC dc(CreateCompatibleDC(imLogo.Canvas().Handle()));
  const TSelectObject selected(dc.get(), logo_.get());
  BitBlt(imLogo.Canvas().Handle(), 0, 0, 185, 77, dc.get(), 0, 0, SRCCOPY);
}

void TfrAbout::PaintHomePage() {
  TCanvas& canvas = lbHomePage.Canvas();
  TFont font = Font();
  font.Color = clBlue;
  font.Style = fsUnderline | (skin_ ? fsBold : 0);
  canvas.Font = font;
  canvas.Brush.Style = bsClear;
  canvas.TextOut(0, 0, homePage_);
}
