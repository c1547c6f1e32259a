/*
 * Loads a ZIP skin into an XML document and a resource manager, then builds windows from that
 * document on request. Loading first empties the previous skin, then parses interface.xml and
 * hands its root to the resources. CreateWindow finds a WINDOW element, and BuildControl walks
 * down from it, turning tags into controls through the class table and expanding GROUP elements
 * from TGROUP templates. The tree is finished, given window handles and shaped only once it is
 * whole. Without a loaded document CreateWindow returns null.
 */
#include "NiceSkin.h"

#include <algorithm>

#include "MultiLog.h"
#include "NiceButtons.h"
#include "NiceLogic.h"
#include "NicePages.h"
#include "NiceSlider.h"
#include "NiceText.h"
#include "Streams.h"
#include "SysUtils.h"

using classlib::SameText;

// Working state of one CreateWindow call. Root owns the top control and, through it, the tree, so
// an abandoned build is freed with this struct.
struct TNiceSkin::TBuild {
  std::unique_ptr<TNiceControl> Root;
  // The templates being expanded on the way down.
  std::vector<const TXMLNode*> Templates;
  int Count = 0;
  bool TooDeepLogged = false;
  bool TooManyLogged = false;
};

TNiceSkin::TNiceSkin(TModelManager* models) {
  Resources.Entities = &entities_;
  Resources.Language = &language_;
  Resources.Keys = &keys_;
  Resources.Models = models;
  RegisterClass<TSkinWindow>("WINDOW");
  RegisterClass<TNiceControl>("PANEL");
  RegisterClass<TNiceButton>("BUTTON");
  RegisterClass<TNiceGroupBox>("GROUPBOX");
  RegisterClass<TNiceCheckBox>("CHECKBOX");
  RegisterClass<TNiceRadioList>("RADIOLIST");
  RegisterClass<TNiceCaption>("CAPTION");
  RegisterClass<TNiceMenuBar>("MENUBAR");
  RegisterClass<TNiceResizer>("RESIZER");
  RegisterClass<TNiceSlider>("SLIDER");
  RegisterClass<TNiceTimeSlider>("TIMESLIDER");
  RegisterClass<TNiceText>("TEXT");
  RegisterClass<TNiceLink>("LINK");
  RegisterClass<TNiceEdit>("EDIT");
  RegisterClass<TNiceAnimation>("ANIMATION");
  RegisterClass<TNiceDiagram>("DIAGRAM");
  RegisterClass<TNiceTabs>("TABS");
  RegisterClass<TNiceTabs2>("TABS2");
  RegisterClass<TNicePages>("PAGES");
  RegisterClass<TNiceListBox>("LISTBOX");
}

// The managers Resources points to are declared after it and would be destroyed before it, so it
// is emptied here while they still exist.
TNiceSkin::~TNiceSkin() { Clear(); }

void TNiceSkin::Clear() {
  Resources.Clear();
  Document.Clear();
}

void TNiceSkin::LoadFromZIP(classlib::TStream& file) {
  Log("+TSkin.LoadFromZIP");
  try {
    TCachedStream cached(file, 16384, 2);
    TZIPStrPack pack(cached);
    Load(pack);
  } catch (...) {
  }
  Log("-TSkin.LoadFromZIP");
}

void TNiceSkin::Load(TStreamPack& pack) {
  // Runs before anything is read, so a failed load leaves an empty or partly filled skin, not the
  // previous one.
  Clear();
  try {
    std::unique_ptr<classlib::TStream> member = pack.GetStream("interface.xml");
    if (!member) return;
    {
      TCachedStream cached(*member, 16384, 4);
      Document.LoadFromStream(cached);
    }
    if (Document.Root) Resources.Load(*Document.Root, pack);
  } catch (...) {
  }
}

const TXMLNode* TNiceSkin::FindNode(const TXMLNode* node, const std::string& tag, const std::string& id) const {
  return nicelogic::FindNode(node, tag, id);
}

std::unique_ptr<TNiceControl> TNiceSkin::CreateControl(const std::string& tag) {
  for (auto it = Classes.rbegin(); it != Classes.rend(); ++it)
    if (SameText(it->Tag, tag)) return it->Create(Resources);
  // An unknown tag still gets a control, so its children have a parent to be built into.
  return std::make_unique<TNiceControl>(Resources);
}

TNiceControl* TNiceSkin::BuildControl(TNiceControl* owner, const TXMLNode* element, TBuild& build, int depth) {
  if (!element) return nullptr;
  if (depth > MaxDepth) {
    if (!build.TooDeepLogged) Log("!TNiceSkin.BuildControl: more than 32 levels, the deeper ones are skipped");
    build.TooDeepLogged = true;
    return nullptr;
  }
  if (build.Count >= MaxControls) {
    if (!build.TooManyLogged) Log("!TNiceSkin.BuildControl: more than 3000 controls, the rest are skipped");
    build.TooManyLogged = true;
    return nullptr;
  }
  auto place = [&](std::unique_ptr<TNiceControl> made) -> TNiceControl* {
    TNiceControl* control = made.get();
    if (owner) {
      owner->InsertComponent(std::move(made));
      control->SetParent(owner);
    } else {
      build.Root = std::move(made);
    }
    return control;
  };
  TNiceControl* control = nullptr;
  bool withChildren = true;
  if (SameText(element->Name, "GROUP")) {
    const std::string group = element->GetAttr("group");
    const TXMLNode* tmpl = Document.Root ? FindNode(Document.Root.get(), "TGROUP", group) : nullptr;
    // A template already on the stack is being expanded further up; expanding it again would
    // repeat until a limit stopped it.
    if (tmpl && std::find(build.Templates.begin(), build.Templates.end(), tmpl) != build.Templates.end()) {
      Log("!TNiceSkin.BuildControl: the template " + group + " includes itself, an empty panel stands for it");
      control = place(std::make_unique<TNiceControl>(Resources));
      withChildren = false;
    } else if (tmpl) {
      build.Templates.push_back(tmpl);
      // Same depth, because the template and the GROUP share one control. It is loaded from the
      // template here and from the GROUP's own attributes below, and the template's children come
      // before the GROUP's.
      control = BuildControl(owner, tmpl, build, depth);
      build.Templates.pop_back();
      if (!control) return nullptr;
    } else {
      control = place(std::make_unique<TNiceControl>(Resources));
    }
  } else {
    control = place(CreateControl(element->Name));
  }
  control->LoadFromNode(*element);
  // The template's call has already added one, so an expanded GROUP uses up two of the allowed
  // 3000.
  ++build.Count;
  if (withChildren)
    for (const auto& child : element->Children()) BuildControl(control, child.get(), build, depth + 1);
  return control;
}

std::unique_ptr<TSkinWindow> (TNiceSkin::CreateWindow)(const std::string& id) {
  const TXMLNode* element = Document.Root ? FindNode(Document.Root.get(), "WINDOW", id) : nullptr;
  if (!element) return nullptr;
  TBuild build;
  BuildControl(nullptr, element, build, 0);
  auto* window = dynamic_cast<TSkinWindow*>(build.Root.get());
  if (!window) return nullptr;
  // Given up only after the cast succeeded; on the early return above, build still frees the root.
  build.Root.release();
  std::unique_ptr<TSkinWindow> result(window);
  result->SkinLoaded();
  // Regions need the windows: made now, then every control is shaped.
  result->Form().HandleNeeded();
  std::vector<TNiceControl*> todo{result.get()};
  while (!todo.empty()) {
    TNiceControl* control = todo.back();
    todo.pop_back();
    control->Reshape();
    for (std::size_t i = 0; i < control->ComponentCount(); ++i)
      if (auto* child = dynamic_cast<TNiceControl*>(&control->Components(i))) todo.push_back(child);
  }
  return result;
}
