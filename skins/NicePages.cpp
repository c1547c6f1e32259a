/*
 * Publishes a container's child controls as a list of page ids with a current index, and lets tab
 * strips and a list box choose among them. Once the skin is loaded, the container fills its
 * entity, registers it under EntityLink and notifies the holder. Selectors pick the entity up in
 * OnEntityChange; a user's choice is written to its Index before NotifyOwner is called. The
 * container's handler reads that Index back and switches the visible page, so Index is the state
 * both sides share.
 */
#include "NicePages.h"

#include "NiceUtil.h"
#include "SkinGdi.h"
#include "SysUtils.h"

// ---- TNicePages

TNicePages::~TNicePages() {
  // Replaces the registration with null before entity_ is freed, so the link does not keep
  // pointing at a destroyed entity.
  if (entity_ && Resources.Entities) Resources.Entities->RegisterEntity(EntityLink, nullptr);
  entity_.reset();
}

void TNicePages::LoadFromNode(const TXMLNode& node) {
  TNiceControl::LoadFromNode(node);
  // Stored for SkinLoaded, which applies it once the child pages can be shown.
  InitialPage = static_cast<int>(StrToIntDefault(node.GetAttr("Page"), 0));
}

void TNicePages::SkinLoaded() {
  TNiceControl::SkinLoaded();
  // A second call would append the page ids again. Without an entity manager the children keep
  // their own bounds and visibility.
  if (entity_ || !Resources.Entities) return;
  entity_ = std::make_unique<TStringListEntity>(MakeEntityHandler<&TNicePages::PageChanged>(this));
  for (std::size_t i = 0; i < ComponentCount(); ++i) {
    auto* page = dynamic_cast<TNiceControl*>(&Components(i));
    if (!page) continue;
    entity_->List.push_back(page->Id);
    page->SetAlign(classlib::alClient);
    page->SetBounds(0, 0, ClientWidth(), ClientHeight());
  }
  ShowPage(InitialPage);
  // Index is set before registration and NotifyAll, so listeners told of the new entity read the
  // page that is already showing.
  entity_->Index = InitialPage;
  TEntityHolder& holder = Resources.Entities->RegisterEntity(EntityLink, entity_.get());
  holder.NotifyAll();
}

void TNicePages::ShowPage(int index) {
  // With three children, index 1 shows the second and hides the others; index 3 or -1 hides all
  // three.
  for (std::size_t a = 0; a < ComponentCount(); ++a)
    if (auto* page = dynamic_cast<TNiceControl*>(&Components(a))) page->SetVisible(static_cast<int>(a) == index);
}

void TNicePages::PageChanged(TEntityHolder&) {
  if (entity_) ShowPage(entity_->Index);
}

// ---- TNiceTabs

void TNiceTabs::LoadFromNode(const TXMLNode& node) {
  TNiceActiveControl::LoadFromNode(node);
  // May be null for an unknown image; Paint tests it before Layout and DrawTabs dereference it.
  pack_ = Resources.GetImagePack(node.GetAttr("Tabs"));
  LeftMargin = static_cast<int>(StrToPair(node.GetAttr("Margins"), 0, 0).X);
  const std::string align = node.GetAttr("TabsAlign");
  Alignment = classlib::SameText(align, "Center") ? 1 : classlib::SameText(align, "Right") ? 2 : 0;
  OverStep = static_cast<int>(StrToIntDefault(node.GetAttr("OverStep"), 0));
  TextMove = StrToPair(node.GetAttr("TextMove"), 0, -1);
  SetHint("");
  SubscribeLanguage();
}

void TNiceTabs::OnEntityChange(TEntityHolder& holder) {
  TNiceActiveControl::OnEntityChange(holder);
  // The cast gives null when the holder carries no string list. CurrentTab then keeps its value,
  // and painting and selecting stop at their Entity checks.
  Entity = dynamic_cast<TStringListEntity*>(holder.Entity);
  if (Entity) CurrentTab = Entity->Index;
  SetEnabledAndRepaint(true);
  Invalidate();
}

// Needs a non-null Entity and an index inside its list. The list holds keys; the shown text comes
// from LangText.
std::string TNiceTabs::ItemText(int index) { return LangText(Entity->List[static_cast<std::size_t>(index)]); }

void TNiceTabs::Layout() {
  std::vector<int> widths;
  // Measures the translated text, so tab widths follow the language in use.
  for (std::size_t i = 0; i < Entity->List.size(); ++i) widths.push_back(Canvas().TextWidth(ItemText(static_cast<int>(i))));
  Tabs = nicelogic::LayoutTabs(widths, pack_->FrameWidth(), LeftMargin, OverStep, Alignment == 1, Width());
}

void TNiceTabs::Paint() {
  TNiceActiveControl::Paint();
  if (!NormalPack() || !Entity || Entity->List.empty()) return;
  // Extents are rebuilt on each paint that gets this far, and HitTest and SelectTab work on the
  // ones left by the last such paint.
  Layout();
  DrawTabs();
  DrawCurrent();
}

void TNiceTabs::DrawTabs() {
  TImagePack& pack = *NormalPack();
  const classlib::TRect client = ClientRect();
  // Runs from last to first, so where extents overlap a tab covers its right neighbour.
  // DrawCurrent comes later and covers both.
  for (int i = static_cast<int>(Tabs.size()) - 1; i >= 0; --i) {
    const auto& t = Tabs[static_cast<std::size_t>(i)];
    // Frame 1 is the hover picture if the pack has one; a single-frame pack shows frame 0
    // throughout.
    DrawImage(pack.Frame(pack.Count() > 1 && i == HotTab ? 1 : 0), {t.Left, client.Top, t.Right, client.Bottom});
    DrawCaption(pack, i, false);
  }
}

void TNiceTabs::DrawCurrent() {
  // An index outside the list has no current tab.
  if (!CurrentPack() || CurrentTab < 0 || CurrentTab >= static_cast<int>(Tabs.size())) return;
  const auto& t = Tabs[static_cast<std::size_t>(CurrentTab)];
  const classlib::TRect client = ClientRect();
  DrawImage(CurrentPack()->Frame(CurrentFrame()), {t.Left, client.Top, t.Right, client.Bottom});
  DrawCaption(*CurrentPack(), CurrentTab, true);
}

void TNiceTabs::DrawCaption(TImagePack& pack, int index, bool selected) {
  try {
    // Frame 0 supplies the text origin even when another frame was drawn. A pack whose area lacks
    // the Split resize fails the cast and gets no caption.
    auto* split = dynamic_cast<TCenterSplitImage*>(&pack.Frame(0));
    if (!split) return;
    int x = Tabs[static_cast<std::size_t>(index)].Left + split->Center().X;
    int y = ClientRect().Top + split->Center().Y;
    // With Left 40, centre (5, 4) and top 0 the text starts at (45, 4); the default TextMove lifts
    // the selected one to (45, 3).
    if (selected && MovesSelectedText()) x += static_cast<int>(TextMove.X), y += static_cast<int>(TextMove.Y);
    Canvas().Brush.Style = classlib::bsClear;
    Canvas().TextOut(x, y, ItemText(index));
  } catch (const std::exception&) {
  }
}

void TNiceTabs::HitTest(int x) {
  HotTab = nicelogic::HitTestTabs(Tabs, x);
  Invalidate();
}

void TNiceTabs::MouseMove(classlib::TShiftState shift, int x, int y) {
  TNiceActiveControl::MouseMove(shift, x, y);
  HitTest(x);
}

void TNiceTabs::MouseLeft() {
  HotTab = -1;
  Invalidate();
}

void TNiceTabs::MouseDown(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) {
  TNiceActiveControl::MouseDown(button, shift, x, y);
  if (button != classlib::mbLeft) return;
  // Pressing the current tab or the space outside the tabs drags; another tab is selected instead.
  if (HotTab < 0 || HotTab == CurrentTab) BeginDrag();
  else SelectTab(HotTab);
}

void TNiceTabs::SelectTab(int index) {
  // Choosing the current tab again returns here, so the owner is not notified twice.
  if (index < 0 || index >= static_cast<int>(Tabs.size()) || index == CurrentTab || !Entity) return;
  CurrentTab = index;
  // Must precede NotifyOwner, because the page container takes the new page from Index.
  Entity->Index = index;
  if (Entity->Holder) Entity->Holder->NotifyOwner();
  Invalidate();
}

// ---- TNiceTabs2

void TNiceTabs2::LoadFromNode(const TXMLNode& node) {
  // Skips TNiceTabs::LoadFromNode, so margin, alignment and text shift keep their defaults and no
  // language subscription is made.
  TNiceActiveControl::LoadFromNode(node);
  tabN_ = Resources.GetImagePack(node.GetAttr("TabN"));
  tabS_ = Resources.GetImagePack(node.GetAttr("TabS"));
  OverStep = static_cast<int>(StrToIntDefault(node.GetAttr("OverStep"), 0));
  SetHint("");
}

std::string TNiceTabs2::ItemText(int index) { return Entity->List[static_cast<std::size_t>(index)]; }

void TNiceTabs2::Layout() {
  std::vector<int> widths;
  for (std::size_t i = 0; i < Entity->List.size(); ++i) widths.push_back(Canvas().TextWidth(ItemText(static_cast<int>(i))));
  Tabs = nicelogic::LayoutTabs(widths, tabN_->FrameWidth(), 0, OverStep, false, Width());
}

// ---- TNiceListBox

TNiceListBox::~TNiceListBox() {
  // Detaches the box while it still exists; the member itself is destroyed after this body.
  if (box_) box_->SetParent(nullptr);
}

void TNiceListBox::LoadFromNode(const TXMLNode& node) {
  TNiceControl::LoadFromNode(node);
  SetHint("");
}

void TNiceListBox::SkinLoaded() {
  TNiceControl::SkinLoaded();
  if (box_) return;
  box_ = std::make_unique<TFlatListBox>();
  box_->SetParent(this);
  box_->SetAlign(classlib::alClient);
  box_->SetBounds(0, 0, ClientWidth(), ClientHeight());
  box_->SetParentColor(true);
  classlib::TFont font = Font();
  font.Color = classlib::clAqua;
  box_->SetFont(font);
  box_->SetShowHint(false);
  box_->OnClick = [this](classlib::TObject*) { ListClick(); };
  // An entity that arrived before the box existed was passed over by Fill, so the list is caught
  // up here.
  Fill();
}

void TNiceListBox::Fill() {
  if (!box_ || !Holder) return;
  // Cleared before the cast, so a holder without a string list leaves an empty box rather than old
  // entries.
  box_->Clear();
  auto* entity = dynamic_cast<TStringListEntity*>(Holder->Entity);
  if (!entity) return;
  box_->SetItems(entity->List);
  // Follows SetItems because the index refers to the new entries.
  box_->SetItemIndex(entity->Index);
}

void TNiceListBox::OnEntityChange(TEntityHolder& holder) {
  TNiceControl::OnEntityChange(holder);
  Fill();
}

void TNiceListBox::ListClick() {
  auto* entity = Holder ? dynamic_cast<TStringListEntity*>(Holder->Entity) : nullptr;
  if (!entity || !box_) return;
  // A click that leaves no selection changes nothing.
  const int selected = box_->ItemIndex();
  if (selected < 0) return;
  entity->Index = selected;
  Holder->NotifyOwner();
}
