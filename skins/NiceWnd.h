// The top control of a skin window, the borderless form it fills, and the
// grip that resizes its parent.
#pragma once

#include <memory>

#include "Forms.h"
#include "NiceCtl.h"

class TSkinWindow;

class TSkinForm : public classlib::TForm {
public:
  explicit TSkinForm(TSkinResManager& resources);

  int MinWidth = 50;
  int MinHeight = 50;
  int ResizeBorder = 0;
  TSkinWindow* Window = nullptr;
  TSkinResMenu* Popup = nullptr; // the window's context menu
  std::string Name;

  // The hit-test code of a screen point for a form at (left, top) of that size.
  static LRESULT HitTest(int x, int y, int width, int height, int border);
  // The proposed rectangle after edge snapping and the minimum size.
  static RECT Sizing(WPARAM edge, RECT r, const RECT& work, int snap, int minWidth, int minHeight);

protected:
  bool CanResize(int& newWidth, int& newHeight) override;

private:
  void WMNCHitTest(classlib::TMessage& message);
  void WMSizing(classlib::TMessage& message);
  void WMMouseWheel(classlib::TMessage& message);
  void WMSysCommand(classlib::TMessage& message);
  void WMContextMenu(classlib::TMessage& message);

  TSkinResManager& resources_;
};

class TSkinWindow : public TNiceControl {
public:
  explicit TSkinWindow(TSkinResManager& resources);
  ~TSkinWindow() override;
  void LoadFromNode(const TXMLNode& node) override;
  TSkinForm& Form() { return *form_; }

protected:
  void Resize() override;

private:
  void WMNCHitTest(classlib::TMessage& message);
  std::unique_ptr<TSkinForm> form_;
};

class TNiceResizer : public TNiceControl {
public:
  explicit TNiceResizer(TSkinResManager& resources);
  void LoadFromNode(const TXMLNode& node) override;
  void BeginResize();
  void ResizeParent();
  bool Vertical = false;

protected:
  void MouseDown(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;
  void MouseMove(classlib::TShiftState shift, int x, int y) override;

private:
  POINT start_{};
  int startSize_ = 0;
};
