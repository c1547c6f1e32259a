// The base of every control of a ZIP skin's window tree: common attributes,
// background picture and region, entity and model links, window dragging.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "Controls.h"
#include "Entities.h"
#include "NiceRes.h"

class TNiceControl : public classlib::TWinControl {
public:
  explicit TNiceControl(TSkinResManager& resources);
  // Drops every entity, model and language subscription it made.
  ~TNiceControl() override;

  virtual void DrawBackground();
  virtual void OnEntityChange(TEntityHolder& holder);
  virtual void OnLanguageChange(TEntityHolder& holder);
  virtual void OnModelChange();
  // Once on the whole tree after a window is built.
  virtual void SkinLoaded();
  virtual void LoadFromNode(const TXMLNode& node);

  // Executes the command model of ModelLink once the message being handled
  // is done; nothing when there is none.
  void ExecuteLink();
  void SubscribeLanguage();
  void LoadFont(const TXMLNode& node);
  // The outermost form around the control.
  classlib::TForm* SkinForm();
  // Both at the pointer's position of the mouse message being handled: the
  // pointer may have moved on since it was sent.
  void BeginDrag();
  void DragForm();
  // Paints the parent and the siblings before this control into the canvas.
  void PaintParentBackground();
  // Runs the resize step again, for the regions once the windows exist.
  void Reshape() { Resize(); }
  // Draws the picture into the rectangle of the canvas being painted.
  void DrawImage(TAlphaImage& image, const classlib::TRect& r);
  // The language text of the key from the skin's language manager.
  std::string LangText(const std::string& key);

  TSkinResManager& Resources;
  const TXMLNode* Node = nullptr;
  std::string Name;
  std::string Id;
  std::string EntityLink;
  TEntityHolder* Holder = nullptr;
  std::string ModelLink;
  TImagePack* BGPack = nullptr;
  TAlphaImage* Background = nullptr;
  bool Draggable = true;
  TSkinResMenu* Popup = nullptr;
  TSkinResFont* SkinFont = nullptr;

protected:
  void Paint() override;
  void Resize() override;
  void MouseDown(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;
  void MouseMove(classlib::TShiftState shift, int x, int y) override;
  void MouseUp(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;
  void SetEnabledAndRepaint(bool enabled);

private:
  void ContextMenu(classlib::TMessage& message);

  std::vector<TEntityHolder*> entitySubscriptions_;
  std::vector<std::string> modelSubscriptions_;
  bool languageSubscribed_ = false;
  classlib::TForm* dragForm_ = nullptr;
  POINT dragCursor_{};
  POINT dragFormPos_{};
  bool dragging_ = false;
};

// The screen position of the pointer when the message being handled was sent.
POINT MessageCursorPos();

class TNiceActiveControl : public TNiceControl {
public:
  explicit TNiceActiveControl(TSkinResManager& resources);
  virtual void MouseLeft() {}
  virtual void HoverChanged() {}
  void SetHover(bool hover);
  bool Hover() const { return hover_; }

protected:
  void MouseMove(classlib::TShiftState shift, int x, int y) override;

private:
  bool hover_ = false;
};

// Shows the menu at the screen point of a WM_CONTEXTMENU (at the cursor for
// one from the keyboard); false without a menu.
bool ShowContextMenu(TSkinResMenu* menu, LPARAM at);

// Where a form dragged to (left, top) lands: edges within snap of the work
// area's edges stick to them, the right and bottom rules last.
POINT SnapToWorkArea(POINT pos, SIZE size, const RECT& work, int snap);
