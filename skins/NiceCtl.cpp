/*
 * Builds a control from its XML node and keeps it in step with the entity, the model and the
 * language it is linked to. LoadFromNode sets place, pictures and fonts, then subscribes to the
 * link; from then on the change handlers set the enabled state and repaint. The destructor undoes
 * the subscriptions, so the entities and models in Resources have to outlive the control. Masked
 * pictures shape the window in Resize and show the parent beneath them when painting. Dragging
 * runs from BeginDrag through DragForm on each move until the button is released.
 */
#include "NiceCtl.h"

#include <cstdlib>

#include <windowsx.h>

#include "Forms.h"
#include "LanguageManager.h"
#include "ModelMgr.h"
#include "NiceUtil.h"
#include "SkinGdi.h"
#include "SkinMenu.h"
#include "SysUtils.h"

using classlib::SameText;

namespace {
constexpr classlib::TCursor crHelp = -20;
}

TNiceControl::TNiceControl(TSkinResManager& resources) : Resources(resources) {
  SetDoubleBuffered(true);
  SetParentColor(true);
  SetMessageHandler(WM_CONTEXTMENU, &TNiceControl::ContextMenu);
}

// The handlers hold a plain pointer to this control, so a subscription left behind would call into
// freed memory. Each is rebuilt here from the same method and object that were subscribed.
TNiceControl::~TNiceControl() {
  for (TEntityHolder* holder : entitySubscriptions_)
    holder->Unsubscribe(MakeEntityHandler<&TNiceControl::OnEntityChange>(this));
  if (Resources.Models)
    for (const auto& link : modelSubscriptions_)
      Resources.Models->Unsubscribe(link, MakeHandler<&TNiceControl::OnModelChange>(this));
  if (languageSubscribed_ && Resources.Entities)
    Resources.Entities->Unsubscribe("Application.Languages", MakeEntityHandler<&TNiceControl::OnLanguageChange>(this));
}

void TNiceControl::SetEnabledAndRepaint(bool enabled) {
  if (enabled == Enabled()) return;
  SetEnabled(enabled);
  Invalidate();
}

// A link whose entity does not exist disables the control just as a disabled entity does.
void TNiceControl::OnEntityChange(TEntityHolder& holder) {
  SetEnabledAndRepaint(holder.Entity && holder.Entity->Enabled);
  Invalidate();
}

void TNiceControl::OnLanguageChange(TEntityHolder&) { Invalidate(); }

void TNiceControl::OnModelChange() {
  SetEnabledAndRepaint(Resources.Models && Resources.Models->GetModel(ModelLink));
  Invalidate();
}

// Passes the call down the tree through the virtual method. Components that are not TNiceControl
// are skipped together with whatever they contain.
void TNiceControl::SkinLoaded() {
  for (std::size_t i = 0; i < ComponentCount(); ++i)
    if (auto* child = dynamic_cast<TNiceControl*>(&Components(i))) child->SkinLoaded();
}

void TNiceControl::ExecuteLink() {
  if (!Resources.Models) return;
  // The command may free this control with its whole skin (the preferences
  // it opens reload the skin): it runs once the message being handled is
  // done, through the models, which outlive every skin.
  classlib::Application.QueueCall([models = Resources.Models, link = ModelLink] {
    // The model is looked up when the call runs, not when it is queued, so a command withdrawn in
    // between is simply not run. Exceptions derived from std::exception end here.
    try {
      if (auto* command = dynamic_cast<ICommandModel*>(models->GetModel(link))) command->Execute();
    } catch (const std::exception&) {
    }
  });
}

void TNiceControl::SubscribeLanguage() {
  // The flag allows one subscription however often this is called, matching the single Unsubscribe
  // in the destructor.
  if (languageSubscribed_ || !Resources.Entities) return;
  Resources.Entities->Subscribe("Application.Languages", MakeEntityHandler<&TNiceControl::OnLanguageChange>(this));
  languageSubscribed_ = true;
}

// Starts from the current font, so whatever the node leaves out stays as it was. FGColor is
// applied after the font resource, and SetFont is called only when something differs.
void TNiceControl::LoadFont(const TXMLNode& node) {
  classlib::TFont font = Font();
  if (auto* res = static_cast<TSkinResFont*>(Resources.Find(rkFont, node.GetAttr("Font")))) {
    SkinFont = res;
    if (res->SystemFont) {
      font.Name = res->FontName;
      font.SetSize(res->FontSize);
      font.Style = res->Bold ? classlib::fsBold : 0;
    }
  }
  const std::string fg = node.GetAttr("FGColor");
  if (!fg.empty()) font.Color = Resources.GetColor(fg);
  if (!(font == Font())) SetFont(font);
}

void TNiceControl::LoadFromNode(const TXMLNode& node) {
  using namespace classlib;
  Node = &node;
  Id = node.GetAttr("id");
  const bool windowed = HandleAllocated() || (Parent() && Parent()->HandleAllocated());
  // Only a control without an id needs this number for its name. The object's address serves when
  // neither the control nor its parent has a window yet.
  const auto handle = reinterpret_cast<std::uintptr_t>(windowed ? static_cast<void*>(Handle()) : this);
  Name = Id.empty() ? node.Name + "_" + Format("%.4X", static_cast<unsigned>(handle & 0xFFFFFFFF)) : node.Name + "_" + Id;
  SetCaption(Name);
  SetHint(AnsiToUtf8(node.GetAttr("Hint")));
  const TIntPair pos = StrToPair(node.GetAttr("Pos"), 5, 5);
  const TIntPair size = StrToPair(node.GetAttr("Size"), 25, 25);
  const int pw = Parent() ? Parent()->ClientWidth() : 0, ph = Parent() ? Parent()->ClientHeight() : 0;
  TAnchors anchors = Anchors();
  int left = static_cast<int>(pos.X), top = static_cast<int>(pos.Y);
  // A negative position counts from the parent's far edge and moves the anchor there: -50 in a
  // parent 300 wide gives left 250, and the control follows the right edge.
  if (pos.X < 0) anchors = static_cast<TAnchors>((anchors & ~akLeft) | akRight), left = static_cast<int>(pos.X + pw);
  if (pos.Y < 0) anchors = static_cast<TAnchors>((anchors & ~akTop) | akBottom), top = static_cast<int>(pos.Y + ph);
  int width = static_cast<int>(size.X), height = static_cast<int>(size.Y);
  // A size of zero or less is the gap to the far edge, so left has to be known first: -10 with
  // left 20 in a parent 300 wide gives 270. The added right anchor makes the control stretch with
  // its parent, and a negative result becomes 0.
  if (size.X <= 0) anchors |= akRight, width = static_cast<int>(std::max<std::int64_t>(size.X + pw - left, 0));
  if (size.Y <= 0) anchors |= akBottom, height = static_cast<int>(std::max<std::int64_t>(size.Y + ph - top, 0));
  SetBounds(left, top, width, height);
  SetAnchors(anchors);
  SetAlign(alNone);
  const std::string align = UpperCase(node.GetAttr("Align"));
  if (align == "TOP") SetAlign(alTop);
  else if (align == "BOTTOM") SetAlign(alBottom);
  else if (align == "LEFT") SetAlign(alLeft);
  else if (align == "RIGHT") SetAlign(alRight);
  else if (align == "CLIENT") SetAlign(alClient);
  else if (align == "HORIZONTAL") SetAnchors(akTop);
  else if (align == "VERTICAL") SetAnchors(akLeft);
  else if (align == "CENTER") {
    // Uses the size set above: 100 wide in a parent 300 wide gives left 100.
    SetAnchors(0);
    SetBounds((pw - Width()) / 2, (ph - Height()) / 2, Width(), Height());
  }
  if (!node.GetAttr("BGColor").empty()) SetColor(Resources.GetColor(node.GetAttr("BGColor")));
  if (!node.GetAttr("BG").empty()) {
    if ((BGPack = Resources.GetImagePack(node.GetAttr("BG")))) Background = &BGPack->Frame(0);
  }
  // Without a Size attribute the picture's own size replaces the default of 25 by 25.
  if (node.GetAttr("Size").empty() && Background) SetBounds(Left(), Top(), Background->Width(), Background->Height());
  const std::string link = node.GetAttr("Link");
  if (!link.empty()) {
    EntityLink = link;
    if (Resources.Entities) {
      Holder = &Resources.Entities->GetHolder(link);
      // Subscribing alone reports nothing about the present, so the handler is called once
      // directly to take over the entity's current state.
      Holder->Subscribe(MakeEntityHandler<&TNiceControl::OnEntityChange>(this));
      entitySubscriptions_.push_back(Holder);
      OnEntityChange(*Holder);
    }
    ModelLink = link;
    if (Resources.Models) {
      Resources.Models->Subscribe(link, MakeHandler<&TNiceControl::OnModelChange>(this));
      modelSubscriptions_.push_back(link);
    }
    OnModelChange();
  }
  const std::string cursor = node.GetAttr("Cursor");
  if (SameText(cursor, "HandPoint")) SetCursor(crHandPoint);
  else if (SameText(cursor, "Help")) SetCursor(crHelp);
  if (SameText(node.GetAttr("Visible"), "No")) SetVisible(false);
  if (auto* menu = static_cast<TSkinResMenu*>(Resources.Find(rkMenu, node.GetAttr("Popup")))) Popup = menu;
  LoadFont(node);
  // Comes last, since the region depends on the final size and on Background. Without a window it
  // sets no region, which is why Reshape runs it again later.
  Resize();
}

void TNiceControl::Resize() {
  TWinControl::Resize();
  if (!Background || !Background->HasMask() || !HandleAllocated()) return;
  const TOptRegion region = Background->GetRegion({0, 0, Width(), Height()});
  if (!region) return;
  if (HRGN rgn = PixelRegionToHRGN(*region)) {
    // After a successful SetWindowRgn the system owns the region, so it may be deleted here only
    // when the call fails.
    if (!SetWindowRgn(Handle(), rgn, TRUE)) DeleteObject(rgn);
  }
}

void TNiceControl::Paint() { DrawBackground(); }

void TNiceControl::DrawBackground() {
  if (!Background) return;
  if (Background->HasMask()) PaintParentBackground();
  TGdiImageCanvas canvas(Canvas().Handle());
  DrawAlphaImage(*Background, canvas, {0, 0, ClientWidth(), ClientHeight()});
}

// Rebuilds what lies under this control. Shifting the origin by its position makes the parent's
// coordinates fit: for a control at (40, 30), the parent's point (40, 30) lands at (0, 0).
// Siblings follow in order, each shifted and clipped to its own area, and the walk stops at this
// control, as those after it don't lie beneath it.
void TNiceControl::PaintParentBackground() {
  TWinControl* parent = Parent();
  HDC dc = Canvas().Handle();
  if (!parent || !dc || !parent->HandleAllocated()) return;
  const int saved = SaveDC(dc);
  OffsetViewportOrgEx(dc, -Left(), -Top(), nullptr);
  SendMessageA(parent->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  SendMessageA(parent->Handle(), WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
  for (std::size_t i = 0; i < parent->ControlCount(); ++i) {
    TWinControl& sibling = parent->Controls(i);
    if (&sibling == this) break;
    if (!sibling.Visible() || !sibling.HandleAllocated()) continue;
    // The inner save keeps one sibling's shift and clipping from reaching the next.
    const int inner = SaveDC(dc);
    OffsetViewportOrgEx(dc, sibling.Left(), sibling.Top(), nullptr);
    IntersectClipRect(dc, 0, 0, sibling.Width(), sibling.Height());
    SendMessageA(sibling.Handle(), WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    RestoreDC(dc, inner);
  }
  RestoreDC(dc, saved);
}

void TNiceControl::DrawImage(TAlphaImage& image, const classlib::TRect& r) {
  TGdiImageCanvas canvas(Canvas().Handle());
  DrawAlphaImage(image, canvas, r);
}

std::string TNiceControl::LangText(const std::string& key) {
  return Resources.Language ? Resources.Language->GetText(key) : "<" + key + ">";
}

// Goes on to the top of the parent chain, so a form embedded in another form yields the outer one.
classlib::TForm* TNiceControl::SkinForm() {
  classlib::TForm* outer = nullptr;
  for (TWinControl* c = this; c; c = c->Parent())
    if (auto* form = dynamic_cast<classlib::TForm*>(c)) outer = form;
  return outer;
}

void TNiceControl::MouseDown(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) {
  TWinControl::MouseDown(button, shift, x, y);
  if (Draggable) BeginDrag();
}

void TNiceControl::MouseMove(classlib::TShiftState shift, int x, int y) {
  TWinControl::MouseMove(shift, x, y);
  // The capture test keeps the form still if another window took the mouse and the release never
  // arrived here.
  if (dragging_ && HandleAllocated() && GetCapture() == Handle()) DragForm();
}

void TNiceControl::MouseUp(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) {
  TWinControl::MouseUp(button, shift, x, y);
  dragging_ = false;
}

POINT MessageCursorPos() {
  const DWORD pos = GetMessagePos();
  // The coordinates are signed, since screens left of or above the main one have negative
  // positions; the macros keep the sign.
  return {GET_X_LPARAM(pos), GET_Y_LPARAM(pos)};
}

// Records where the pointer and the form were at the start; DragForm works from these two points
// on every move.
void TNiceControl::BeginDrag() {
  dragForm_ = SkinForm();
  if (!dragForm_) return;
  dragCursor_ = MessageCursorPos();
  dragFormPos_ = {dragForm_->Left(), dragForm_->Top()};
  dragging_ = true;
}

// With snap 38 and a work area from 0 to 1920, a left edge at 30 moves to 0, and a form 400 wide
// at 1500 moves to 1520, as its right edge is 20 away. A distance equal to snap doesn't stick.
POINT SnapToWorkArea(POINT p, SIZE size, const RECT& work, int snap) {
  if (std::abs(p.x - work.left) < snap) p.x = work.left;
  if (std::abs(p.y - work.top) < snap) p.y = work.top;
  if (std::abs(p.x + size.cx - work.right) < snap) p.x = work.right - size.cx;
  if (std::abs(p.y + size.cy - work.bottom) < snap) p.y = work.bottom - size.cy;
  return p;
}

void TNiceControl::DragForm() {
  if (!dragForm_) return;
  const POINT cursor = MessageCursorPos();
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  // Adding the whole way since the start, not the last step, lets a snapped form come loose again:
  // a pointer gone from 500 to 510 puts a form from 100 at 110 before snapping. The snap distance
  // is a fiftieth of the screen width, 38 at 1920.
  const POINT p = SnapToWorkArea({cursor.x + dragFormPos_.x - dragCursor_.x, cursor.y + dragFormPos_.y - dragCursor_.y},
                                 {dragForm_->Width(), dragForm_->Height()}, work, GetSystemMetrics(SM_CXSCREEN) / 50);
  dragForm_->SetBounds(p.x, p.y, dragForm_->Width(), dragForm_->Height());
}

bool ShowContextMenu(TSkinResMenu* menu, LPARAM at) {
  if (!menu) return false;
  POINT p{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
  if (p.x == -1 && p.y == -1) GetCursorPos(&p);
  ShowSkinMenu(*menu, p);
  return true;
}

void TNiceControl::ContextMenu(classlib::TMessage& message) {
  if (!ShowContextMenu(Popup, message.LParam)) DefaultHandler(message);
}

TNiceActiveControl::TNiceActiveControl(TSkinResManager& resources) : TNiceControl(resources) {
  // A press on an active control is a click, so it must not also start moving the window.
  Draggable = false;
  SetMessageHandler(WM_MOUSELEAVE, [this](classlib::TMessage&) {
    SetHover(false);
    MouseLeft();
  });
}

// HoverChanged runs only on a real change, so the stream of mouse moves doesn't repeat it.
void TNiceActiveControl::SetHover(bool hover) {
  if (hover == hover_) return;
  hover_ = hover;
  HoverChanged();
}

void TNiceActiveControl::MouseMove(classlib::TShiftState shift, int x, int y) {
  TNiceControl::MouseMove(shift, x, y);
  TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, Handle(), 400};
  // Windows drops the request once it has sent WM_MOUSELEAVE, so each move renews it; without it
  // the hover state would never end.
  TrackMouseEvent(&tme);
  SetHover(true);
}
