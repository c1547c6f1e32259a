// Controls whose windows are of the system's classes: the base they share,
// the push button, check box and radio button (the "BUTTON" class), the
// edit and memo, list box and check-list box, combo box; and the drawn
// label and group box.
#pragma once

#include "Controls.h"

#include <memory>
#include <string>
#include <vector>

namespace classlib {

// A control whose window is of a system class. The class paints it and
// handles its mouse and keys; the notifications it sends to its parent come
// back to it as CN_ messages (see Messages.h). Its properties are kept in
// the object until the window exists.
class TSystemControl : public TWinControl {
protected:
  explicit TSystemControl(std::string systemClass) : systemClass_(std::move(systemClass)) {}
  void CreateParams(TCreateParams& params) const override;
  void DefaultHandler(TMessage& message) override;
  // Gives the window the control's font; overrides call it first.
  void HandleCreated() override;
  void FontChanged() override;

private:
  std::string systemClass_;
  TFontHandle font_;
  TBrushHandle brush_;
  TColor brushColor_ = clNone;
};

// A push button. OnClick runs when the user clicks it (or presses it with
// the keyboard).
class TButton : public TSystemControl {
public:
  TButton();

protected:
  void CreateParams(TCreateParams& params) const override;
  void DefaultHandler(TMessage& message) override;
};

// A check box that checks and unchecks itself when the user clicks it;
// OnClick runs after the user's click, not when the program sets Checked.
class TCheckBox : public TSystemControl {
public:
  TCheckBox();
  bool Checked() const;
  void SetChecked(bool checked);

protected:
  void CreateParams(TCreateParams& params) const override;
  void DefaultHandler(TMessage& message) override;
  void HandleCreated() override;

private:
  bool checked_ = false;
};

// A radio button. Clicking it checks it and unchecks the radio buttons
// beside it in the same parent; OnClick runs after the user's click.
class TRadioButton : public TSystemControl {
public:
  TRadioButton();
  bool Checked() const;
  // Checking unchecks the siblings.
  void SetChecked(bool checked);

protected:
  void CreateParams(TCreateParams& params) const override;
  void DefaultHandler(TMessage& message) override;
  void HandleCreated() override;

private:
  void Apply();
  bool checked_ = false;
};

// The edit: Text is the window's text while the window exists. OnChange runs
// on every change of the text, by the user or the program.
class TCustomEdit : public TSystemControl {
public:
  std::string Text() const;
  void SetText(const std::string& text) { SetCaption(text); }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly);
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int length);
  // The selection in characters; SelText replaces it (inserts at the caret
  // when it is empty).
  int SelStart() const;
  int SelLength() const;
  void SetSelStart(int start);
  void SetSelLength(int length);
  std::string SelText() const;
  void SetSelText(const std::string& text);
  void SelectAll();
  void Clear() { SetText(""); }

  TNotifyEvent OnChange;

protected:
  TCustomEdit();
  void CreateParams(TCreateParams& params) const override;
  void DefaultHandler(TMessage& message) override;
  void HandleCreated() override;

private:
  bool readOnly_ = false;
  int maxLength_ = 0;
  int selStart_ = 0;
  int selLength_ = 0;
};

// A single-line edit.
class TEdit : public TCustomEdit {
public:
  TEdit() = default;

protected:
  void CreateParams(TCreateParams& params) const override;
};

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// A multi-line edit; Lines are split at CR LF.
class TMemo : public TCustomEdit {
public:
  TMemo() = default;
  std::vector<std::string> Lines() const;
  void SetLines(const std::vector<std::string>& lines);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool wrap) { wordWrap_ = wrap; }
  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle bars) { scrollBars_ = bars; }

protected:
  void CreateParams(TCreateParams& params) const override;

private:
  bool wordWrap_ = true;
  TScrollStyle scrollBars_ = ssNone;
};

// Items of a list, a combo box or a radio group, kept in the object; like
// every text of a control, screen texts (UTF-8).
class TStrings {
public:
  int Count() const { return static_cast<int>(items_.size()); }
  const std::string& operator[](int index) const { return items_.at(static_cast<std::size_t>(index)); }
  int IndexOf(const std::string& text) const;
  const std::vector<std::string>& Items() const { return items_; }

protected:
  std::vector<std::string> items_;
};

using TOwnerDrawState = std::uint16_t;
enum : TOwnerDrawState { odSelected = 0x01, odFocused = 0x02, odDisabled = 0x04, odComboBoxEdit = 0x08 };
using TDrawItemEvent =
    std::function<void(TWinControl* Control, int Index, const TRect& Rect, TOwnerDrawState State)>;

enum TListBoxStyle { lbStandard, lbOwnerDrawFixed };

// A list box. Sorted keeps the items in CompareText order. OnClick runs when
// the user changes the selection. An owner-drawn list draws each item with
// OnDrawItem on Canvas (the item filled and its text written without one).
class TListBox : public TSystemControl, public TStrings {
public:
  TListBox();
  // The index the item got.
  int Add(const std::string& text);
  void Insert(int index, const std::string& text);
  void Delete(int index);
  void Clear();
  void SetItems(const std::vector<std::string>& items);
  bool Sorted() const { return sorted_; }
  void SetSorted(bool sorted);
  // -1: nothing selected; an index outside the items selects nothing.
  int ItemIndex() const;
  void SetItemIndex(int index);
  TListBoxStyle Style() const { return style_; }
  void SetStyle(TListBoxStyle style) { style_ = style; }
  int ItemHeight() const { return itemHeight_; }
  void SetItemHeight(int height);
  int TopIndex() const;
  TRect ItemRect(int index) const;
  // The item at a client point, -1 for none.
  int ItemAtPos(TPoint p) const;

  TDrawItemEvent OnDrawItem;

protected:
  void CreateParams(TCreateParams& params) const override;
  void DefaultHandler(TMessage& message) override;
  void HandleCreated() override;
  virtual void DrawItem(int index, const TRect& rect, TOwnerDrawState state);

private:
  void FillWindow();
  bool sorted_ = false;
  TListBoxStyle style_ = lbStandard;
  int itemHeight_ = 16;
  int itemIndex_ = -1;
};

// An owner-drawn list with a check box before each item; the box toggles on
// a click on it or on Space. OnClickCheck runs after the user toggled one.
class TCheckListBox : public TListBox {
public:
  TCheckListBox();
  bool Checked(int index) const;
  void SetChecked(int index, bool checked);
  TNotifyEvent OnClickCheck;

protected:
  void DrawItem(int index, const TRect& rect, TOwnerDrawState state) override;
  void DefaultHandler(TMessage& message) override;
  void KeyDown(WORD& key, TShiftState shift) override;

private:
  void Toggle(int index);
  std::vector<bool> checked_;
};

enum TComboBoxStyle { csDropDown, csDropDownList, csOwnerDrawFixed };

// A drop-down combo box. OnChange runs when the user picks an item (or, with
// csDropDown, edits the text).
class TComboBox : public TSystemControl, public TStrings {
public:
  TComboBox();
  int Add(const std::string& text);
  void Clear();
  void SetItems(const std::vector<std::string>& items);
  // Replaces the text of one item, keeping the selection.
  void SetItem(int index, const std::string& text);
  int ItemIndex() const;
  // An index outside the items selects nothing.
  void SetItemIndex(int index);
  // The edit part: the selected item's text.
  std::string Text() const;
  TComboBoxStyle Style() const { return style_; }
  void SetStyle(TComboBoxStyle style) { style_ = style; }
  int ItemHeight() const { return itemHeight_; }
  void SetItemHeight(int height) { itemHeight_ = height; }
  int DropDownCount = 8;
  bool DroppedDown() const;

  TNotifyEvent OnChange;
  TDrawItemEvent OnDrawItem;

protected:
  void CreateParams(TCreateParams& params) const override;
  void DefaultHandler(TMessage& message) override;
  void HandleCreated() override;
  virtual void DrawItem(int index, const TRect& rect, TOwnerDrawState state);

private:
  TComboBoxStyle style_ = csDropDownList;
  int itemHeight_ = 16;
  int itemIndex_ = -1;
};

// A text drawn on the parent's colour.
class TLabel : public TWinControl {
public:
  TLabel();
  // Fits the width and height to the caption (when AutoSize is set).
  void AdjustSize();
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool autoSize);

protected:
  void Paint() override;

private:
  bool autoSize_ = false;
};

// A frame with its caption at the top; the usual parent of check boxes and
// radio buttons.
class TGroupBox : public TWinControl {
public:
  TGroupBox();

protected:
  void Paint() override;
};

// A group box with one radio button per item, in Columns columns. OnClick
// runs when the user picks an item.
class TRadioGroup : public TGroupBox, public TStrings {
public:
  TRadioGroup();
  ~TRadioGroup() override;
  void SetItems(const std::vector<std::string>& items);
  int ItemIndex() const { return itemIndex_; }
  // An index outside the items checks none.
  void SetItemIndex(int index);
  int Columns() const { return columns_; }
  void SetColumns(int columns);
  TRadioButton& Button(int index) { return *buttons_.at(static_cast<std::size_t>(index)); }

protected:
  void Resize() override;

private:
  void ArrangeButtons();
  std::vector<std::unique_ptr<TRadioButton>> buttons_;
  int itemIndex_ = -1;
  int columns_ = 1;
};

// Draws an item of a list in the usual way: filled, its text at 2 pixels.
void DrawListItem(TCanvas& canvas, const std::string& text, const TRect& rect, TOwnerDrawState state);

} // namespace classlib
