/*
 * Wraps the system's control classes as objects, and draws labels and group boxes itself. The
 * window controls keep their state in fields, so it can be set before a window exists;
 * HandleCreated pushes it into the new window. Once there is a window, getters such as ItemIndex
 * ask it instead. Notifications come back as CN_ messages to DefaultHandler, which handles the
 * ones it knows and passes the rest down to the class's own procedure. List and combo items must
 * keep the same order in items_ and in the window, since one index serves both.
 */
#include "StdCtrls.h"

#include "SysUtils.h"
#include "Utf8.h"

#include <windowsx.h>

#include <algorithm>

namespace classlib {

// ---- TSystemControl

void TSystemControl::CreateParams(TCreateParams& params) const {
  TWinControl::CreateParams(params);
  // A class name here makes CreateObjectWindow subclass a window of that system class instead of
  // registering a class of the library.
  params.SystemClassName = systemClass_;
  params.Style = (params.Style & ~WS_CLIPCHILDREN) | WS_TABSTOP;
}

void TSystemControl::HandleCreated() { FontChanged(); }

void TSystemControl::FontChanged() {
  HWND wnd = WindowHandle();
  // Without a window there is nothing to tell; HandleCreated calls this again once there is one.
  if (!wnd) return;
  // WM_SETFONT does not hand over ownership, so font_ has to keep the font alive for as long as
  // the window draws with it.
  font_ = CreateFontHandle(Font());
  SendMessageW(wnd, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), TRUE);
}

void TSystemControl::DefaultHandler(TMessage& message) {
  // A system window that parents controls passes their notifications on.
  if (IsChildNotification(message.Msg)) {
    TWinControl::DefaultHandler(message);
    return;
  }
  switch (message.Msg) {
  // The library keeps track of the bounds and sees the keys first.
  case WM_WINDOWPOSCHANGING:
  case WM_WINDOWPOSCHANGED:
  case WM_KEYDOWN:
  case WM_SYSKEYDOWN:
    TWinControl::DefaultHandler(message);
    return;
  case CN_CTLCOLORSTATIC:
  case CN_CTLCOLOREDIT:
  case CN_CTLCOLORLISTBOX:
  case CN_CTLCOLORBTN: {
    const TColor color = Color();
    // The system paints with the returned brush after this call, so the control owns it. It is
    // made anew only when the colour changed, not on each repaint.
    if (!brush_ || brushColor_ != color) {
      brush_.reset(CreateSolidBrush(ColorToRGB(color)));
      brushColor_ = color;
    }
    HDC dc = reinterpret_cast<HDC>(message.WParam);
    SetTextColor(dc, ColorToRGB(Font().Color));
    SetBkColor(dc, ColorToRGB(color));
    message.Result = reinterpret_cast<LRESULT>(brush_.get());
    return;
  }
  default:
    DefaultWindowProc(message);
  }
}

namespace {
// The notification code is in the high word of WParam. BN_CLICKED is 0, so the message has to be
// tested as well, or many others would pass for a click.
bool IsClicked(const TMessage& message) { return message.Msg == CN_COMMAND && HIWORD(message.WParam) == BN_CLICKED; }
} // namespace

// ---- TButton

TButton::TButton() : TSystemControl("BUTTON") {}

// Derived classes add their style bits to what the base class set, so the base call comes first
// here and in the other CreateParams methods.
void TButton::CreateParams(TCreateParams& params) const {
  TSystemControl::CreateParams(params);
  params.Style |= BS_PUSHBUTTON;
}

void TButton::DefaultHandler(TMessage& message) {
  if (IsClicked(message)) {
    // The click ends here and does not reach the default processing.
    Click();
    return;
  }
  TSystemControl::DefaultHandler(message);
  // A press of either button, once the button has taken it.
  if (message.Msg == WM_LBUTTONDOWN || message.Msg == WM_RBUTTONDOWN)
    MouseDown(message.Msg == WM_LBUTTONDOWN ? mbLeft : mbRight, MouseShiftState(message.WParam),
              GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
}

// ---- TCheckBox

TCheckBox::TCheckBox() : TSystemControl("BUTTON") {}

bool TCheckBox::Checked() const {
  // An automatic check box switches its own mark, so the window knows the current state; checked_
  // stands in while there is no window.
  if (HWND wnd = WindowHandle()) return SendMessageW(wnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
  return checked_;
}

void TCheckBox::SetChecked(bool checked) {
  checked_ = checked;
  if (HWND wnd = WindowHandle()) SendMessageW(wnd, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TCheckBox::CreateParams(TCreateParams& params) const {
  TSystemControl::CreateParams(params);
  params.Style |= BS_AUTOCHECKBOX;
}

void TCheckBox::HandleCreated() {
  TSystemControl::HandleCreated();
  // A new window starts unchecked, so the stored state is sent to it.
  SetChecked(checked_);
}

void TCheckBox::DefaultHandler(TMessage& message) {
  if (IsClicked(message)) {
    // The window has already switched its mark when the click arrives. It is copied before Click,
    // so the field agrees with the window when the handler runs.
    checked_ = Checked();
    Click();
  } else {
    TSystemControl::DefaultHandler(message);
  }
}

// ---- TRadioButton

TRadioButton::TRadioButton() : TSystemControl("BUTTON") {}

// The style is BS_RADIOBUTTON, not the automatic one, so the window never changes its mark by
// itself and checked_ is the state that counts.
bool TRadioButton::Checked() const { return checked_; }

// Checking a button clears the other checked radio buttons of the same parent, so one parent holds
// one group. Unchecking touches no other button and can leave the group with none checked. No
// click is raised for any of them.
void TRadioButton::SetChecked(bool checked) {
  checked_ = checked;
  Apply();
  if (!checked || !Parent()) return;
  for (std::size_t i = 0; i < Parent()->ControlCount(); ++i)
    if (auto* other = dynamic_cast<TRadioButton*>(&Parent()->Controls(i)); other && other != this && other->checked_) {
      other->checked_ = false;
      other->Apply();
    }
}

void TRadioButton::Apply() {
  if (HWND wnd = WindowHandle()) SendMessageW(wnd, BM_SETCHECK, checked_ ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TRadioButton::CreateParams(TCreateParams& params) const {
  TSystemControl::CreateParams(params);
  params.Style |= BS_RADIOBUTTON;
}

void TRadioButton::HandleCreated() {
  TSystemControl::HandleCreated();
  Apply();
}

void TRadioButton::DefaultHandler(TMessage& message) {
  if (IsClicked(message)) {
    // The system leaves the mark of this style to the program, so the click sets it here, before
    // Click lets the handler look at it.
    SetChecked(true);
    Click();
  } else {
    TSystemControl::DefaultHandler(message);
  }
}

namespace {
std::wstring WindowText(HWND wnd) {
  // One more unit than the text makes room for the terminating null: "abc" has length 3 and needs
  // a buffer of 4.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(wnd)) + 1, L'\0');
  // Cut to the number of units really copied, which drops the null; the length asked for before
  // may be larger than the text.
  text.resize(static_cast<std::size_t>(GetWindowTextW(wnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

// A string message's parameter: the text in UTF-16 while the call runs.
LRESULT SendText(HWND wnd, UINT msg, WPARAM wParam, const std::string& text) {
  const std::wstring wide = Utf8ToWide(text);
  return SendMessageW(wnd, msg, wParam, reinterpret_cast<LPARAM>(wide.c_str()));
}
} // namespace

// ---- TCustomEdit

TCustomEdit::TCustomEdit() : TSystemControl("EDIT") { SetColor(clWindow); }

// Until the window exists the text is the caption; after that the window is asked, since the user
// may have typed.
std::string TCustomEdit::Text() const {
  HWND wnd = WindowHandle();
  if (!wnd) return Caption();
  return WideToUtf8(WindowText(wnd));
}

void TCustomEdit::SetReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  if (HWND wnd = WindowHandle()) SendMessageW(wnd, EM_SETREADONLY, readOnly, 0);
}

// Negative lengths become 0, which stands for no limit of the program's own; HandleCreated then
// leaves the new window at its default.
void TCustomEdit::SetMaxLength(int length) {
  maxLength_ = std::max(0, length);
  if (HWND wnd = WindowHandle()) SendMessageW(wnd, EM_LIMITTEXT, static_cast<WPARAM>(maxLength_), 0);
}

int TCustomEdit::SelStart() const {
  DWORD start = 0;
  if (HWND wnd = WindowHandle()) SendMessageW(wnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
  else return selStart_;
  return static_cast<int>(start);
}

int TCustomEdit::SelLength() const {
  DWORD start = 0, end = 0;
  if (HWND wnd = WindowHandle())
    SendMessageW(wnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  else return selLength_;
  // The window reports both ends of the selection, the end being exclusive: 3 and 7 give a length
  // of 4.
  return static_cast<int>(end - start);
}

// Moving the start drops the selection: both ends go to the same place, which puts the caret
// there. To select a range, set the start first and the length after it.
void TCustomEdit::SetSelStart(int start) {
  selStart_ = std::max(0, start);
  selLength_ = 0;
  if (HWND wnd = WindowHandle()) SendMessageW(wnd, EM_SETSEL, static_cast<WPARAM>(selStart_), selStart_);
}

void TCustomEdit::SetSelLength(int length) {
  // The start comes from the window when there is one, because the user may have moved the caret
  // since selStart_ was stored.
  const int start = SelStart();
  selStart_ = start;
  selLength_ = std::max(0, length);
  if (HWND wnd = WindowHandle()) SendMessageW(wnd, EM_SETSEL, static_cast<WPARAM>(start), start + selLength_);
}

// The selection counts characters as the window does: UTF-16 units.
std::string TCustomEdit::SelText() const {
  const std::wstring text = Utf8ToWide(Text());
  // A start past the end is pulled back to it, since substr would throw; a length that runs past
  // the end is cut by substr itself.
  const auto start = std::min(static_cast<std::size_t>(SelStart()), text.size());
  return WideToUtf8(std::wstring_view(text).substr(start, static_cast<std::size_t>(SelLength())));
}

void TCustomEdit::SetSelText(const std::string& text) {
  if (HWND wnd = WindowHandle()) {
    // TRUE lets the user undo the replacement.
    SendText(wnd, EM_REPLACESEL, TRUE, text);
    return;
  }
  // Without a window the same edit is made on the caption, in UTF-16 so that the positions mean
  // the same. With "abcdef", start 2 and length 3, inserting "X" gives "abXf" and leaves the caret
  // at 3, behind the inserted text.
  std::wstring all = Utf8ToWide(Caption());
  const std::wstring inserted = Utf8ToWide(text);
  const auto start = std::min(static_cast<std::size_t>(selStart_), all.size());
  // The count is limited to what follows start, so a selection longer than the text replaces up to
  // its end.
  all.replace(start, std::min(static_cast<std::size_t>(selLength_), all.size() - start), inserted);
  SetCaption(WideToUtf8(all));
  selStart_ = static_cast<int>(start + inserted.size());
  selLength_ = 0;
}

void TCustomEdit::SelectAll() {
  selStart_ = 0;
  selLength_ = static_cast<int>(Utf8ToWide(Text()).size());
  // From 0 to -1 is the edit control's way to select everything.
  if (HWND wnd = WindowHandle()) SendMessageW(wnd, EM_SETSEL, 0, -1);
}

void TCustomEdit::CreateParams(TCreateParams& params) const {
  TSystemControl::CreateParams(params);
  params.ExStyle |= WS_EX_CLIENTEDGE;
  if (readOnly_) params.Style |= ES_READONLY;
}

void TCustomEdit::HandleCreated() {
  TSystemControl::HandleCreated();
  if (maxLength_) SetMaxLength(maxLength_);
  // Brings back a selection that was set before the window existed, in the units the window counts
  // in.
  if (HWND wnd = WindowHandle()) SendMessageW(wnd, EM_SETSEL, static_cast<WPARAM>(selStart_), selStart_ + selLength_);
}

void TCustomEdit::DefaultHandler(TMessage& message) {
  if (message.Msg == CN_COMMAND && HIWORD(message.WParam) == EN_CHANGE) {
    // Typing arrives here as EN_CHANGE, reflected back by the parent.
    if (OnChange) OnChange(this);
    return;
  }
  TSystemControl::DefaultHandler(message);
}

void TEdit::CreateParams(TCreateParams& params) const {
  TCustomEdit::CreateParams(params);
  params.Style |= ES_AUTOHSCROLL;
}

// ---- TMemo

std::vector<std::string> TMemo::Lines() const {
  std::vector<std::string> lines;
  const std::string text = Text();
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    // Steps over the two characters of the break. After the last line this lies past the end,
    // which stops the loop.
    start = end + 2;
  }
  // A break at the very end opens one more, empty line that the loop does not reach: "a\r\n" gives
  // "a" and "".
  if (text.size() >= 2 && text.ends_with("\r\n")) lines.emplace_back();
  return lines;
}

void TMemo::SetLines(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Breaks go between the lines and not after the last, or Lines would return an extra empty
    // one.
    if (i) text += "\r\n";
    text += lines[i];
  }
  SetText(text);
}

void TMemo::CreateParams(TCreateParams& params) const {
  TCustomEdit::CreateParams(params);
  params.Style |= ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL;
  // A multi-line edit wraps at its width unless it may scroll sideways, so leaving this style out
  // is what turns word wrap on.
  if (!wordWrap_) params.Style |= ES_AUTOHSCROLL;
  if (scrollBars_ == ssVertical || scrollBars_ == ssBoth) params.Style |= WS_VSCROLL;
  if (scrollBars_ == ssHorizontal || scrollBars_ == ssBoth) params.Style |= WS_HSCROLL;
}

// ---- TStrings

int TStrings::IndexOf(const std::string& text) const {
  const auto it = std::find(items_.begin(), items_.end(), text);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

// Draws one row: background first, then the text two pixels in. The highlight colours set here
// stay on the canvas, which OwnerDraw allows for by resetting it for every request.
void DrawListItem(TCanvas& canvas, const std::string& text, const TRect& rect, TOwnerDrawState state) {
  if (state & odSelected) {
    canvas.Brush.Color = clSystemColor | COLOR_HIGHLIGHT;
    canvas.Font.Color = clSystemColor | COLOR_HIGHLIGHTTEXT;
  }
  canvas.FillRect(rect);
  canvas.TextRect(rect, rect.Left + 2, rect.Top, text);
}

namespace {
// Runs an owner-draw request on the control's canvas.
template <class Draw> void OwnerDraw(TWinControl& control, TCanvas& canvas, const DRAWITEMSTRUCT& item, Draw draw) {
  // Takes the device context off the canvas on every way out, also when draw throws, because it is
  // only lent for this request.
  struct Release {
    TCanvas& canvas;
    ~Release() { canvas.SetHandle(nullptr); }
  } release{canvas};
  canvas.SetHandle(item.hDC);
  // The canvas is shared by all rows, so each request starts from the control's own colours and
  // font, not from what the row before left behind.
  canvas.Pen = TPen{};
  canvas.Brush = TBrush{control.Color(), bsSolid};
  canvas.Font = control.Font();
  TOwnerDrawState state = 0;
  if (item.itemState & ODS_SELECTED) state |= odSelected;
  if (item.itemState & ODS_FOCUS) state |= odFocused;
  if (item.itemState & ODS_DISABLED) state |= odDisabled;
  if (item.itemState & ODS_COMBOBOXEDIT) state |= odComboBoxEdit;
  // A request without an item carries an itemID of all ones, which becomes -1 here; the callers
  // test for that.
  draw(static_cast<int>(item.itemID), ToTRect(item.rcItem), state);
}
} // namespace

// ---- TListBox

TListBox::TListBox() : TSystemControl("LISTBOX") { SetColor(clWindow); }

int TListBox::Add(const std::string& text) {
  int index = Count();
  // The sorted place is found here and not by the window, so both lists agree. The search ends
  // behind equal texts, so they keep the order in which they were added: "b" added to "a", "b",
  // "c" gets index 2.
  if (sorted_)
    index = static_cast<int>(std::upper_bound(items_.begin(), items_.end(), text,
                                              [](const std::string& a, const std::string& b) {
                                                return CompareText(a, b) < 0;
                                              }) -
                             items_.begin());
  Insert(index, text);
  return index;
}

// Puts the text exactly at the index, also in a sorted list; an index out of range goes to the
// nearer end.
void TListBox::Insert(int index, const std::string& text) {
  index = std::clamp(index, 0, Count());
  items_.insert(items_.begin() + index, text);
  // A selected item at or after the new one moves down by one. No selection, -1, is below every
  // index and stays.
  if (itemIndex_ >= index) ++itemIndex_;
  if (HWND wnd = WindowHandle()) SendText(wnd, LB_INSERTSTRING, static_cast<WPARAM>(index), text);
}

void TListBox::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  // Asked before the deletion, while the window still has its old selection.
  const int selected = ItemIndex();
  items_.erase(items_.begin() + index);
  // The selection follows its item: with 3 selected, deleting 1 gives 2, deleting 3 gives -1 and
  // deleting 5 leaves 3.
  itemIndex_ = selected == index ? -1 : selected > index ? selected - 1 : selected;
  if (HWND wnd = WindowHandle()) SendMessageW(wnd, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
}

void TListBox::Clear() {
  items_.clear();
  itemIndex_ = -1;
  if (HWND wnd = WindowHandle()) SendMessageW(wnd, LB_RESETCONTENT, 0, 0);
}

void TListBox::SetItems(const std::vector<std::string>& items) {
  Clear();
  // Goes through Add, so that a sorted list puts each text in its place.
  for (const std::string& item : items) Add(item);
}

void TListBox::SetSorted(bool sorted) {
  if (sorted == sorted_) return;
  sorted_ = sorted;
  // The copy is needed: SetItems clears items_ first and would otherwise empty its own argument.
  // Switching sorting off leaves the present order.
  if (sorted) SetItems(std::vector<std::string>(items_));
}

int TListBox::ItemIndex() const {
  // The window answers -1 when nothing is selected, the same value that itemIndex_ uses.
  if (HWND wnd = WindowHandle()) return static_cast<int>(SendMessageW(wnd, LB_GETCURSEL, 0, 0));
  return itemIndex_;
}

// An index out of range removes the selection. LB_SETCURSEL sends no LBN_SELCHANGE, so a change
// made by the program raises no click.
void TListBox::SetItemIndex(int index) {
  itemIndex_ = index >= 0 && index < Count() ? index : -1;
  if (HWND wnd = WindowHandle()) SendMessageW(wnd, LB_SETCURSEL, static_cast<WPARAM>(itemIndex_), 0);
}

void TListBox::SetItemHeight(int height) {
  itemHeight_ = std::max(1, height);
  if (HWND wnd = WindowHandle()) {
    SendMessageW(wnd, LB_SETITEMHEIGHT, 0, itemHeight_);
    Invalidate();
  }
}

int TListBox::TopIndex() const {
  if (HWND wnd = WindowHandle()) return static_cast<int>(SendMessageW(wnd, LB_GETTOPINDEX, 0, 0));
  return 0;
}

TRect TListBox::ItemRect(int index) const {
  RECT rc{};
  if (HWND wnd = WindowHandle()) SendMessageW(wnd, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rc));
  return ToTRect(rc);
}

int TListBox::ItemAtPos(TPoint p) const {
  HWND wnd = WindowHandle();
  if (!wnd) return -1;
  const LRESULT r = SendMessageW(wnd, LB_ITEMFROMPOINT, 0, MAKELPARAM(p.X, p.Y));
  // A non-zero high word says that the point is outside the client area; the low word then only
  // names the nearest item.
  if (HIWORD(r)) return -1;
  // Comparing with the count also covers an empty list, where no index is valid.
  return LOWORD(r) < Count() ? LOWORD(r) : -1;
}

void TListBox::CreateParams(TCreateParams& params) const {
  TSystemControl::CreateParams(params);
  params.ExStyle |= WS_EX_CLIENTEDGE;
  // LBS_NOTIFY makes the window send the selection and double-click notifications that
  // DefaultHandler waits for. LBS_NOINTEGRALHEIGHT keeps the window from shrinking to whole rows,
  // so it has the height it was given.
  params.Style |= LBS_NOTIFY | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | WS_VSCROLL;
  if (style_ == lbOwnerDrawFixed) params.Style |= LBS_OWNERDRAWFIXED;
}

void TListBox::HandleCreated() {
  TSystemControl::HandleCreated();
  FillWindow();
  if (style_ == lbOwnerDrawFixed) SetItemHeight(itemHeight_);
}

// Needs an existing window. The window does not sort, so adding at the end repeats the order of
// items_; the selection comes last because it needs the items.
void TListBox::FillWindow() {
  HWND wnd = WindowHandle();
  SendMessageW(wnd, LB_RESETCONTENT, 0, 0);
  for (const std::string& item : items_) SendText(wnd, LB_ADDSTRING, 0, item);
  SendMessageW(wnd, LB_SETCURSEL, static_cast<WPARAM>(itemIndex_), 0);
}

void TListBox::DrawItem(int index, const TRect& rect, TOwnerDrawState state) {
  if (OnDrawItem) OnDrawItem(this, index, rect, state);
  else if (index >= 0 && index < Count()) DrawListItem(Canvas(), items_[static_cast<std::size_t>(index)], rect, state);
}

void TListBox::DefaultHandler(TMessage& message) {
  if (message.Msg == CN_COMMAND && HIWORD(message.WParam) == LBN_SELCHANGE) {
    // The user's choice is copied to the field before Click, so the handler finds both in step.
    itemIndex_ = ItemIndex();
    Click();
    return;
  }
  if (message.Msg == CN_COMMAND && HIWORD(message.WParam) == LBN_DBLCLK) {
    DblClick();
    return;
  }
  if (message.Msg == CN_DRAWITEM) {
    const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(message.LParam);
    OwnerDraw(*this, Canvas(), item, [this](int index, const TRect& rect, TOwnerDrawState state) {
      // A list without items can still ask for its focus to be drawn, with index -1; there is no
      // row to draw then.
      if (index >= 0) DrawItem(index, rect, state);
    });
    message.Result = TRUE;
    return;
  }
  TSystemControl::DefaultHandler(message);
}

// ---- TCheckListBox

TCheckListBox::TCheckListBox() { SetStyle(lbOwnerDrawFixed); }

bool TCheckListBox::Checked(int index) const {
  // checked_ may be shorter than the list; items beyond its end count as unchecked until
  // SetChecked makes it longer.
  return index >= 0 && static_cast<std::size_t>(index) < checked_.size() && checked_[static_cast<std::size_t>(index)];
}

void TCheckListBox::SetChecked(int index, bool checked) {
  if (index < 0 || index >= Count()) return;
  if (checked_.size() < items_.size()) checked_.resize(items_.size(), false);
  checked_[static_cast<std::size_t>(index)] = checked;
  if (HWND wnd = WindowHandle()) {
    // Only the row that changed is painted again.
    const TRect r = ItemRect(index);
    RECT rc{r.Left, r.Top, r.Right, r.Bottom};
    InvalidateRect(wnd, &rc, FALSE);
  }
}

// The way a mouse click or the space bar changes a mark, with the event; SetChecked alone raises
// none. An index of -1, when nothing is selected, does nothing.
void TCheckListBox::Toggle(int index) {
  if (index < 0 || index >= Count()) return;
  SetChecked(index, !Checked(index));
  if (OnClickCheck) OnClickCheck(this);
}

void TCheckListBox::DrawItem(int index, const TRect& rect, TOwnerDrawState state) {
  // In a row 20 pixels high, box is 16 and the strip for it 20 wide; the check square runs from 2
  // to 16 across and from 3 to 17 down, so it is 14 by 14 and centred. In lower rows it shrinks
  // with the height.
  const int box = std::min(rect.Height(), 16);
  TCanvas& canvas = Canvas();
  // Filled before DrawListItem sets the highlight colours, so the strip keeps the normal
  // background in a selected row.
  canvas.FillRect({rect.Left, rect.Top, rect.Left + box + 4, rect.Bottom});
  RECT check{rect.Left + 2, rect.Top + (rect.Height() - box + 2) / 2, rect.Left + box, rect.Top + (rect.Height() + box - 2) / 2};
  DrawFrameControl(canvas.Handle(), &check, DFC_BUTTON, DFCS_BUTTONCHECK | (Checked(index) ? DFCS_CHECKED : 0));
  const TRect text{rect.Left + box + 4, rect.Top, rect.Right, rect.Bottom};
  if (OnDrawItem) OnDrawItem(this, index, text, state);
  else DrawListItem(canvas, items_[static_cast<std::size_t>(index)], text, state);
}

void TCheckListBox::DefaultHandler(TMessage& message) {
  // The list box handles the press first, so the selection has its chance to change before the
  // mark does.
  TListBox::DefaultHandler(message);
  // The second press of a quick pair arrives as a double click; without it every other fast click
  // on a box would be lost.
  if (message.Msg != WM_LBUTTONDOWN && message.Msg != WM_LBUTTONDBLCLK) return;
  const int x = GET_X_LPARAM(message.LParam);
  const int index = ItemAtPos({x, GET_Y_LPARAM(message.LParam)});
  // The same width as the strip in DrawItem, so with rows of 20 pixels a press at x from 0 to 19
  // switches the mark. The two must change together.
  if (index >= 0 && x < std::min(ItemHeight(), 16) + 4) Toggle(index);
}

void TCheckListBox::KeyDown(WORD& key, TShiftState shift) {
  TListBox::KeyDown(key, shift);
  // Tested after the base class, which gets the key by reference and may have changed it.
  if (key == VK_SPACE) {
    Toggle(ItemIndex());
    key = 0;
  }
}

// ---- TComboBox

TComboBox::TComboBox() : TSystemControl("COMBOBOX") { SetColor(clWindow); }

// New texts go to the end in items_ and in the window, which has no sort style, so the returned
// index holds for both.
int TComboBox::Add(const std::string& text) {
  items_.push_back(text);
  if (HWND wnd = WindowHandle()) SendText(wnd, CB_ADDSTRING, 0, text);
  return Count() - 1;
}

void TComboBox::Clear() {
  items_.clear();
  itemIndex_ = -1;
  if (HWND wnd = WindowHandle()) SendMessageW(wnd, CB_RESETCONTENT, 0, 0);
}

void TComboBox::SetItems(const std::vector<std::string>& items) {
  Clear();
  for (const std::string& item : items) Add(item);
}

void TComboBox::SetItem(int index, const std::string& text) {
  if (index < 0 || index >= Count()) return;
  // Read first, because deleting the selected string makes the window lose its selection;
  // SetItemIndex puts it back at the end.
  const int selected = ItemIndex();
  items_[static_cast<std::size_t>(index)] = text;
  if (HWND wnd = WindowHandle()) {
    // A combo box has no message to change a string, so it is deleted and inserted again at the
    // same index.
    SendMessageW(wnd, CB_DELETESTRING, static_cast<WPARAM>(index), 0);
    SendText(wnd, CB_INSERTSTRING, static_cast<WPARAM>(index), text);
  }
  SetItemIndex(selected);
}

int TComboBox::ItemIndex() const {
  if (HWND wnd = WindowHandle()) return static_cast<int>(SendMessageW(wnd, CB_GETCURSEL, 0, 0));
  return itemIndex_;
}

// An index out of range clears the selection. The window sends no CBN_SELCHANGE for this, so
// OnChange is not called.
void TComboBox::SetItemIndex(int index) {
  itemIndex_ = index >= 0 && index < Count() ? index : -1;
  if (HWND wnd = WindowHandle()) SendMessageW(wnd, CB_SETCURSEL, static_cast<WPARAM>(itemIndex_), 0);
}

std::string TComboBox::Text() const {
  // Only csDropDown has an edit field, and what is typed there need not be one of the items. The
  // other styles take the text from the selected item.
  if (style_ == csDropDown && WindowHandle()) return WideToUtf8(WindowText(WindowHandle()));
  const int index = ItemIndex();
  return index >= 0 && index < Count() ? items_[static_cast<std::size_t>(index)] : std::string();
}

bool TComboBox::DroppedDown() const {
  HWND wnd = WindowHandle();
  return wnd && SendMessageW(wnd, CB_GETDROPPEDSTATE, 0, 0);
}

// Owner drawing builds on the style without an edit field. The height grows by the dropped rows:
// for 8 rows of 16 pixels that is 8 * (16 + 2) + 2 = 146.
void TComboBox::CreateParams(TCreateParams& params) const {
  TSystemControl::CreateParams(params);
  params.Style |= WS_VSCROLL | CBS_HASSTRINGS;
  switch (style_) {
  case csDropDown: params.Style |= CBS_DROPDOWN | CBS_AUTOHSCROLL; break;
  case csDropDownList: params.Style |= CBS_DROPDOWNLIST; break;
  case csOwnerDrawFixed: params.Style |= CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED; break;
  }
  // The window's height holds the dropped list too.
  params.Height += DropDownCount * (itemHeight_ + 2) + 2;
}

void TComboBox::HandleCreated() {
  TSystemControl::HandleCreated();
  HWND wnd = WindowHandle();
  if (style_ == csOwnerDrawFixed) {
    SendMessageW(wnd, CB_SETITEMHEIGHT, 0, itemHeight_);
    // Index -1 means the selection field, whose height is set apart from that of the rows in the
    // list.
    SendMessageW(wnd, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), itemHeight_);
  }
  for (const std::string& item : items_) SendText(wnd, CB_ADDSTRING, 0, item);
  // Comes after the strings, since an index can only be selected once its item is there.
  SendMessageW(wnd, CB_SETCURSEL, static_cast<WPARAM>(itemIndex_), 0);
}

void TComboBox::DrawItem(int index, const TRect& rect, TOwnerDrawState state) {
  if (OnDrawItem) OnDrawItem(this, index, rect, state);
  else if (index >= 0 && index < Count()) DrawListItem(Canvas(), items_[static_cast<std::size_t>(index)], rect, state);
}

void TComboBox::DefaultHandler(TMessage& message) {
  if (message.Msg == CN_COMMAND &&
      (HIWORD(message.WParam) == CBN_SELCHANGE || (style_ == csDropDown && HIWORD(message.WParam) == CBN_EDITCHANGE))) {
    // Choosing an item and, with csDropDown, typing both end here, so OnChange covers either way
    // of changing the text. After typing, the index is whatever the window now reports.
    itemIndex_ = ItemIndex();
    if (OnChange) OnChange(this);
    return;
  }
  if (message.Msg == CN_DRAWITEM) {
    const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(message.LParam);
    OwnerDraw(*this, Canvas(), item, [this](int index, const TRect& rect, TOwnerDrawState state) {
      // The selection field is drawn with index -1 while nothing is selected. It has no text then
      // but still needs its background, which the branch below fills.
      if (index >= 0) DrawItem(index, rect, state);
      else Canvas().FillRect(rect);
    });
    message.Result = TRUE;
    return;
  }
  TSystemControl::DefaultHandler(message);
}

// ---- TLabel

TLabel::TLabel() { SetParentColor(true); }

void TLabel::SetAutoSize(bool autoSize) {
  autoSize_ = autoSize;
  if (autoSize) AdjustSize();
}

void TLabel::AdjustSize() {
  // Measures on a screen device context, so the size can be found before the label has a window to
  // draw in.
  TWindowDC screen(nullptr);
  TCanvas canvas(screen.Handle());
  canvas.Font = Font();
  // An empty caption is measured as one space, which keeps the label one line high instead of
  // letting it collapse.
  const TSize size = canvas.TextExtent(Caption().empty() ? " " : Caption());
  SetBounds(Left(), Top(), size.cx, size.cy);
}

void TLabel::Paint() {
  // A clear brush draws the letters without a filled box behind them.
  Canvas().Brush.Style = bsClear;
  Canvas().TextOut(0, 0, Caption());
  TWinControl::Paint();
}

// ---- TGroupBox

TGroupBox::TGroupBox() { SetParentColor(true); }

void TGroupBox::Paint() {
  TCanvas& canvas = Canvas();
  const TSize text = canvas.TextExtent(Caption().empty() ? " " : Caption());
  // The frame starts at half the text height, so its upper edge runs level with the middle of the
  // caption: at 16 pixels of text it starts at 8. The caption is drawn after it, on top.
  RECT frame{0, text.cy / 2, Width(), Height()};
  DrawEdge(canvas.Handle(), &frame, EDGE_ETCHED, BF_RECT);
  if (!Caption().empty()) canvas.TextOut(8, 0, Caption());
  TWinControl::Paint();
}

// ---- TRadioGroup

TRadioGroup::TRadioGroup() = default;
// The buttons have this group as their parent, so they are destroyed while it is still whole,
// before the base class takes itself apart.
TRadioGroup::~TRadioGroup() { buttons_.clear(); }

void TRadioGroup::SetItems(const std::vector<std::string>& items) {
  items_ = items;
  buttons_.clear();
  for (std::size_t i = 0; i < items_.size(); ++i) {
    auto button = std::make_unique<TRadioButton>();
    button->SetCaption(items_[i]);
    button->SetParent(this);
    const int index = static_cast<int>(i);
    // Each button carries its own index by value. By the time this runs the button has checked
    // itself and cleared its siblings, so only the group's index and click are left to do.
    button->OnClick = [this, index](TObject*) {
      itemIndex_ = index;
      Click();
    };
    buttons_.push_back(std::move(button));
  }
  // A selection beyond the new, shorter list is dropped; one that still fits stays at its index,
  // whatever text is there now.
  if (itemIndex_ >= Count()) itemIndex_ = -1;
  SetItemIndex(itemIndex_);
  ArrangeButtons();
}

// Sets every button, so at most one is left checked and -1 leaves none. The group's click is not
// raised.
void TRadioGroup::SetItemIndex(int index) {
  itemIndex_ = index >= 0 && index < Count() ? index : -1;
  for (std::size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->SetChecked(static_cast<int>(i) == itemIndex_);
}

void TRadioGroup::SetColumns(int columns) {
  // At least one column, because ArrangeButtons divides by this number.
  columns_ = std::max(1, columns);
  ArrangeButtons();
}

void TRadioGroup::Resize() {
  ArrangeButtons();
  TGroupBox::Resize();
}

// Fills the columns from top to bottom, then left to right. Five buttons in two columns make (5 +
// 2 - 1) / 2 = 3 rows, so the last, index 4, is in column 1, row 1. In a group 200 wide and 100
// high, rows are 26 and columns 92 apart, which puts it at left 8 + 92 = 100 and top 16 + 26 + 4 =
// 46.
void TRadioGroup::ArrangeButtons() {
  if (buttons_.empty()) return;
  const int rows = (Count() + columns_ - 1) / columns_;
  const int top = 16;
  // Stays at 1 or more even when the group is too low for its rows, so the buttons overlap but
  // keep their order.
  const int rowHeight = std::max(1, (Height() - top - 4) / std::max(1, rows));
  const int columnWidth = (Width() - 16) / columns_;
  for (int i = 0; i < Count(); ++i) {
    const int column = i / rows;
    const int row = i % rows;
    buttons_[static_cast<std::size_t>(i)]->SetBounds(8 + column * columnWidth, top + row * rowHeight + (rowHeight - 17) / 2,
                                                     columnWidth - 4, 17);
  }
}

} // namespace classlib
