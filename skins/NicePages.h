// Pages of a ZIP skin published as a string-list entity, and the selectors
// bound to it: two tab strips and a list box.
#pragma once

#include <memory>
#include <vector>

#include "NiceCtl.h"
#include "NiceLogic.h"
#include "NiceText.h"
#include "NiceUtil.h"

// Owner of the page list. Its components are the pages, and their order gives the index that
// ShowPage expects.
class TNicePages : public TNiceControl {
public:
  explicit TNicePages(TSkinResManager& resources) : TNiceControl(resources) {}
  ~TNicePages() override;
  void LoadFromNode(const TXMLNode& node) override;
  void SkinLoaded() override;
  void PageChanged(TEntityHolder& holder);
  void ShowPage(int index);
  int InitialPage = 0;
  TStringListEntity* Entity() const { return entity_.get(); }

private:
  // Null until SkinLoaded runs with an entity manager. The manager receives a raw pointer, so the
  // destructor withdraws it first.
  std::unique_ptr<TStringListEntity> entity_;
};

// Painting, hit testing and selection live here; a derived strip changes its pictures, captions
// and layout through the virtual methods.
class TNiceTabs : public TNiceActiveControl {
public:
  explicit TNiceTabs(TSkinResManager& resources) : TNiceActiveControl(resources) {}
  void LoadFromNode(const TXMLNode& node) override;
  void OnEntityChange(TEntityHolder& holder) override;
  void MouseLeft() override;
  void HoverChanged() override { Invalidate(); }
  virtual void Layout();
  void DrawTabs();
  void DrawCurrent();
  void SelectTab(int index);
  void HitTest(int x);

  // One extent per list entry, in list order, so an index into Tabs is also an index into
  // Entity->List.
  std::vector<nicelogic::TTabExtent> Tabs;
  // Tab under the mouse, -1 for none.
  int HotTab = -1;
  // Copy of Entity->Index, refreshed in OnEntityChange and changed together with it in SelectTab.
  int CurrentTab = 0;
  int OverStep = 0;
  TIntPair TextMove{0, -1};
  int LeftMargin = 0;
  int Alignment = 0;
  // Not owned; null while the holder has no string list.
  TStringListEntity* Entity = nullptr;

protected:
  void Paint() override;
  void MouseMove(classlib::TShiftState shift, int x, int y) override;
  void MouseDown(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;
  // The caption of item i when the pack's frame 0 is a nine-part image.
  void DrawCaption(TImagePack& pack, int index, bool selected);
  virtual std::string ItemText(int index);
  virtual TImagePack* NormalPack() const { return pack_; }
  virtual TImagePack* CurrentPack() const { return pack_; }
  // Frames 0 and 1 serve the normal and hovered tab, so the selected picture is the third.
  virtual int CurrentFrame() const { return 2; }
  virtual bool MovesSelectedText() const { return true; }

  TImagePack* pack_ = nullptr;
};

// Takes the selected picture from a pack of its own, hence frame 0 there, and shows list strings
// untranslated with no shift on selection.
class TNiceTabs2 : public TNiceTabs {
public:
  explicit TNiceTabs2(TSkinResManager& resources) : TNiceTabs(resources) {}
  void LoadFromNode(const TXMLNode& node) override;
  void Layout() override;

protected:
  std::string ItemText(int index) override;
  TImagePack* NormalPack() const override { return tabN_; }
  TImagePack* CurrentPack() const override { return tabS_; }
  int CurrentFrame() const override { return 0; }
  bool MovesSelectedText() const override { return false; }

private:
  TImagePack* tabN_ = nullptr;
  TImagePack* tabS_ = nullptr;
};

class TNiceListBox : public TNiceControl {
public:
  explicit TNiceListBox(TSkinResManager& resources) : TNiceControl(resources) { Draggable = false; }
  ~TNiceListBox() override;
  void LoadFromNode(const TXMLNode& node) override;
  void SkinLoaded() override;
  void OnEntityChange(TEntityHolder& holder) override;
  void Fill();
  void ListClick();
  TFlatListBox* Box() const { return box_.get(); }

private:
  // Created in SkinLoaded, so Fill and ListClick test it for null.
  std::unique_ptr<TFlatListBox> box_;
};
