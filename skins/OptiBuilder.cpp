/*
 * Loads a skin package into the resource store and turns its control definitions into live
 * controls. A skin has to be loaded before building, since definitions are looked up in the loaded
 * XML tree. Building is recursive: the element's type picks a factory, the wrapper creates the
 * control, and the children are built beneath that control.
 */
#include "OptiBuilder.h"

#include "MultiLog.h"
#include "SysUtils.h"

using classlib::SameText;

namespace {
template <class T>
std::unique_ptr<TOptiWrapper> Make() {
  return std::make_unique<T>();
}
} // namespace

TOptiBuilder::TOptiBuilder() {
  RegisterType("Dummy", &Make<TOptiWrapper>);
  RegisterType("GfxBtn", &Make<TOptiButtonWrapper>);
  RegisterType("Panel", &Make<TOptiPanelWrapper>);
  RegisterType("Seeker", &Make<TOptiSeekerWrapper>);
  RegisterType("Text", &Make<TOptiTextWrapper>);
  RegisterType("Slider", &Make<TOptiSliderWrapper>);
}

void TOptiBuilder::RegisterType(std::string name, TWrapperFactory factory) {
  types_.push_back({std::move(name), factory});
}

void TOptiBuilder::LoadSkin(const std::string& path) {
  if (classlib::DirectoryExists(path)) {
    TDirStrPack pack(classlib::IncludeTrailingPathDelimiter(path));
    Resource.Load(pack);
    return;
  }
  classlib::TFileStream file(path, classlib::fmOpenRead | classlib::fmShareDenyNone);
  LoadSkinFromStream(file);
}

void TOptiBuilder::LoadSkinFromStream(classlib::TStream& stream) {
  TZIPStrPack pack(stream);
  Resource.Load(pack);
}

std::unique_ptr<TOptiWrapper> TOptiBuilder::BuildControl(std::string_view id, classlib::TWinControl* parent) {
  const TXMLNode* root = Resource.Root();
  if (!root) return nullptr;
  for (const auto& child : root->Children()) {
    if (!SameText(child->Name, "CTLDEF") || !SameText(child->GetAttr("id"), id)) continue;
    std::unique_ptr<TOptiWrapper> wrapper = BuildNode(*child, parent);
    // The caller keeps the top control through its wrapper.
    if (parent && wrapper && wrapper->Control) {
      // Building handed the control to the parent as a component. Ownership moves to the wrapper
      // here, so dropping the wrapper destroys the control. Without a parent the wrapper owns it
      // already.
      std::unique_ptr<classlib::TComponent> owned = parent->RemoveComponent(*wrapper->Control);
      wrapper->OwnedControl.reset(static_cast<classlib::TWinControl*>(owned.release()));
    }
    return wrapper;
  }
  return nullptr;
}

std::unique_ptr<TOptiWrapper> TOptiBuilder::BuildNode(const TXMLNode& element, classlib::TWinControl* parent,
                                                      int depth) {
  const std::string type = element.GetAttr("type");
  TWrapperFactory factory = &Make<TOptiWrapper>;
  // The loop runs to the end, so the last registration of a name wins; an unknown type keeps the
  // placeholder factory.
  for (const TType& t : types_)
    if (SameText(t.Name, type)) factory = t.Factory;
  std::unique_ptr<TOptiWrapper> wrapper = factory();
  // Init comes first because CreateControl reads the element and builder it stores.
  wrapper->Init(element, *this, parent);
  wrapper->CreateControl();
  for (const auto& child : element.Children()) {
    // The top element has depth 1, so an element at depth 32 is still built but its children are
    // not.
    if (depth >= MaxDepth) {
      Log("!TOptiBuilder.BuildNode: controls nested deeper than 32 levels are skipped");
      break;
    }
    // The child's wrapper is dropped at once; its control lives on, owned by the parent control.
    BuildNode(*child, wrapper->Control, depth + 1);
  }
  return wrapper;
}

TBitmap32 TOptiBuilder::GetImage(std::string_view areaName) const {
  TOptiArea area;
  Resource.GetArea(areaName, area);
  return AreaBitmap(area);
}

void TOptiBuilder::Clear() { Resource.Clear(); }
