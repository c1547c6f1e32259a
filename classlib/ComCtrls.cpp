/*
 * Wraps the system's track bar, up-down, image list, tree view and tab control. The window
 * controls keep their state in fields, so they can be set up before a window exists; setters
 * change the field and also message the window if there is one. When a window is created,
 * CreateParams turns the properties into styles and HandleCreated sends the stored state, base
 * class first. User actions come back through DefaultHandler, which updates the field before it
 * runs the event.
 */
#include "ComCtrls.h"

#include "Utf8.h"

#include <commctrl.h>

#include <algorithm>
#include <stdexcept>

namespace classlib {

namespace {
// Registers the window classes of a control family; the constructors call it so that the class
// exists before a window is created.
void InitCommonControl(DWORD classes) {
  INITCOMMONCONTROLSEX init{sizeof init, classes};
  InitCommonControlsEx(&init);
}
} // namespace

// ---- TTrackBar

TTrackBar::TTrackBar() : TSystemControl(TRACKBAR_CLASSA) { InitCommonControl(ICC_BAR_CLASSES); }

void TTrackBar::SetRange(int min, int max) {
  min_ = min;
  // Raises max to min when it is lower, since std::clamp needs ordered bounds. Position 80 in a
  // new range of 0 to 50 becomes 50.
  max_ = std::max(min, max);
  position_ = std::clamp(position_, min_, max_);
  if (HWND wnd = WindowHandle()) {
    // The first message does not redraw, the second does, so the control is painted once for both
    // limits.
    SendMessageA(wnd, TBM_SETRANGEMIN, FALSE, min_);
    SendMessageA(wnd, TBM_SETRANGEMAX, TRUE, max_);
  }
}

// Asks the window, which may have moved already; position_ is the last value recorded, and
// DefaultHandler compares the two.
int TTrackBar::Position() const {
  if (HWND wnd = WindowHandle()) return static_cast<int>(SendMessageA(wnd, TBM_GETPOS, 0, 0));
  return position_;
}

void TTrackBar::SetPosition(int position) {
  position_ = std::clamp(position, min_, max_);
  if (HWND wnd = WindowHandle()) SendMessageA(wnd, TBM_SETPOS, TRUE, position_);
}

void TTrackBar::SetOrientation(TTrackBarOrientation orientation) {
  if (orientation == orientation_) return;
  orientation_ = orientation;
  if (HandleAllocated()) {
    UpdateWindowStyle();
    Invalidate();
  }
}

void TTrackBar::CreateParams(TCreateParams& params) const {
  TSystemControl::CreateParams(params);
  params.Style |= orientation_ == trVertical ? TBS_VERT : TBS_HORZ;
}

void TTrackBar::HandleCreated() {
  TSystemControl::HandleCreated();
  // The range goes first because the control limits a position to the range it has at that moment.
  SetRange(min_, max_);
  SetPosition(position_);
}

void TTrackBar::DefaultHandler(TMessage& message) {
  if (message.Msg != CN_HSCROLL && message.Msg != CN_VSCROLL) {
    TSystemControl::DefaultHandler(message);
    return;
  }
  const int position = Position();
  // Scroll messages also arrive without a move, for example at the end of a drag, and must not run
  // OnChange.
  if (position == position_) return;
  position_ = position;
  if (OnChange) OnChange(this);
}

// ---- TUpDown

TUpDown::TUpDown() : TSystemControl(UPDOWN_CLASSA) { InitCommonControl(ICC_UPDOWN_CLASS); }

void TUpDown::SetRange(std::int16_t min, std::int16_t max) {
  min_ = min;
  max_ = std::max(min, max);
  position_ = std::clamp(position_, min_, max_);
  if (HWND wnd = WindowHandle()) SendMessageA(wnd, UDM_SETRANGE32, min_, max_);
}

std::int16_t TUpDown::Position() const {
  if (HWND wnd = WindowHandle()) return static_cast<std::int16_t>(SendMessageA(wnd, UDM_GETPOS32, 0, 0));
  return position_;
}

void TUpDown::SetPosition(std::int16_t position) {
  position_ = std::clamp(position, min_, max_);
  if (HWND wnd = WindowHandle()) SendMessageA(wnd, UDM_SETPOS32, 0, position_);
}

void TUpDown::CreateParams(TCreateParams& params) const {
  TSystemControl::CreateParams(params);
  params.Style |= UDS_ARROWKEYS;
}

void TUpDown::HandleCreated() {
  TSystemControl::HandleCreated();
  SetRange(min_, max_);
  SetPosition(position_);
}

void TUpDown::DefaultHandler(TMessage& message) {
  // Only SB_THUMBPOSITION carries a new position; the end of scrolling goes to the base class.
  if ((message.Msg != CN_HSCROLL && message.Msg != CN_VSCROLL) || LOWORD(message.WParam) != SB_THUMBPOSITION) {
    TSystemControl::DefaultHandler(message);
    return;
  }
  const std::int16_t position = Position();
  if (position == position_) return;
  // Needs the old position_, so it comes before the assignment: 5 to 6 gives btNext, 6 to 5
  // btPrev.
  const TUDBtnType button = position > position_ ? btNext : btPrev;
  position_ = position;
  if (OnClick) OnClick(this, button);
}

} // namespace classlib

namespace classlib {

// ---- TImageList

TImageList::TImageList(int width, int height)
    : width_(width), height_(height), list_(ImageList_Create(width, height, ILC_COLOR32 | ILC_MASK, 4, 4)) {}

int TImageList::Count() const { return ImageList_GetImageCount(list_.get()); }

// Returns the index of the first image added, or -1 on failure. The width of the picture decides
// how many images it adds.
int TImageList::AddMasked(const TBitmap& bitmap, TColor maskColor) {
  // The list copies the picture; a bitmap selected into a context cannot be added.
  TBitmapHandle copy(static_cast<HBITMAP>(CopyImage(bitmap.Handle(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
  return ImageList_AddMasked(list_.get(), copy.get(), ColorToRGB(maskColor));
}

void TImageList::Draw(TCanvas& canvas, int x, int y, int index) const {
  ImageList_Draw(list_.get(), index, canvas.Handle(), x, y, ILD_TRANSPARENT);
}

// ---- TTreeView

TTreeView::TTreeView() : TSystemControl(WC_TREEVIEWA) {
  InitCommonControl(ICC_TREEVIEW_CLASSES);
  SetColor(clWindow);
}

// The result is the node's place in nodes_. A parent is the index of an earlier node, and a
// negative one puts the node at the root.
int TTreeView::AddNode(const std::string& text, int imageIndex, int parent) {
  nodes_.push_back({text, imageIndex, parent, nullptr});
  if (WindowHandle()) InsertItem(nodes_.back());
  return Count() - 1;
}

void TTreeView::InsertItem(TNode& node) {
  const std::wstring text = Utf8ToWide(node.Text);
  TVINSERTSTRUCTW insert{};
  // The parent's Item must be set by now, which holds when nodes are inserted in index order.
  insert.hParent = node.Parent >= 0 ? nodes_[static_cast<std::size_t>(node.Parent)].Item : TVI_ROOT;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  // The control copies the text during the call, so the local string may end afterwards.
  insert.item.pszText = const_cast<wchar_t*>(text.c_str());
  insert.item.iImage = insert.item.iSelectedImage = node.Image;
  node.Item = reinterpret_cast<HTREEITEM>(SendMessageW(WindowHandle(), TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

void TTreeView::SetNodeText(int index, const std::string& text) {
  TNode& node = nodes_.at(static_cast<std::size_t>(index));
  node.Text = text;
  if (!WindowHandle() || !node.Item) return;
  const std::wstring wide = Utf8ToWide(node.Text);
  TVITEMW item{};
  item.mask = TVIF_TEXT;
  item.hItem = node.Item;
  item.pszText = const_cast<wchar_t*>(wide.c_str());
  SendMessageW(WindowHandle(), TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

void TTreeView::SetSelected(int index) {
  if (index < 0 || index >= Count()) throw std::out_of_range("Tree node index out of bounds");
  if (HWND wnd = WindowHandle()) {
    // The selection notification sets selected_ and runs OnChange.
    SendMessageA(wnd, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(nodes_[static_cast<std::size_t>(index)].Item));
    // Stops here because the notification has already run OnChange, or the node was selected
    // before and nothing changed.
    if (selected_ == index) return;
  }
  selected_ = index;
  if (OnChange) OnChange(this);
}

void TTreeView::SetImages(TImageList* images) {
  // Keeps only a pointer, which HandleCreated sends again, so the list must outlive its use here;
  // null removes it from the window.
  images_ = images;
  if (HWND wnd = WindowHandle())
    SendMessageA(wnd, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images ? images->Handle() : nullptr));
}

void TTreeView::CreateParams(TCreateParams& params) const {
  TSystemControl::CreateParams(params);
  params.ExStyle |= WS_EX_CLIENTEDGE;
  // ReadOnly, ToolTips and HideSelection are tested negated because their styles switch on the
  // opposite.
  if (!ReadOnly) params.Style |= TVS_EDITLABELS;
  if (RowSelect) params.Style |= TVS_FULLROWSELECT;
  if (HotTrack) params.Style |= TVS_TRACKSELECT;
  if (ShowButtons) params.Style |= TVS_HASBUTTONS;
  if (ShowLines) params.Style |= TVS_HASLINES;
  if (ShowRoot) params.Style |= TVS_LINESATROOT;
  if (!ToolTips) params.Style |= TVS_NOTOOLTIPS;
  if (!HideSelection) params.Style |= TVS_SHOWSELALWAYS;
}

void TTreeView::HandleCreated() {
  TSystemControl::HandleCreated();
  HWND wnd = WindowHandle();
  SetImages(images_);
  SendMessageA(wnd, TVM_SETINDENT, static_cast<WPARAM>(Indent), 0);
  // Saved first because a selection notification during the inserts would overwrite selected_.
  const int selected = selected_;
  for (TNode& node : nodes_) InsertItem(node);
  if (selected >= 0) SendMessageA(wnd, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(nodes_[static_cast<std::size_t>(selected)].Item));
}

void TTreeView::DefaultHandler(TMessage& message) {
  if (message.Msg == CN_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(message.LParam);
    if (header->code == TVN_SELCHANGEDA || header->code == TVN_SELCHANGEDW) {
      // The ANSI and wide structures agree in layout up to this handle, so one cast serves both
      // codes.
      const HTREEITEM item = reinterpret_cast<const NMTREEVIEWA*>(header)->itemNew.hItem;
      int index = -1;
      for (std::size_t i = 0; i < nodes_.size(); ++i)
        if (nodes_[i].Item == item) index = static_cast<int>(i);
      // Keeps OnChange quiet when the selection is only restored, as in HandleCreated.
      if (index != selected_) {
        selected_ = index;
        if (OnChange) OnChange(this);
      }
      return;
    }
  }
  TSystemControl::DefaultHandler(message);
}

// ---- TPageControl

TTabSheet::TTabSheet() { SetParentColor(true); }

TPageControl::TPageControl() : TSystemControl(WC_TABCONTROLA) { InitCommonControl(ICC_TAB_CLASSES); }

void TPageControl::AddSheet(TTabSheet& sheet) {
  sheets_.push_back(&sheet);
  sheet.SetVisible(false);
  sheet.SetParent(this);
  if (WindowHandle()) UpdateTabs();
  if (active_ < 0) SetActivePageIndex(0);
}

void TPageControl::SetActivePageIndex(int index) {
  if (index < 0 || index >= PageCount()) return;
  active_ = index;
  // TCM_SETCURSEL sends no TCN_SELCHANGE, so the sheets are switched here and OnChange does not
  // run.
  if (HWND wnd = WindowHandle()) SendMessageA(wnd, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
  PlaceSheets();
}

void TPageControl::UpdateTabs() {
  HWND wnd = WindowHandle();
  if (!wnd) return;
  SendMessageA(wnd, TCM_DELETEALLITEMS, 0, 0);
  for (std::size_t i = 0; i < sheets_.size(); ++i) {
    const std::wstring caption = Utf8ToWide(sheets_[i]->Caption());
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<wchar_t*>(caption.c_str());
    SendMessageW(wnd, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
  }
  // Deleting the tabs has dropped the selection, so it is set again.
  if (active_ >= 0) SendMessageA(wnd, TCM_SETCURSEL, static_cast<WPARAM>(active_), 0);
  PlaceSheets();
}

void TPageControl::PlaceSheets() {
  RECT rc{0, 0, Width(), Height()};
  if (HWND wnd = WindowHandle()) {
    GetClientRect(wnd, &rc);
    // Shrinks the client area to what the tabs leave free; before a window exists the full size is
    // used.
    SendMessageA(wnd, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&rc));
  }
  for (std::size_t i = 0; i < sheets_.size(); ++i) {
    sheets_[i]->SetBounds(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    sheets_[i]->SetVisible(static_cast<int>(i) == active_);
  }
}

void TPageControl::CreateParams(TCreateParams& params) const {
  TSystemControl::CreateParams(params);
  params.Style |= WS_CLIPCHILDREN;
  if (style_ == tsButtons) params.Style |= TCS_BUTTONS;
  if (style_ == tsFlatButtons) params.Style |= TCS_BUTTONS | TCS_FLATBUTTONS;
}

void TPageControl::HandleCreated() {
  TSystemControl::HandleCreated();
  UpdateTabs();
}

void TPageControl::Resize() {
  PlaceSheets();
  TSystemControl::Resize();
}

void TPageControl::DefaultHandler(TMessage& message) {
  if (message.Msg == CN_NOTIFY && reinterpret_cast<const NMHDR*>(message.LParam)->code == TCN_SELCHANGE) {
    // The control has already changed tabs when this arrives, so the index is read back from it.
    active_ = static_cast<int>(SendMessageA(WindowHandle(), TCM_GETCURSEL, 0, 0));
    PlaceSheets();
    if (OnChange) OnChange(this);
    return;
  }
  TSystemControl::DefaultHandler(message);
}

} // namespace classlib
