// The entry point of the classic skin layer: loads a skin package (a
// folder, a package file or a stream holding one), builds its control
// definitions into window controls and cuts its areas into pictures.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CmdC.h"
#include "OptiCtl.h"

class TOptiBuilder {
public:
  using TWrapperFactory = std::unique_ptr<TOptiWrapper> (*)();

  // Registers Dummy, GfxBtn, Panel, Seeker, Text and Slider.
  TOptiBuilder();
  void RegisterType(std::string name, TWrapperFactory factory);

  // A folder or a package file; errors of the files pass to the caller.
  void LoadSkin(const std::string& path);
  // A package (ZIP) in the stream, which stays the caller's.
  void LoadSkinFromStream(classlib::TStream& stream);
  // The first definition (CTLDEF) of that id, any case, built under the
  // parent; nil for an unknown id.
  std::unique_ptr<TOptiWrapper> BuildControl(std::string_view id, classlib::TWinControl* parent);
  // Builds the element and, below it, its children; deeper than
  // MaxDepth levels nothing is built.
  std::unique_ptr<TOptiWrapper> BuildNode(const TXMLNode& element, classlib::TWinControl* parent, int depth = 1);
  // A copy of the area; 0 x 0 for an unknown name.
  TBitmap32 GetImage(std::string_view areaName) const;
  void Clear();

  static constexpr int MaxDepth = 32;

  TOptiResource Resource;
  TOptiPlayerAccess Player;
  // The key names of the buttons' hints, renewed with every button.
  std::unique_ptr<TCommandCenter> KeyTable;

private:
  struct TType {
    std::string Name;
    TWrapperFactory Factory;
  };
  std::vector<TType> types_;
};
