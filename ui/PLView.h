// The list of the advanced playlist window: a virtual report list view over
// the playlist (columns "No", "Title", "Time") that asks for each row's
// texts as it draws it. Its selection is the list view's own.
#pragma once

#include "StdCtrls.h"

#include <functional>
#include <string>
#include <vector>

class TPlayListBase;

class TPlayListView : public classlib::TSystemControl {
public:
  explicit TPlayListView(std::function<TPlayListBase*()> list);
  ~TPlayListView() override;

  std::string SearchText; // upper case

  // The row count follows the entry count; then everything repaints.
  void Refresh();
  void SetSearchText(const std::string& text);
  void SelectMatches();
  int TakeFirstSelected();
  void SelectAll();
  void SelectNone();
  void InvertSelection();
  void MoveSelectedUp();
  void MoveSelectedDown();
  void DeleteSelected();
  // The first row in view and how many rows the view shows.
  int TopIndex();
  int CountPerPage();
  // One flag per row.
  std::vector<bool> Selection();
  void SetSelection(const std::vector<bool>& selected);

protected:
  void CreateParams(classlib::TCreateParams& params) const override;
  void DefaultHandler(classlib::TMessage& message) override;
  void HandleCreated() override;
  void Resize() override;

private:
  void PlayListChanged() { Refresh(); }
  void ListData(NMHDR* header);
  TPlayListBase* List() const { return list_ ? list_() : nullptr; }

  std::function<TPlayListBase*()> list_;
  std::string scratch_;
  bool subscribed_ = false;
};
