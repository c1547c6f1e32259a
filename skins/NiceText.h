// The ZIP skin's passive controls: text, edit box, group box caption,
// window caption, frame animation and history plot. All drag the window.
#pragma once

#include <array>
#include <memory>

#include "NiceCtl.h"
#include "StdCtrls.h"

// The class library's edit and list box without their sunken edge.
class TFlatEdit : public classlib::TEdit {
protected:
  void CreateParams(classlib::TCreateParams& params) const override;
};

class TFlatListBox : public classlib::TListBox {
protected:
  void CreateParams(classlib::TCreateParams& params) const override;
};

// Shows text from the skin, a string entity or a string model; whichever wrote last is shown. Text
// is kept in the system's code page and converted only while painting.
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

// Wraps a real edit box and keeps it in step with a string entity in both directions. The entity
// holds the system's code page, the box UTF-8.
class TNiceEdit : public TNiceControl {
public:
  explicit TNiceEdit(TSkinResManager& resources) : TNiceControl(resources) {}
  ~TNiceEdit() override;
  void SkinLoaded() override;
  void OnEntityChange(TEntityHolder& holder) override;
  void EditChange();
  // Null until SkinLoaded has run.
  TFlatEdit* Box() const { return box_.get(); }

private:
  std::unique_ptr<TFlatEdit> box_;
  // True while EditChange is writing to the entity; OnEntityChange then leaves the box alone.
  bool updating_ = false;
};

class TNiceGroupBox : public TNiceControl {
public:
  explicit TNiceGroupBox(TSkinResManager& resources) : TNiceControl(resources) {}
  void DrawCaption();

protected:
  void Paint() override;
};

// Shows whether the form is active by switching colour and background picture as the timer ticks.
class TNiceCaption : public TNiceControl {
public:
  explicit TNiceCaption(TSkinResManager& resources) : TNiceControl(resources) {}
  ~TNiceCaption() override;
  void LoadFromNode(const TXMLNode& node) override;
  void SkinLoaded() override;
  void OnTimer(TEntityHolder& holder);
  // 0 is the active look, 1 the inactive one.
  void SetActiveLook(int index);
  bool HasColors = false;
  classlib::TColor ActiveColor = 0;
  classlib::TColor InactiveColor = 0;

private:
  // Set once the handler is registered; the destructor unsubscribes only then.
  bool timerSubscribed_ = false;
};

// Keeps no frame counter: the frame comes from the shared System.Timer value, so animations with
// equally many frames run in step.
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

// Samples are collected even while nothing is painted, so the plot has its history when it is
// shown.
class TNiceDiagram : public TNiceControl {
public:
  explicit TNiceDiagram(TSkinResManager& resources) : TNiceControl(resources) {}
  ~TNiceDiagram() override;
  void LoadFromNode(const TXMLNode& node) override;
  void OnTime(TEntityHolder& holder);
  void AddSample(std::int64_t value);
  std::string Source;
  // Newest first, and zero until filled, which plots as an empty column.
  std::array<std::int64_t, 400> Samples{};

protected:
  void Paint() override;

private:
  bool subscribed_ = false;
};
