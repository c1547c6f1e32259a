// The ZIP skin's clickable controls: picture button, check box, radio list,
// menu bar and text link.
#pragma once

#include <memory>
#include <vector>

#include "NiceCtl.h"

// A button drawn from BGPack, four frames to a state. The state follows the linked entity's value,
// while pressed_ ends with the release or when the pointer leaves.
class TNiceButton : public TNiceActiveControl {
public:
  explicit TNiceButton(TSkinResManager& resources) : TNiceActiveControl(resources) {}
  int State() const { return state_; }
  void SetState(int state);
  bool Pressed() const { return pressed_; }
  void SetPressed(bool pressed);
  // State × 4 + hover + pressed, or State × 4 + 3 when disabled.
  int FrameIndex() const;
  void OnEntityChange(TEntityHolder& holder) override;
  void HoverChanged() override;

protected:
  void Paint() override;
  void MouseDown(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;
  void MouseUp(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;

private:
  int state_ = 0;
  bool pressed_ = false;
};

// Adds a caption of one or two lines over the button's picture; clicks, states and frames are
// inherited.
class TNiceCheckBox : public TNiceButton {
public:
  explicit TNiceCheckBox(TSkinResManager& resources) : TNiceButton(resources) {}
  void LoadFromNode(const TXMLNode& node) override;
  std::string CaptionText();
  // Left edge of the caption in pixels; the text may use the control's width less Indent and 3.
  int Indent = 4;
  // Kept in ANSI as loaded and converted by CaptionText.
  std::string Text;

protected:
  void Paint() override;
};

// Shows the values from 0 to a linked TBasicEntity's UpperLimit as rows. The entity holds the
// selection; the control itself keeps only the hovered row.
class TNiceRadioList : public TNiceActiveControl {
public:
  explicit TNiceRadioList(TSkinResManager& resources) : TNiceActiveControl(resources) {}
  void LoadFromNode(const TXMLNode& node) override;
  void HoverChanged() override;
  // The row under the cursor.
  int CursorRow();
  void DrawRows();
  // -1 while the pointer is outside, otherwise the row that a left press stores in the entity.
  int HoverRow = -1;
  // RadioRowCount has the same 14 written into it, so the two have to change together.
  static constexpr int RowHeight = 14;

protected:
  void Paint() override;
  void MouseMove(classlib::TShiftState shift, int x, int y) override;
  void MouseDown(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;

private:
  TImagePack* cells_ = nullptr;
  TImagePack* icons_ = nullptr;
};

// Shows the children of a MENU node side by side and opens the hot one's menu on release of the
// left button.
class TNiceMenuBar : public TNiceActiveControl {
public:
  explicit TNiceMenuBar(TSkinResManager& resources);
  ~TNiceMenuBar() override;
  void LoadFromNode(const TXMLNode& node) override;
  void OnEntityChange(TEntityHolder& holder) override;
  void HoverChanged() override;
  void DrawItems();
  int ItemAt(int x) const;
  void PopupItem(int index);
  int HotItem = -1;
  // Right edge of each child of MenuNode, rebuilt by DrawItems; while it is empty, before the
  // first paint, ItemAt finds no item.
  std::vector<int> Edges;
  const TXMLNode* MenuNode = nullptr;

protected:
  void Paint() override;
  void MouseMove(classlib::TShiftState shift, int x, int y) override;
  void MouseDown(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;
  void MouseUp(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;

private:
  // Created by LoadFromNode and filled anew by PopupItem for each opening.
  std::unique_ptr<TSkinResMenu> popup_;
};

class TNiceLink : public TNiceActiveControl {
public:
  explicit TNiceLink(TSkinResManager& resources) : TNiceActiveControl(resources) {}
  void LoadFromNode(const TXMLNode& node) override;
  void HoverChanged() override;
  // Comes from the node, or at painting from the linked entity when the node gives none.
  std::string URL;

protected:
  void Paint() override;
  void MouseDown(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;
  void MouseUp(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;

private:
  classlib::TColor color_ = classlib::clBlack;
  bool underline_ = false;
};
