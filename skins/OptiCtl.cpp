/*
 * Builds, paints and drives the controls of a classic skin. A wrapper copies areas, fonts and
 * texts named by its XML element into a new control, gives that control an owner and places it;
 * from then on the control paints from its own fields. Buttons follow a model found by link name,
 * while the text, slider and seek bar refresh on ticks from the notifier. Input flows the other
 * way, to the core's volume, the player callbacks or a queued link. Handlers registered with the
 * core carry a raw pointer to the control, so each must be removed before the control dies.
 */
#include "OptiCtl.h"

#include <algorithm>
#include <cstdlib>

#include "CoreServices.h"
#include "Forms.h"
#include "MultiLog.h"
#include "NiceUtil.h"
#include "OptiBuilder.h"
#include "OptiRules.h"
#include "OptiUtils.h"
#include "SkinGdi.h"
#include "SysUtils.h"

using namespace classlib;

namespace {

// USER32 stays loaded for the life of the process; the entry is looked up once.
struct TTrackMouseLookup {
  // Has to stay declared ahead of Entry, whose initialiser reads it: members are initialised in
  // declaration order.
  HMODULE Library = LoadLibraryA("USER32.DLL");
  TTrackMouseEventProc Entry = Library ? reinterpret_cast<TTrackMouseEventProc>(
                                             reinterpret_cast<void*>(GetProcAddress(Library, "TrackMouseEvent")))
                                       : nullptr;
  ~TTrackMouseLookup() {
    if (Library) FreeLibrary(Library);
  }
};

// Makes Windows pass the mouse on to the window underneath, so the control never takes a click
// itself.
void Transparent(TWinControl& control) {
  control.SetMessageHandler(WM_NCHITTEST, [](TMessage& m) { m.Result = HTTRANSPARENT; });
}

// The links whose buttons carry the hint of a command.
struct THintLink {
  const char* Link;
  const char* Command;
};
// InitHints compares the links without regard to case and stops at the first match. The digits
// after the dot also serve as the number for the key lookup, so an entry must keep that form.
constexpr THintLink HintLinks[] = {
    {"App.About", "Command.452"}, {"App.Minimize", "Command.205"}, {"App.Maximize", "Command.202"},
    {"App.StayOnTop", "Command.204"}, {"App.SuperPlay", "Command.102"}, {"App.Prefs", "Command.450"},
    {"App.Exit", "Command.453"}, {"Window.FullScreen", "Command.202"}, {"Window.Original", "Command.203"},
    {"Window.PlayList", "Command.201"}, {"Application.Scheduler", "Command.458"},
    {"Application.Hibernate", "Command.455"}, {"Application.MonitorOff", "Command.456"},
    {"Application.PowerOff", "Command.454"}, {"File.PlayDVD", "Command.500"}, {"File.OpenDVD", "Command.502"},
    {"File.OSDInfo", "Command.052"}, {"Playback.Play", "Command.101"}, {"Playback.Stop", "Command.105"},
    {"Playback.RealStop", "Command.100"}, {"Player.FrameStep", "Command.150"}, {"Player.SpeedPlay", "Command.103"},
    {"Player.ScreenShot", "Command.301"}, {"PlayList.OpenFiles", "Command.050"}, {"PlayList.Next", "Command.250"},
    {"PList.Jump", "Command.265"}, {"PlayList.Prev", "Command.251"}, {"Audio.Mute", "Command.403"},
    {"Sound.Switch", "Command.405"}, {"Video.ScreenshotCB", "Command.321"}, {"Seek.SetBookmark", "Command.157"},
    {"Seek.SetOE", "Command.158"}, {"Window.AudioProps", "Command.400"}, {"Window.VideoProps", "Command.300"},
    {"Window.SubProps", "Command.352"}, {"Window.Filters", "Command.104"}, {"Window.FileInfo", "Command.051"},
    {"PList.Play", "Command.252"}, {"PList.AddFiles", "Command.253"}, {"PList.Remove", "Command.255"},
    {"PList.MoveUp", "Command.258"}, {"PList.Shuffle", "Command.260"}, {"PList.VisShuffle", "Command.269"},
    {"PList.ShowMarks", "Command.264"}, {"PList.Repeat", "Command.263"}, {"PList.AddDir", "Command.254"},
    {"PList.Clear", "Command.256"}, {"PList.MoveDown", "Command.259"}, {"PList.Sort", "Command.261"},
    {"PList.Report", "Command.262"}, {"PList.Save", "Command.257"}, {"PList.Search", "Command.266"},
};

// Keeps a missing attribute apart from one that reads as 0,0, a difference Place passes on to
// PlaceOpti.
std::optional<TPoint> PointAttr(const TXMLNode& element, std::string_view name) {
  if (!element.HasAttr(name)) return std::nullopt;
  return StrToPoint(element.GetAttr(name));
}

} // namespace

TTrackMouseEventProc TrackMouseEventEntry() {
  // Built on the first call and destroyed at process exit, which is when the library reference is
  // released.
  static const TTrackMouseLookup lookup;
  return lookup.Entry;
}

// ---- hover

TOptiControl::TOptiControl() {
  SetBevelOuter(bvNone);
  SetDoubleBuffered(true);
  // Windows sends this message only after it was asked to, which MouseMove does.
  SetMessageHandler(WM_MOUSELEAVE, [this](TMessage&) {
    SetHover(false);
    MouseLeft();
  });
}

void TOptiControl::SetHover(bool hover) {
  const std::uint8_t value = hover ? 1 : 0;
  // Mouse moves arrive in streams; reporting only real changes spares a repaint for each of them.
  if (value == Hover) return;
  Hover = value;
  HoverChanged();
}

void TOptiControl::MouseMove(TShiftState shift, int x, int y) {
  TPanel::MouseMove(shift, x, y);
  // A leave request is used up once the leave message is sent, so every move renews it. Without
  // the system function the hover state is never set, because nothing would clear it again. The
  // 400 is a hover time, which has no effect with TME_LEAVE alone.
  if (TTrackMouseEventProc track = TrackMouseEventEntry()) {
    TRACKMOUSEEVENT event{sizeof(TRACKMOUSEEVENT), TME_LEAVE, Handle(), 400};
    track(&event);
    SetHover(true);
  }
}

// ---- panel

TOptiPanel::TOptiPanel() {
  SetBevelOuter(bvNone);
  SetDoubleBuffered(true);
  Transparent(*this);
}

void TOptiPanel::Paint() {
  // With no background picture the stock panel is painted instead.
  if (Background.Empty()) return TPanel::Paint();
  TGdiImageCanvas canvas(Canvas().Handle());
  DrawSplitArea(Background, canvas, ClientRect(), Split);
  TWinControl::Paint();
}

// ---- button

TOptiButton::~TOptiButton() {
  // A button without a link never subscribed to anything. When the core or its manager is gone,
  // Model is not touched either.
  if (Link.empty() || !Core || !Core->ModelManager) return;
  if (Model) Model->Unsubscribe(MakeHandler<&TOptiButton::ModelChanged>(this));
  if (AttachSubscribed) Core->ModelManager->UnsubscribeAttach(Link, MakeHandler<&TOptiButton::AttachModel>(this));
}

// Runs once from the wrapper and again through the attach subscription. Comparing with the current
// model prevents a second subscription to the same one, and the old model is left before the new
// one is joined. With no model under the name, Model becomes null and the button shows column 0.
void TOptiButton::AttachModel() {
  // Follows the name's slot: a model unregistered later (its notice comes
  // before it is freed) is let go, so no freed model is ever read.
  TModel* current = Core && Core->ModelManager ? Core->ModelManager->GetModel(Link) : nullptr;
  if (current != Model) {
    if (Model) Model->Unsubscribe(MakeHandler<&TOptiButton::ModelChanged>(this));
    Model = current;
    if (Model) Model->Subscribe(MakeHandler<&TOptiButton::ModelChanged>(this));
  }
  Invalidate();
}

void TOptiButton::InitHints(TOptiBuilder& builder) {
  for (const THintLink& entry : HintLinks) {
    if (!SameText(entry.Link, Link)) continue;
    std::string hint = LangText(entry.Command);
    const std::string_view key(entry.Command);
    // For "Command.052" the part after the dot is "052", which atoi reads as decimal 52. If that
    // number has a key name, it is added to the hint in brackets.
    const int number = std::atoi(std::string(key.substr(key.find('.') + 1)).c_str());
    const std::string keyName = builder.KeyTable ? builder.KeyTable->GetKey(number) : std::string();
    if (!keyName.empty()) hint += " (" + keyName + ")";
    SetHint(hint);
    return;
  }
}

// Hover and Pressed are each 0 or 1, so their sum is a state from 0 to 2: idle, one of the two, or
// both. The column is 1 only for an integer model with a value above zero; a null or other model
// fails the cast and gives 0.
TRect TOptiButton::CurrentCell() const {
  auto* value = dynamic_cast<TSInt32Model*>(Model);
  const int column = value && value->GetValue() > 0 ? 1 : 0;
  return ButtonCell({Picture.Rect.Left, Picture.Rect.Top}, Width(), Height(), Hover + Pressed, column);
}

void TOptiButton::Paint() {
  TPanel::Paint();
  // A picture whose corner lies outside its bitmap has no pixels to copy.
  if (!Picture.Bitmap || Picture.Rect.Left >= Picture.Bitmap->Width() || Picture.Rect.Top >= Picture.Bitmap->Height())
    return;
  const TRect cell = CurrentCell();
  TGdiImageCanvas canvas(Canvas().Handle());
  // Target and source have the same size, so the cell is copied without scaling.
  canvas.StretchCopy({0, 0, cell.Width(), cell.Height()}, *Picture.Bitmap, cell);
}

void TOptiButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TOptiControl::MouseDown(button, shift, x, y);
  Pressed = 1;
  Invalidate();
}

void TOptiButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TOptiControl::MouseUp(button, shift, x, y);
  // Only a release that ends a press begun on this button runs the link.
  if (!Pressed) return;
  Pressed = 0;
  Invalidate();
  // The link may free this button (the preferences it opens reload the
  // skin): it runs once the mouse message is done.
  if (!Link.empty())
    Application.QueueCall([link = Link] {
      // This runs later, so it checks the core again and uses its own copy of the link instead of
      // reading the button.
      if (Core && Core->ModelManager) Core->ModelManager->Execute(link);
    });
}

// ---- text

TOptiText::TOptiText() {
  SetBevelOuter(bvNone);
  SetDoubleBuffered(true);
  Transparent(*this);
  // Paired with the Remove in the destructor; a handler left behind would call into a freed
  // control.
  if (Core && Core->Notifier) Core->Notifier->Add(MakeHandler<&TOptiText::Tick>(this));
}

TOptiText::~TOptiText() {
  if (Core && Core->Notifier) Core->Notifier->Remove(MakeHandler<&TOptiText::Tick>(this));
}

void TOptiText::Tick() {
  const std::string expanded = Core ? Core->ExpandMacros(Template) : Template;
  // Ticks keep coming while the text mostly stays the same, so an unchanged expansion ends here
  // without a repaint.
  if (expanded == Shown) return;
  Shown = expanded;
  SetCaption(AnsiToUtf8(Shown)); // the window's text too, for readers of the screen; invalidates
}

void TOptiText::Paint() {
  TGdiImageCanvas images(Canvas().Handle());
  if (!Background.Empty()) DrawSplitArea(Background, images, ClientRect(), Split);
  // The skin font draws Shown in the system's code page, while the fallback below draws the UTF-8
  // caption made from it.
  if (Font) {
    Font->DrawText(Shown, images, ClientRect());
  } else {
    TCanvas& canvas = Canvas();
    TFont font;
    font.Name = "Tahoma";
    font.SetSize(8);
    font.Style = fsBold;
    font.Color = clWhite;
    canvas.Font = font;
    canvas.Brush.Style = bsClear;
    // Characters are dropped from the end until 15 pixels of the width stay free, then the rest is
    // centred. At width 100 the text may take 85 pixels, and one of 60 starts at x = 20.
    std::string text = Caption();
    while (!text.empty() && canvas.TextWidth(text) > Width() - 15) PopLastCharacter(text);
    if (!text.empty()) canvas.TextOut((Width() - canvas.TextWidth(text)) / 2, 0, text);
  }
  TWinControl::Paint();
}

// ---- slider

TOptiSlider::TOptiSlider() {
  SetBevelOuter(bvNone);
  SetDoubleBuffered(true);
  if (Core && Core->Notifier) Core->Notifier->Add(MakeHandler<&TOptiSlider::Tick>(this));
}

TOptiSlider::~TOptiSlider() {
  if (Core && Core->Notifier) Core->Notifier->Remove(MakeHandler<&TOptiSlider::Tick>(this));
}

void TOptiSlider::SetFromX(int x) {
  // A position that yields no volume leaves the volume as it is; the repaint happens either way.
  if (const std::optional<int> v = SliderVolumeFromX(x, ClientWidth()); v && Core) Core->SetVolume(*v);
  Invalidate();
}

void TOptiSlider::Paint() {
  TGdiImageCanvas canvas(Canvas().Handle());
  const TRect client = ClientRect();
  DrawSplitArea(Background, canvas, client, Split);
  const int v = Core ? Core->GetVolume() : 0;
  LastVolume = v;
  const int p = SliderThumbX(client.Width(), v);
  // The fill ends 5 pixels right of the thumb's left edge, so it runs on beneath the thumb, which
  // is drawn afterwards: p = 40 fills up to 45. Volume 0 has no fill at all.
  if (v != 0) DrawSplitArea(Fill, canvas, {client.Left, client.Top, p + 5, client.Bottom}, Split);
  DrawArea(Thumb, canvas, {p, 0});
  TWinControl::Paint();
}

void TOptiSlider::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TPanel::MouseDown(button, shift, x, y);
  if (button != mbLeft) return;
  // The press itself already sets the volume; Tracking then lets the following moves do the same
  // until a button is released.
  SetFromX(x);
  Tracking = true;
}

void TOptiSlider::MouseMove(TShiftState shift, int x, int y) {
  TPanel::MouseMove(shift, x, y);
  if (Tracking) SetFromX(x);
}

void TOptiSlider::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TPanel::MouseUp(button, shift, x, y);
  Tracking = false;
}

// ---- seek bar

TOptiSeeker::TOptiSeeker(const TOptiPlayerAccess& player) : player_(player) {
  SetBevelOuter(bvNone);
  SetDoubleBuffered(true);
  if (Core && Core->Notifier) Core->Notifier->Add(MakeHandler<&TOptiSeeker::Tick>(this));
}

TOptiSeeker::~TOptiSeeker() {
  if (Core && Core->Notifier) Core->Notifier->Remove(MakeHandler<&TOptiSeeker::Tick>(this));
}

void TOptiSeeker::SeekToX(int x) {
  // The duration is asked for afresh instead of using the one last painted, since the open file
  // may have changed. The position is fetched only because Times reports both.
  std::int64_t position = 0, duration = 0;
  if (player_.Times && player_.Times(position, duration))
    if (const auto t = SeekerTimeFromX(x, ClientWidth(), duration); t && player_.SeekTo) player_.SeekTo(*t);
  Invalidate();
}

void TOptiSeeker::Paint() {
  TGdiImageCanvas canvas(Canvas().Handle());
  const TRect client = ClientRect();
  const int w = client.Width(), h = client.Height();
  Position = 0;
  // Stands in when there is no player or the duration is zero, so that the scale arithmetic below
  // never gets a zero length.
  Duration = 100;
  const bool hasPlayer = player_.Times && player_.Times(Position, Duration);
  if (Duration == 0) Duration = 100;
  LastClient = client;
  DrawSplitArea(Background, canvas, client, Split);
  if (Position != 0)
    DrawSplitArea(Fill, canvas, {client.Left, client.Top, SeekerFillRight(w, Position, Duration), client.Bottom}, Split);
  // Ticks, labels and thumb need an open file; without one only the background is drawn, plus a
  // fill if the position is not zero.
  if (hasPlayer) {
    const TSeekerScale scale = SeekerScale(w, Duration);
    DrawArea(HiTick, canvas, {scale.EndMarkX, 7});
    for (int x : scale.MinorTicks) DrawArea(LoTick, canvas, {x, 7});
    // Each label's text begins 12 pixels left of its tick, so a tick at 100 has text from 88, and
    // the text band ends at y = 5, above the ticks at y = 7.
    for (const TSeekerLabel& label : scale.Labels) {
      if (Font)
        Font->DrawText(TSystemHelper::FormatTime("{H}:{M}:{S}", label.Time), canvas,
                       {label.X - 12, client.Top, client.Right, 5});
      DrawArea(HiTick, canvas, {label.X, 7});
    }
    // Drawn last so that it covers the ticks, and set on the bottom edge: height 30 and a thumb of
    // 12 give y = 18.
    DrawArea(Thumb, canvas, {SeekerThumbX(w, Position, Duration), h - Thumb.Height()});
  }
  TWinControl::Paint();
}

void TOptiSeeker::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TPanel::MouseDown(button, shift, x, y);
  if (button != mbLeft) return;
  SeekToX(x);
  Tracking = true;
}

void TOptiSeeker::MouseMove(TShiftState shift, int x, int y) {
  TPanel::MouseMove(shift, x, y);
  if (Tracking) SeekToX(x);
}

void TOptiSeeker::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TPanel::MouseUp(button, shift, x, y);
  Tracking = false;
}

// ---- wrappers

void TOptiWrapper::Init(const TXMLNode& element, TOptiBuilder& builder, TWinControl* parent) {
  // These are plain pointers, so the element, the builder and the parent must outlive any use of
  // the wrapper.
  Element = &element;
  Builder = &builder;
  Resource = &builder.Resource;
  Parent = parent;
}

TOptiArea TOptiWrapper::AreaAttr(std::string_view attribute) const {
  TOptiArea area;
  if (Resource && Element) Resource->GetArea(Element->GetAttr(attribute), area);
  return area;
}

// Relies on Init having set Element.
TPoint TOptiWrapper::SplitAttr() const { return StrToPoint(Element->GetAttr("bgsplit")); }

void TOptiWrapper::CreateControl() {
  auto panel = std::make_unique<TPanel>();
  panel->SetColor(clRed);
  panel->SetParentColor(false);
  panel->SetCaption("PNL:" + Element->GetAttr("id"));
  // Adopt sets Control, without which Place would do nothing.
  Adopt(std::move(panel));
  Place();
}

void TOptiWrapper::Place() {
  if (!Control || !Element) return;
  // The present bounds and side anchors go in as the starting point. Only the left and right
  // anchors are replaced by the result; any others are kept. Without a parent the parent width
  // counts as 0.
  TOptiPlacement current{Control->Left(), Control->Top(), Control->Width(), Control->Height(),
                         (Control->Anchors() & akLeft) != 0, (Control->Anchors() & akRight) != 0};
  const int parentWidth = Parent ? Parent->ClientWidth() : 0;
  const TOptiPlacement p = PlaceOpti(PointAttr(*Element, "pos"), PointAttr(*Element, "size"), current, parentWidth);
  TAnchors anchors = Control->Anchors() & ~(akLeft | akRight);
  if (p.PinLeft) anchors |= akLeft;
  if (p.PinRight) anchors |= akRight;
  Control->SetBounds(p.Left, p.Top, p.Width, p.Height);
  Control->SetAnchors(anchors);
}

void TOptiWrapper::Highlight() {
  if (Control) Control->SetColor(clNavy);
}

void TOptiPanelWrapper::CreateControl() {
  auto panel = std::make_unique<TOptiPanel>();
  panel->Background = AreaAttr("bg");
  panel->Split = SplitAttr();
  // The unique pointer is empty after Adopt, so the control is reached through the returned
  // reference from here on.
  Panel = &Adopt(std::move(panel));
  Panel->SetColor(clRed);
  Place();
}

void TOptiButtonWrapper::CreateControl() {
  auto button = std::make_unique<TOptiButton>();
  button->Picture = AreaAttr("img");
  button->SetColor(clRed);
  Button = &Adopt(std::move(button));
  Place();
  Button->Link = Element->GetAttr("link");
  // Made anew before InitHints reads it, so the hints show the key names current when this button
  // is built.
  if (Core) Builder->KeyTable = std::make_unique<TCommandCenter>(PrefsOrNone());
  if (Button->Link.empty()) return;
  if (Core && Core->ModelManager) {
    Core->ModelManager->SubscribeAttach(Button->Link, MakeHandler<&TOptiButton::AttachModel>(Button));
    // Tells the destructor that there is an attach subscription to undo.
    Button->AttachSubscribed = true;
  }
  // Picks up a model that is registered already; one that appears later comes through the
  // subscription.
  Button->AttachModel();
  Button->InitHints(*Builder);
}

void TOptiTextWrapper::CreateControl() {
  auto text = std::make_unique<TOptiText>();
  text->Font = Resource->GetFont(Element->GetAttr("font"));
  text->Template = Element->GetAttr("text");
  text->Background = AreaAttr("bg");
  text->Split = SplitAttr();
  Text = &Adopt(std::move(text));
  Highlight();
  Place();
  // Fills in the text at once instead of leaving the field blank until the first notifier tick.
  Text->Tick();
}

void TOptiSliderWrapper::CreateControl() {
  auto slider = std::make_unique<TOptiSlider>();
  slider->Background = AreaAttr("bg");
  slider->Fill = AreaAttr("bgfill");
  slider->Split = SplitAttr();
  slider->Thumb = AreaAttr("thumb");
  Slider = &Adopt(std::move(slider));
  Place();
}

void TOptiSeekerWrapper::CreateControl() {
  // The seek bar keeps a reference to the builder's Player, so the builder must outlive it;
  // callbacks set there later are seen too.
  auto seeker = std::make_unique<TOptiSeeker>(Builder->Player);
  seeker->Background = AreaAttr("bg");
  seeker->Fill = AreaAttr("bgfill");
  seeker->Split = SplitAttr();
  seeker->Thumb = AreaAttr("thumb");
  seeker->LoTick = AreaAttr("lotick");
  seeker->HiTick = AreaAttr("hitick");
  // A null font leaves the time labels out but keeps their ticks.
  seeker->Font = Resource->GetFont(Element->GetAttr("font"));
  Seeker = &Adopt(std::move(seeker));
  Place();
}
