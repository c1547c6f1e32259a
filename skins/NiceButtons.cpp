/*
 * Turns mouse events and entity changes into pictures and commands for the skin's clickable
 * controls. The mouse handlers call the inherited handler first, then change the control's own
 * state and ask for a repaint; painting reads that state afresh. A click reaches the program as a
 * call on Resources.Entities or through the queued ExecuteLink, and the entity's value comes back
 * through OnEntityChange or is read while painting. Captions are fitted by nicelogic, measured on
 * the canvas being painted, so the font has to be set before measuring.
 */
#include "NiceButtons.h"

#include "NiceLogic.h"
#include "NiceUtil.h"
#include "SkinMenu.h"
#include "SysUtils.h"

using classlib::TRect;

namespace {
// The returned function keeps a reference to the canvas, so it may be used only while that canvas
// exists; both callers use it within one Paint.
nicelogic::TMeasure MeasureWith(classlib::TCanvas& canvas) {
  return [&canvas](std::string_view text) { return canvas.TextWidth(text); };
}
} // namespace

// ---- TNiceButton

void TNiceButton::SetState(int state) {
  if (state == state_) return;
  state_ = state;
  Invalidate();
}

void TNiceButton::SetPressed(bool pressed) {
  if (pressed == pressed_) return;
  pressed_ = pressed;
  Invalidate();
}

// With state 2, a hovered button gives frame 9, a hovered and pressed one 10, a disabled one 11.
int TNiceButton::FrameIndex() const {
  return state_ * 4 + (Enabled() ? int{Hover()} + int{pressed_} : 3);
}

void TNiceButton::Paint() {
  if (!BGPack) {
    TNiceControl::Paint();
    return;
  }
  TAlphaImage& frame = BGPack->Frame(FrameIndex());
  // The mask lets the background through, so the parent's picture has to be there before the frame
  // is drawn over it.
  if (frame.HasMask()) PaintParentBackground();
  DrawImage(frame, {0, 0, Width(), Height()});
}

void TNiceButton::MouseDown(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) {
  TNiceActiveControl::MouseDown(button, shift, x, y);
  if (button != classlib::mbLeft) return;
  if (Enabled()) SetPressed(true);
  // Only a release over the button itself reaches it.
  ReleaseCapture();
}

void TNiceButton::MouseUp(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) {
  TNiceActiveControl::MouseUp(button, shift, x, y);
  // HoverChanged clears pressed_ when the pointer leaves, so pressing, moving out and coming back
  // to release does nothing.
  if (button != classlib::mbLeft || !Enabled() || !pressed_) return;
  SetPressed(false);
  // The entity is run at once, the model's command only after the current message, because
  // ExecuteLink queues it.
  if (Resources.Entities) Resources.Entities->Execute(EntityLink);
  ExecuteLink();
}

void TNiceButton::HoverChanged() {
  if (!Hover()) pressed_ = false;
  Invalidate();
}

// The inherited handler sets the enabled state; an entity with a value also picks the group of
// frames, value 1 giving frames 4 to 7.
void TNiceButton::OnEntityChange(TEntityHolder& holder) {
  TNiceActiveControl::OnEntityChange(holder);
  if (auto* basic = dynamic_cast<TBasicEntity*>(holder.Entity)) SetState(static_cast<std::int32_t>(basic->Value));
}

// ---- TNiceCheckBox

void TNiceCheckBox::LoadFromNode(const TXMLNode& node) {
  SubscribeLanguage();
  TNiceButton::LoadFromNode(node);
  Indent = static_cast<int>(StrToIntDefault(PairPart(node.GetAttr("Indent"), 0), 4));
  Text = node.GetAttr("Text");
  // The inherited load has just set a hint from the node, so the clearing has to come after it.
  SetHint("");
}

// The language text of EntityLink is looked up at each call, so the repaint after a language
// change shows the new text.
std::string TNiceCheckBox::CaptionText() { return Text.empty() ? LangText(EntityLink) : classlib::AnsiToUtf8(Text); }

void TNiceCheckBox::Paint() {
  TNiceButton::Paint();
  classlib::TCanvas& canvas = Canvas();
  canvas.Brush.Style = classlib::bsClear;
  const nicelogic::TCaptionLines lines = nicelogic::WrapCaption(CaptionText(), Width() - (Indent + 3), MeasureWith(canvas));
  if (!lines.TwoLines) {
    // A bar stands in for an empty caption, so that there is still a height to measure.
    canvas.TextOut(Indent, (Height() - canvas.TextHeight(lines.Line1.empty() ? "|" : lines.Line1)) / 2, lines.Line1);
    return;
  }
  const int h1 = canvas.TextHeight(lines.Line1 + "|"), h2 = canvas.TextHeight(lines.Line2 + "|");
  // Centres both lines with one pixel between them: at height 30 and two lines of 13, the first
  // starts at 1 and the second at 15.
  const int top = (Height() - h1 - h2 - 1) / 2;
  canvas.TextOut(Indent, top, lines.Line1);
  canvas.TextOut(Indent, top + h1 + 1, lines.Line2);
}

// ---- TNiceRadioList

void TNiceRadioList::LoadFromNode(const TXMLNode& node) {
  TNiceActiveControl::LoadFromNode(node);
  cells_ = Resources.GetImagePack(node.GetAttr("CellBG"));
  icons_ = Resources.GetImagePack(node.GetAttr("Icons"));
}

// Asks for the pointer's present position, so it also serves HoverChanged, which gets no
// coordinates. A client y of 30 gives row 30 / 14 = 2.
int TNiceRadioList::CursorRow() {
  POINT p;
  GetCursorPos(&p);
  if (HandleAllocated()) ::ScreenToClient(Handle(), &p);
  return p.y / RowHeight;
}

void TNiceRadioList::MouseMove(classlib::TShiftState shift, int x, int y) {
  TNiceActiveControl::MouseMove(shift, x, y);
  HoverRow = CursorRow();
  Invalidate();
}

void TNiceRadioList::HoverChanged() {
  HoverRow = Hover() ? CursorRow() : -1;
  Invalidate();
}

void TNiceRadioList::MouseDown(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) {
  TNiceActiveControl::MouseDown(button, shift, x, y);
  // The row number becomes the entity's value, which DrawRows compares with its rows to find the
  // selected one.
  if (button == classlib::mbLeft && Resources.Entities) Resources.Entities->SetInt64(EntityLink, HoverRow);
}

void TNiceRadioList::Paint() {
  TNiceActiveControl::Paint();
  DrawRows();
}

void TNiceRadioList::DrawRows() {
  auto* entity = Holder ? dynamic_cast<TBasicEntity*>(Holder->Entity) : nullptr;
  if (!cells_ || !icons_ || !entity) return;
  classlib::TCanvas& canvas = Canvas();
  const std::int64_t rows = nicelogic::RadioRowCount(entity->UpperLimit, Height());
  for (int i = 0; i < rows; ++i) {
    const int top = RowHeight * i;
    DrawImage(cells_->Frame(i == HoverRow ? 1 : 0), {0, top, Width(), top + RowHeight});
    // Selection wins over hover: frame 2 for the row that equals the entity's value, 1 for a
    // hovered row, 0 for the rest.
    TAlphaImage& icon = icons_->Frame(i == entity->Value ? 2 : i == HoverRow ? 1 : 0);
    DrawImage(icon, {1, top + 1, 1 + icon.Width(), top + 1 + icon.Height()});
    canvas.Brush.Style = classlib::bsClear;
    canvas.TextOut(15, top + 1, LangText(EntityLink + "." + std::to_string(i)));
  }
}

// ---- TNiceMenuBar

TNiceMenuBar::TNiceMenuBar(TSkinResManager& resources) : TNiceActiveControl(resources) {}
// The popup is deleted here, so TSkinResMenu has to be a complete type at this point.
TNiceMenuBar::~TNiceMenuBar() = default;

void TNiceMenuBar::LoadFromNode(const TXMLNode& node) {
  TNiceActiveControl::LoadFromNode(node);
  const TXMLNode* root = &node;
  while (root->Parent) root = root->Parent;
  // MenuNode points into the skin's XML tree, which therefore has to outlive the bar.
  if (const std::string id = node.GetAttr("Menu"); !id.empty()) MenuNode = nicelogic::FindNode(root, "MENU", id);
  popup_ = std::make_unique<TSkinResMenu>(Resources);
  HotItem = -1;
}

void TNiceMenuBar::Paint() {
  TNiceActiveControl::Paint();
  if (MenuNode) DrawItems();
}

// Lays the items out from left to right and records where each ends. Captions 30 and 40 wide give
// edges 45 and 95, with the second box starting at 45. A child without a link draws nothing and
// takes no room, so its edge equals the one before it.
void TNiceMenuBar::DrawItems() {
  classlib::TCanvas& canvas = Canvas();
  const int h = canvas.TextHeight("AyB");
  Edges.assign(MenuNode->ChildCount(), 0);
  int x = 0;
  for (std::size_t i = 0; i < MenuNode->ChildCount(); ++i) {
    const std::string link = MenuNode->Child(i)->GetAttr("link");
    if (!link.empty()) {
      const std::string caption = LangText(link);
      const bool hot = static_cast<int>(i) == HotItem;
      canvas.Brush = {hot ? classlib::TColor{0xCC0000} : Color(), classlib::bsSolid};
      canvas.Font.Color = hot ? classlib::clWhite : classlib::clBlack;
      canvas.Pen.Color = canvas.Brush.Color;
      const int w = canvas.TextWidth(caption);
      canvas.Rectangle({x + 5, 1, x + w + 16, Height() - 1});
      canvas.TextOut(x + 10, (Height() - h) / 2, caption);
      x += w + 10;
    }
    Edges[i] = x + 5;
  }
}

// The edges never decrease, so the first one at or beyond x belongs to the item hit. With edges 45
// and 95, x = 45 is item 0, 46 is item 1 and 96 is none.
int TNiceMenuBar::ItemAt(int x) const {
  for (std::size_t i = 0; i < Edges.size(); ++i)
    if (Edges[i] >= x) return static_cast<int>(i);
  return -1;
}

void TNiceMenuBar::MouseMove(classlib::TShiftState shift, int x, int y) {
  TNiceActiveControl::MouseMove(shift, x, y);
  // Has to follow the inherited call, which on entering runs HoverChanged and resets HotItem to
  // -1.
  HotItem = ItemAt(x);
  Invalidate();
}

void TNiceMenuBar::HoverChanged() {
  HotItem = -1;
  Invalidate();
}

void TNiceMenuBar::MouseDown(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) {
  TNiceActiveControl::MouseDown(button, shift, x, y);
  // Draggable is off for active controls, so the bar starts the drag itself, and only away from
  // its items.
  if (button == classlib::mbLeft && HotItem < 0) BeginDrag();
}

void TNiceMenuBar::MouseUp(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) {
  TNiceActiveControl::MouseUp(button, shift, x, y);
  if (button == classlib::mbLeft && HotItem >= 0) PopupItem(HotItem);
}

void TNiceMenuBar::PopupItem(int index) {
  if (!MenuNode || index < 0 || static_cast<std::size_t>(index) >= MenuNode->ChildCount()) return;
  TStreamPack noPictures;
  popup_->LoadFromNode(*MenuNode->Child(static_cast<std::size_t>(index)), noPictures);
  // The menu opens under the item's left side, which is the edge of the item before it; item 0
  // opens at 0.
  const int left = index > 0 && static_cast<std::size_t>(index) <= Edges.size() ? Edges[static_cast<std::size_t>(index) - 1] : 0;
  const classlib::TPoint at = ClientToScreen({left, Height()});
  ShowSkinMenu(*popup_, {at.X, at.Y});
}

void TNiceMenuBar::OnEntityChange(TEntityHolder& holder) {
  TNiceActiveControl::OnEntityChange(holder);
  // Undoes the disabling that the inherited handler applies when the entity is missing or
  // disabled.
  SetEnabledAndRepaint(true);
  Invalidate();
}

// ---- TNiceLink

void TNiceLink::LoadFromNode(const TXMLNode& node) {
  // Set before the inherited load, so that a Cursor attribute of the node can still replace the
  // hand.
  SetCursor(classlib::crHandPoint);
  TNiceActiveControl::LoadFromNode(node);
  URL = node.GetAttr("URL");
}

void TNiceLink::HoverChanged() {
  underline_ = Hover();
  color_ = Hover() ? classlib::clBlue : classlib::clBlack;
  Invalidate();
}

void TNiceLink::MouseDown(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) {
  TNiceActiveControl::MouseDown(button, shift, x, y);
  color_ = classlib::clRed;
  Invalidate();
  ReleaseCapture();
}

void TNiceLink::MouseUp(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) {
  TNiceActiveControl::MouseUp(button, shift, x, y);
  color_ = classlib::clBlack;
  Invalidate();
  // Only an entity of that name could act on it; the link never opens anything itself.
  if (Resources.Entities) Resources.Entities->Execute("System.Execute(" + URL + ")");
}

void TNiceLink::Paint() {
  TNiceActiveControl::Paint();
  // The entity's text is kept in URL, so later paints and MouseUp use it too, and the entity is
  // not asked again once it has given a text.
  if (URL.empty() && Resources.Entities) URL = Resources.Entities->GetString(EntityLink);
  classlib::TCanvas& canvas = Canvas();
  canvas.Font.Color = color_;
  canvas.Font.Style = underline_ ? classlib::fsUnderline : 0;
  const std::string text = nicelogic::FitEllipsis(classlib::AnsiToUtf8(URL), Width(), MeasureWith(canvas));
  canvas.Brush.Style = classlib::bsClear;
  canvas.TextOut((Width() - canvas.TextWidth(text)) / 2, 0, text);
}
