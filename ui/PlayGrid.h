// The embedded playlist of the classic main window: one row per entry and,
// when shown, per bookmark, with numbers, names and durations in skin or
// preference colours; the user selects, drags and plays entries here. The
// rows, cursor and selection rules are TPlayGridModel's.
#pragma once

#include "Controls.h"
#include "ListRules.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class TPlayEntry;

// What the grid reaches of the window around it; each part may stay empty.
struct TPlayGridSite {
  std::function<TPlayListBase*()> List;
  std::function<bool()> HasSkin;
  std::function<classlib::TColor(int x, int y)> SkinPixel;
  std::function<void(classlib::TCanvas& canvas, const classlib::TRect& source, int x, int y)> DrawSkin;
  // The selection colour of a skin package (pixel (1, 20) of "CP.bg");
  // none without a package.
  std::function<std::optional<classlib::TColor>()> PackageSelectionColor;
  // The open file; empty when nothing is open.
  std::function<std::string()> CurrentFileName;
  // The current media has picture or sound.
  std::function<bool()> MediaOpen;
  // The seek bar's marks: cleared, then one per bookmark of the entry.
  std::function<void(const TPlayEntry& entry)> ShowMarks;
  // A file's duration (100-ns units, -1 unknown) from its media information.
  std::function<std::int64_t(const std::string& fileName)> ProbeDuration;
  // The wheel over the rest of the window goes to the main window.
  std::function<void(classlib::TMessage& message)> ForwardWheel;
  // The main window's playlist panel shows.
  std::function<bool()> PanelVisible;
  // A right click: the main window's context menu.
  std::function<void()> ContextMenu;
};

class TPlayGrid : public classlib::TWinControl {
public:
  TPlayGrid();
  ~TPlayGrid() override;

  TPlayGridSite Site;
  TPlayGridModel Model;
  bool ShowNumbers = true;
  bool ShowDuration = false;
  classlib::TColor TextColor = classlib::clAqua;
  classlib::TColor CurrentColor = classlib::clWhite;
  classlib::TColor SelectionColor = classlib::clSilver;
  int DefaultRowHeight = 15;
  int TopRow = 0;

  bool ShowBookmarks() const { return Model.ShowBookmarks; }
  void SetShowBookmarks(bool show);
  // After every change of the playlist: row count, visibility, the seek
  // bar's marks, repaint.
  void Refresh();
  void HomeCursor();
  void PlaySelected();
  void DeleteSelected();
  void MoveSelectedUp();
  void MoveSelectedDown();
  void SelectPrevious();
  void SelectNext();
  void ClearSelection();
  // index -1: the current entry.
  void ScrollToEntry(int index);
  // The cursor's row to a grid row, brought into view; repaints at once.
  void MoveRowTo(int row);
  void LoadFont();
  void LoadColors();
  bool IsMouseOver();
  // Grid row at a client y; -1 below the rows.
  int RowAt(int y) const;
  int VisibleRows() const;
  int LastVisibleRow() const { return TopRow + VisibleRows() - 1; }
  void SetTopRow(int top);

protected:
  void CreateParams(classlib::TCreateParams& params) const override;
  void Paint() override;
  void MouseDown(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;
  void MouseUp(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;
  void MouseMove(classlib::TShiftState shift, int x, int y) override;
  void DblClick() override;
  void KeyDown(WORD& key, classlib::TShiftState shift) override;
  void Resize() override;

private:
  void PlayListChanged() { Refresh(); }
  void DrawCell(int row, const classlib::TRect& rect);
  std::int64_t EntryDuration(TPlayEntry& entry);
  void UpdateScrollBar();
  void WMVScroll(classlib::TMessage& m);
  void WMMouseWheel(classlib::TMessage& m);
  TPlayListBase* List() const { return Site.List ? Site.List() : nullptr; }

  bool subscribed_ = false;
};
