// The ZIP skin's passive controls: text, edit box, group box caption,
// window caption, frame animation and history plot. All drag the window.
#pragma once

#include <array>
#include <memory>

#include "NiceCtl.h"
#include "StdCtrls.h"

// A system control of the platform (EDIT, LISTBOX) inside a skin control,
// flat, with its notifications handed to a callback.
class TNiceSystemBox : public classlib::TSystemControl {
public:
  TNiceSystemBox(std::string systemClass, DWORD style) : TSystemControl(std::move(systemClass)), style_(style) {}
  std::function<void(WORD code)> OnNotify;
  std::function<void()> OnHandleCreated;

protected:
  void HandleCreated() override {
    if (OnHandleCreated) OnHandleCreated();
  }
  void CreateParams(classlib::TCreateParams& params) const override;
  void DefaultHandler(classlib::TMessage& message) override;

private:
  DWORD style_;
};

// Answers WM_CTLCOLOR* of a child box: the control's colour behind the text.
class TSolidBrush {
public:
  ~TSolidBrush();
  HBRUSH For(classlib::TColor color);

private:
  HBRUSH brush_ = nullptr;
  COLORREF color_ = 0;
};

class TNiceText : public TNiceControl {
public:
  explicit TNiceText(TSkinResManager& resources) : TNiceControl(resources) {}
  void LoadFromNode(const TXMLNode& node) override;
  void OnEntityChange(TEntityHolder& holder) override;
  void OnModelChange() override;
  std::string Text;
  int Justify = 0; // 0 left, 1 centre, 2 right

protected:
  void Paint() override;
};

class TNiceEdit : public TNiceControl {
public:
  explicit TNiceEdit(TSkinResManager& resources);
  ~TNiceEdit() override;
  void SkinLoaded() override;
  void OnEntityChange(TEntityHolder& holder) override;
  void EditChange();
  std::string EditText() const;
  TNiceSystemBox* Box() const { return box_.get(); }

private:
  std::unique_ptr<TNiceSystemBox> box_;
  bool updating_ = false;
  TSolidBrush brush_;
};

class TNiceGroupBox : public TNiceControl {
public:
  explicit TNiceGroupBox(TSkinResManager& resources) : TNiceControl(resources) {}
  void DrawCaption();

protected:
  void Paint() override;
};

class TNiceCaption : public TNiceControl {
public:
  explicit TNiceCaption(TSkinResManager& resources) : TNiceControl(resources) {}
  ~TNiceCaption() override;
  void LoadFromNode(const TXMLNode& node) override;
  void SkinLoaded() override;
  void OnTimer(TEntityHolder& holder);
  void SetActiveLook(int index);
  bool HasColors = false;
  classlib::TColor ActiveColor = 0;
  classlib::TColor InactiveColor = 0;

private:
  bool timerSubscribed_ = false;
};

class TNiceAnimation : public TNiceControl {
public:
  explicit TNiceAnimation(TSkinResManager& resources) : TNiceControl(resources) {}
  ~TNiceAnimation() override;
  void LoadFromNode(const TXMLNode& node) override;
  void OnTimer(TEntityHolder&) { Invalidate(); }
  TImagePack* Sequence = nullptr;

protected:
  void Paint() override;

private:
  bool subscribed_ = false;
};

class TNiceDiagram : public TNiceControl {
public:
  explicit TNiceDiagram(TSkinResManager& resources) : TNiceControl(resources) {}
  ~TNiceDiagram() override;
  void LoadFromNode(const TXMLNode& node) override;
  void OnTime(TEntityHolder& holder);
  void AddSample(std::int64_t value);
  std::string Source;
  std::array<std::int64_t, 400> Samples{};

protected:
  void Paint() override;

private:
  bool subscribed_ = false;
};
