// Common controls of the system: the track bar (msctls_trackbar32), the
// up-down control (msctls_updown32), the image list, the tree view and the
// page control with its tab sheets.
#pragma once

#include "StdCtrls.h"

#include <commctrl.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace classlib {

enum TTrackBarOrientation { trHorizontal, trVertical };

// A slider over Min ... Max. OnChange runs when the user has moved it (the
// control's scroll notifications), not when the program sets Position.
// Vertical, Min lies at the top.
class TTrackBar : public TSystemControl {
public:
  TTrackBar();
  int Min() const { return min_; }
  int Max() const { return max_; }
  void SetRange(int min, int max);
  int Position() const;
  void SetPosition(int position);
  TTrackBarOrientation Orientation() const { return orientation_; }
  void SetOrientation(TTrackBarOrientation orientation);

  TNotifyEvent OnChange;

protected:
  void CreateParams(TCreateParams& params) const override;
  void DefaultHandler(TMessage& message) override;
  void HandleCreated() override;

private:
  int min_ = 0;
  int max_ = 10;
  int position_ = 0;
  TTrackBarOrientation orientation_ = trHorizontal;
};

enum TUDBtnType { btNext, btPrev };
using TUDClickEvent = std::function<void(TObject* Sender, TUDBtnType Button)>;

// Two arrows that step Position through Min ... Max (up or right: more).
// OnClick runs when an arrow changed the position, not when the program
// sets it.
class TUpDown : public TSystemControl {
public:
  TUpDown();
  std::int16_t Min() const { return min_; }
  std::int16_t Max() const { return max_; }
  void SetRange(std::int16_t min, std::int16_t max);
  std::int16_t Position() const;
  void SetPosition(std::int16_t position);

  TUDClickEvent OnClick;

protected:
  void CreateParams(TCreateParams& params) const override;
  void DefaultHandler(TMessage& message) override;
  void HandleCreated() override;

private:
  std::int16_t min_ = 0;
  std::int16_t max_ = 100;
  std::int16_t position_ = 0;
};

struct TImageListDeleter {
  void operator()(HIMAGELIST list) const { ImageList_Destroy(list); }
};

// Pictures of one size, drawn by index.
class TImageList : public TComponent {
public:
  TImageList(int width = 16, int height = 16);
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Count() const;
  // Adds the bitmap (its width a multiple of Width: one image per part);
  // pixels of maskColor stay transparent. The index of the first image added.
  int AddMasked(const TBitmap& bitmap, TColor maskColor);
  void Draw(TCanvas& canvas, int x, int y, int index) const;
  HIMAGELIST Handle() const { return list_.get(); }

private:
  int width_;
  int height_;
  std::unique_ptr<std::remove_pointer_t<HIMAGELIST>, TImageListDeleter> list_;
};

// A tree of text nodes, addressed by their index in the order they were
// added. OnChange runs whenever the selection changes, by the user or the
// program.
class TTreeView : public TSystemControl {
public:
  TTreeView();
  // parent -1 adds a top-level node; the new node's index.
  int AddNode(const std::string& text, int imageIndex = -1, int parent = -1);
  int Count() const { return static_cast<int>(nodes_.size()); }
  const std::string& NodeText(int index) const { return nodes_.at(static_cast<std::size_t>(index)).Text; }
  void SetNodeText(int index, const std::string& text);
  // -1 while nothing is selected.
  int Selected() const { return selected_; }
  // Raises std::out_of_range for an index that names no node.
  void SetSelected(int index);
  void SetImages(TImageList* images);
  int Indent = 19;
  bool ReadOnly = true;
  bool RowSelect = false;
  bool HotTrack = false;
  bool ShowButtons = true;
  bool ShowLines = true;
  bool ShowRoot = true;
  bool ToolTips = true;
  bool HideSelection = true;

  TNotifyEvent OnChange;

protected:
  void CreateParams(TCreateParams& params) const override;
  void DefaultHandler(TMessage& message) override;
  void HandleCreated() override;

private:
  struct TNode {
    std::string Text;
    int Image = -1;
    int Parent = -1;
    HTREEITEM Item = nullptr;
  };
  void InsertItem(TNode& node);
  std::vector<TNode> nodes_;
  int selected_ = -1;
  TImageList* images_ = nullptr;
};

class TPageControl;

// One page of a page control: its caption is the tab's text.
class TTabSheet : public TWinControl {
public:
  TTabSheet();
};

enum TTabStyle { tsTabs, tsButtons, tsFlatButtons };

// Tabs over a stack of sheets: the sheet of the selected tab shows.
// OnChange runs when the user picks another tab.
class TPageControl : public TSystemControl {
public:
  TPageControl();
  // The sheet becomes a child of the control and gets a tab.
  void AddSheet(TTabSheet& sheet);
  int PageCount() const { return static_cast<int>(sheets_.size()); }
  TTabSheet& Pages(int index) { return *sheets_.at(static_cast<std::size_t>(index)); }
  int ActivePageIndex() const { return active_; }
  void SetActivePageIndex(int index);
  TTabStyle Style() const { return style_; }
  void SetStyle(TTabStyle style) { style_ = style; }
  // The tabs take the sheets' captions again.
  void UpdateTabs();

  TNotifyEvent OnChange;

protected:
  void CreateParams(TCreateParams& params) const override;
  void DefaultHandler(TMessage& message) override;
  void HandleCreated() override;
  void Resize() override;

private:
  void PlaceSheets();
  std::vector<TTabSheet*> sheets_;
  int active_ = -1;
  TTabStyle style_ = tsTabs;
};

} // namespace classlib
