/*
 * Shows the playlist in a virtual list view: the control keeps a row count and the selection, and
 * asks for the texts as it needs them. Refresh passes on the count, DefaultHandler catches the
 * requests for text, and ListData answers them from the list. The list is fetched through List()
 * when needed and may be null. Selection and SetSelection turn the control's row states into a
 * vector of flags and back, and the search, move and delete methods hand such vectors to or from
 * free functions of the same name.
 */
#include "PLView.h"

#include "CoreServices.h"
#include "ListRules.h"
#include "PlayListBase.h"
#include "SysUtils.h"

#include <commctrl.h>

#include <algorithm>

using namespace classlib;

TPlayListView::TPlayListView(std::function<TPlayListBase*()> list)
    : TSystemControl(WC_LISTVIEWA), list_(std::move(list)) {
  // The common controls are loaded when first used: the list view's class
  // comes with them.
  INITCOMMONCONTROLSEX init{sizeof init, ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&init);
  SetDoubleBuffered(true);
  if (Core && Core->ModelManager) {
    Core->ModelManager->Subscribe("PlayList", MakeHandler<&TPlayListView::PlayListChanged>(this));
    // Remembered so that the destructor does not unsubscribe a view that never subscribed.
    subscribed_ = true;
  }
}

TPlayListView::~TPlayListView() {
  // Core and its ModelManager are tested again, as they may be gone by now. A subscription left
  // behind would call into a destroyed view.
  if (subscribed_ && Core && Core->ModelManager)
    Core->ModelManager->Unsubscribe("PlayList", MakeHandler<&TPlayListView::PlayListChanged>(this));
}

void TPlayListView::CreateParams(TCreateParams& params) const {
  TSystemControl::CreateParams(params);
  // LVS_OWNERDATA makes the list virtual: rows exist through LVM_SETITEMCOUNT alone, and their
  // texts are requested by LVN_GETDISPINFO.
  params.Style |= LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER | WS_TABSTOP;
  params.Style &= ~WS_BORDER;
  params.ExStyle &= ~WS_EX_CLIENTEDGE;
}

// A new window has no columns, extended styles or row count, so all are set whenever a handle is
// created. The columns must exist before Resize, which replaces the provisional width of 50.
void TPlayListView::HandleCreated() {
  TSystemControl::HandleCreated();
  HWND wnd = WindowHandle();
  SendMessageA(wnd, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
               LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_DOUBLEBUFFER);
  const char* names[] = {"No", "Title", "Time"};
  for (int i = 0; i < 3; ++i) {
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    // The structure wants a non-const pointer because it also serves for reading a column back;
    // inserting only reads the text.
    column.pszText = const_cast<char*>(names[i]);
    column.cx = 50;
    SendMessageA(wnd, LVM_INSERTCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
  }
  Resize();
  Refresh();
}

void TPlayListView::Resize() {
  TSystemControl::Resize();
  if (!HandleAllocated()) return;
  HWND wnd = WindowHandle();
  SendMessageA(wnd, LVM_SETCOLUMNWIDTH, 0, 40);
  // The title gets what the two fixed columns and 18 more pixels leave: a width of 400 gives 292.
  // Below 108 it stays at 0, since the control takes the widths -1 and -2 as requests to size the
  // column itself.
  SendMessageA(wnd, LVM_SETCOLUMNWIDTH, 1, std::max(0, Width() - 40 - 50 - 18));
  SendMessageA(wnd, LVM_SETCOLUMNWIDTH, 2, 50);
}

void TPlayListView::Refresh() {
  if (!HandleAllocated()) return;
  const TPlayListBase* list = List();
  const int count = list ? list->Count() : 0;
  HWND wnd = WindowHandle();
  // The count is sent only when it differs, and without scrolling. The repaint below happens
  // regardless, because texts can change while the count does not.
  if (static_cast<int>(SendMessageA(wnd, LVM_GETITEMCOUNT, 0, 0)) != count)
    SendMessageA(wnd, LVM_SETITEMCOUNT, static_cast<WPARAM>(count), LVSICF_NOSCROLL);
  InvalidateRect(wnd, nullptr, FALSE);
}

// One flag for each row the control knows of, so the size follows its count at the last Refresh
// and not the list itself. Without a window the result is empty.
std::vector<bool> TPlayListView::Selection() {
  std::vector<bool> selected;
  if (!HandleAllocated()) return selected;
  HWND wnd = WindowHandle();
  const int count = static_cast<int>(SendMessageA(wnd, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i)
    selected.push_back((SendMessageA(wnd, LVM_GETITEMSTATE, static_cast<WPARAM>(i), LVIS_SELECTED) & LVIS_SELECTED) != 0);
  return selected;
}

void TPlayListView::SetSelection(const std::vector<bool>& selected) {
  if (!HandleAllocated()) return;
  HWND wnd = WindowHandle();
  LVITEMA item{};
  item.stateMask = LVIS_SELECTED;
  item.state = 0;
  // Index -1 addresses all rows, so everything is deselected before the flagged rows are set. A
  // vector shorter than the list leaves the remaining rows unselected, and an empty one clears the
  // selection.
  SendMessageA(wnd, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
  for (std::size_t i = 0; i < selected.size(); ++i)
    if (selected[i]) {
      item.state = LVIS_SELECTED;
      SendMessageA(wnd, LVM_SETITEMSTATE, i, reinterpret_cast<LPARAM>(&item));
    }
  InvalidateRect(wnd, nullptr, FALSE);
}

void TPlayListView::SetSearchText(const std::string& text) {
  SelectNone();
  SearchText = AnsiUpperCase(text);
  SelectMatches();
}

void TPlayListView::SelectMatches() {
  const TPlayListBase* list = List();
  // The leading :: is needed to reach the free function, as the plain name would find this method.
  // Without a list the empty vector just clears the selection.
  SetSelection(list ? ::SelectMatches(*list, SearchText) : std::vector<bool>{});
}

int TPlayListView::TakeFirstSelected() {
  std::vector<bool> s = Selection();
  const int first = ::TakeFirstSelected(s);
  // A negative result means nothing was taken, and the control is left alone.
  if (first >= 0) SetSelection(s);
  return first;
}

// Selection() serves only for its size here, giving one true flag for each row.
void TPlayListView::SelectAll() { SetSelection(std::vector<bool>(Selection().size(), true)); }

void TPlayListView::SelectNone() { SetSelection({}); }

void TPlayListView::InvertSelection() {
  std::vector<bool> s = Selection();
  s.flip();
  SetSelection(s);
}

void TPlayListView::MoveSelectedUp() {
  TPlayListBase* list = List();
  if (!list) return;
  std::vector<bool> s = Selection();
  ::MoveSelectedUp(*list, s);
  // The control keeps its selection by row number, so the flags are written back after the move
  // for the selection to go with the entries. SetSelection also repaints, which shows the new
  // order.
  SetSelection(s);
}

void TPlayListView::MoveSelectedDown() {
  TPlayListBase* list = List();
  if (!list) return;
  std::vector<bool> s = Selection();
  ::MoveSelectedDown(*list, s);
  SetSelection(s);
}

void TPlayListView::DeleteSelected() {
  TPlayListBase* list = List();
  if (!list) return;
  std::vector<bool> s = Selection();
  ::DeleteSelected(*list, s);
  // The control learns the smaller count first. Its selection is then cleared, or entries that
  // moved up into selected rows would look selected.
  Refresh();
  SelectNone();
}

int TPlayListView::TopIndex() {
  return HandleAllocated() ? static_cast<int>(SendMessageA(WindowHandle(), LVM_GETTOPINDEX, 0, 0)) : 0;
}

int TPlayListView::CountPerPage() {
  return HandleAllocated() ? static_cast<int>(SendMessageA(WindowHandle(), LVM_GETCOUNTPERPAGE, 0, 0)) : 0;
}

void TPlayListView::ListData(NMHDR* header) {
  const TPlayListBase* list = List();
  const bool wide = header->code == LVN_GETDISPINFOW;
  // The ANSI and wide structures have the same layout, so one cast serves both. In a wide request
  // pszText really points to wchar_t, and cchTextMax counts wide characters.
  auto* info = reinterpret_cast<NMLVDISPINFOA*>(header);
  LVITEMA& item = info->item;
  // The row is checked against the list because the control may still ask by an older, larger
  // count.
  if (!list || !(item.mask & LVIF_TEXT) || item.iItem < 0 || item.iItem >= list->Count()) return;
  const TPlayEntry& entry = *list->Entries[item.iItem];
  switch (item.iSubItem) {
  case 0: scratch_ = ViewNumberText(item.iItem, item.iItem == list->GetCurrentIndex()); break;
  case 1: scratch_ = entry.Name; break;
  case 2: scratch_ = DurationText(entry.Duration); break;
  default: scratch_.clear(); break;
  }
  if (item.cchTextMax <= 0 || !item.pszText) return;
  const std::size_t size = static_cast<std::size_t>(item.cchTextMax);
  if (!wide) {
    CopyToBuffer(item.pszText, size, scratch_);
    return;
  }
  // The names are ANSI; the control asked in UTF-16.
  if (scratch_.size() >= size) scratch_.resize(size - 1);
  auto* text = reinterpret_cast<wchar_t*>(item.pszText);
  // One place is held back for the terminator: with room for 260 characters, at most 259 are
  // converted.
  const int n = MultiByteToWideChar(CP_ACP, 0, scratch_.data(), static_cast<int>(scratch_.size()), text,
                                    static_cast<int>(size) - 1);
  // Given an explicit length, the conversion writes no terminator, so it is added here. A failed
  // or empty conversion returns 0 and leaves an empty text.
  text[std::max(0, n)] = L'\0';
}

void TPlayListView::DefaultHandler(TMessage& message) {
  if (message.Msg == CN_NOTIFY) {
    auto* header = reinterpret_cast<NMHDR*>(message.LParam);
    if (header->code == LVN_GETDISPINFOA || header->code == LVN_GETDISPINFOW) {
      ListData(header);
      return;
    }
    if (header->code == NM_DBLCLK) {
      // A double click plays the first selected row, whichever row was hit: with rows 2 and 5
      // selected, row 2 plays. With no selection or no list nothing plays, and the message still
      // ends here.
      std::vector<bool> s = Selection();
      const auto it = std::find(s.begin(), s.end(), true);
      if (TPlayListBase* list = List(); list && it != s.end()) list->PlayIndex(static_cast<int>(it - s.begin()), -1);
      return;
    }
  }
  TSystemControl::DefaultHandler(message);
}
