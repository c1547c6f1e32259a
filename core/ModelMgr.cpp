/*
 * Connects named values and commands to their subscribers. A proxy stands for a name and outlives
 * the models attached to it, so handlers can subscribe before a model exists and stay subscribed
 * when it is replaced. Register and Unregister attach and detach models, and a model's change
 * reaches its own subscribers first and then those of its proxy. Handlers may unregister models or
 * destroy notifiers while they run, which is why the walks use an alive flag and the models a busy
 * count. TLazyModeller remembers the names it added so that it can remove them together.
 */
#include "ModelMgr.h"

#include "MultiLog.h"
#include "SysUtils.h"

#include <algorithm>
#include <utility>

using classlib::IInterface;
using classlib::ResultNoInterface;
using classlib::ResultOK;
using classlib::TGUID;
using classlib::TResult;

// ---- TBlindNotifier

void TBlindNotifier::Add(TBlindHandler handler) { handlers_.push_back(handler); }

// Slots are emptied, not erased, so the index of a running Notify stays right. A handler added
// twice loses both slots.
void TBlindNotifier::Remove(TBlindHandler handler) {
  for (auto& slot : handlers_)
    if (slot == handler) slot = {};
}

// alive_ is left out on purpose: it points into the stack frame of a walk over one particular
// notifier, and a copy would let the wrong object clear it.
TBlindNotifier& TBlindNotifier::operator=(const TBlindNotifier& other) {
  handlers_ = other.handlers_;
  return *this;
}

// alive_ is set only while Notify runs; otherwise there is no walk to stop.
TBlindNotifier::~TBlindNotifier() {
  if (alive_) *alive_ = false;
}

void TBlindNotifier::Notify() {
  // By index and by copy: a handler may add slots while we run. A handler
  // that destroys the notifier clears the flag; every running walk, the
  // nested ones first, then stops without touching it again.
  bool alive = true;
  // Saves the flag of the enclosing walk, if Notify was called from a handler of this same
  // notifier. The destructor clears only the innermost flag, and each walk passes the news
  // outwards.
  bool* const outer = std::exchange(alive_, &alive);
  // The size is read again each round, so a handler added during the walk is still called in it.
  for (std::size_t i = 0; i < handlers_.size(); ++i) {
    const TBlindHandler h = handlers_[i];
    if (h) h();
    if (!alive) {
      if (outer) *outer = false;
      return;
    }
  }
  alive_ = outer;
}

// ---- models

namespace {
// The cast to the interface comes before the conversion to void*, because an interface base may
// lie at another address than the object. The caller receives a counted reference.
template <class I, class T>
TResult Answer(T* self, void** object) {
  *object = static_cast<I*>(self);
  self->AddRef();
  return ResultOK;
}
} // namespace

TModel::TModel(TBlindHandler onChange) {
  if (onChange) Notifier.Add(onChange);
}

TResult TModel::QueryInterface(const TGUID& iid, void** object) {
  if (!object) return ResultNoInterface;
  *object = nullptr;
  if (iid == IInterface::IID) return Answer<IInterface>(this, object);
  return ResultNoInterface;
}

TModel::TBusy::~TBusy() {
  // Unregister stores a busy model in its own self_. The last running call moves it to a local,
  // which frees the model at the end of the block; nothing may touch model_ after that.
  if (--model_.busy_ == 0 && model_.self_) {
    const std::unique_ptr<TModel> doomed = std::move(model_.self_);  // frees the model
  }
}

void TModel::Changed() {
  // Keeps the model alive through both notifications. Proxy is read after the first one, because a
  // handler there may have unregistered the model and so cleared it.
  const TBusy busy(*this);
  Notifier.Notify();
  if (Proxy) Proxy->ChangeNotifier.Notify();
}

TResult TCommandModel::QueryInterface(const TGUID& iid, void** object) {
  if (object && iid == ICommandModel::IID) return Answer<ICommandModel>(this, object);
  return TModel::QueryInterface(iid, object);
}

void TCommandModel::Execute() {
  // The handler may unregister this very command.
  const TBusy busy(*this);
  if (!Disabled && Handler) Handler();
}

TResult TSInt32Model::QueryInterface(const TGUID& iid, void** object) {
  if (object && iid == ISInt32Model::IID) return Answer<ISInt32Model>(this, object);
  return TModel::QueryInterface(iid, object);
}

void TSInt32Model::SetValue(std::int32_t value) {
  // Setting the same value notifies nobody, which also ends loops of handlers that write the value
  // back. The new value is stored before Changed, so handlers read it.
  if (value == value_) return;
  value_ = value;
  Changed();
}

TResult TStringModel::QueryInterface(const TGUID& iid, void** object) {
  if (object && iid == IStringModel::IID) return Answer<IStringModel>(this, object);
  return TModel::QueryInterface(iid, object);
}

void TStringModel::SetValue(const std::string& value) {
  if (value == value_) return;
  value_ = value;
  Changed();
}

// ---- registry

void TModelProxy::Attach(TModel* model) {
  // Model is set first, so handlers see the new state, or null after a detach. A handler added by
  // TModelManager::Subscribe sits in both lists and is called twice per attach.
  Model = model;
  AttachNotifier.Notify();
  ChangeNotifier.Notify();
}

TBasicModelManager::~TBasicModelManager() {
  Log("TBasicModelManager.Destroy: Proxies left=" + classlib::IntToStr(proxies_.size()));
  for (auto& proxy : proxies_) {
    if (!proxy->Model) continue;
    Log("!TBasicModelManager.Destroy: Not freed entity=\"" + proxy->Name + "\"");
    proxy->Model = nullptr;
  }
  // Models go first, since they hold plain pointers to their proxies.
  models_.clear();
  proxies_.clear();
}

TModelProxy& TBasicModelManager::GetProxy(std::string_view name) {
  for (auto& proxy : proxies_)
    if (classlib::SameText(proxy->Name, name)) return *proxy;
  // Asking for an unknown name creates its proxy. References stay valid as the list grows, because
  // the list holds pointers, and proxies are removed only when the manager is destroyed.
  return *proxies_.emplace_back(std::make_unique<TModelProxy>(std::string(name)));
}

TModelProxy& TBasicModelManager::Register(std::string_view name, std::unique_ptr<TModel> model) {
  TModelProxy& proxy = GetProxy(name);
  TModel* raw = model.get();
  if (model) {
    model->Proxy = &proxy;
    models_.push_back(std::move(model));
  }
  // Attach comes last because it runs handlers, which may already look up or unregister the model.
  proxy.Attach(raw);
  return proxy;
}

void TBasicModelManager::Unregister(std::string_view name) {
  TModelProxy& proxy = GetProxy(name);
  TModel* model = proxy.Model;
  if (!model) return;
  // Subscribers learn of the detach while the model is still alive. A nested Unregister of this
  // name finds no model and returns.
  proxy.Attach(nullptr);
  if (model->Proxy == &proxy) model->Proxy = nullptr;
  // Searched only after the handlers ran, since they may have changed the list.
  auto owned = std::find_if(models_.begin(), models_.end(),
                            [model](const auto& m) { return m.get() == model; });
  if (owned == models_.end()) return;
  // A model one of whose own calls is running (a handler of its change
  // notice or its command unregistered it) is freed when that call ends.
  if (model->busy_ > 0) model->self_ = std::move(*owned);
  // Frees the model, or just drops the emptied slot when the model was moved to self_.
  models_.erase(owned);
}

// ---- typed access

void TModelManager::SubscribeAttach(std::string_view name, TBlindHandler handler) {
  GetProxy(name).AttachNotifier.Add(handler);
}

void TModelManager::UnsubscribeAttach(std::string_view name, TBlindHandler handler) {
  GetProxy(name).AttachNotifier.Remove(handler);
}

void TModelManager::Subscribe(std::string_view name, TBlindHandler handler) {
  TModelProxy& proxy = GetProxy(name);
  proxy.AttachNotifier.Add(handler);
  proxy.ChangeNotifier.Add(handler);
}

void TModelManager::Unsubscribe(std::string_view name, TBlindHandler handler) {
  TModelProxy& proxy = GetProxy(name);
  proxy.AttachNotifier.Remove(handler);
  proxy.ChangeNotifier.Remove(handler);
}

void TModelManager::Execute(std::string_view name) {
  Log("Execute:" + std::string(name));
  TModel* model = GetModel(name);
  if (auto* command = dynamic_cast<TCommandModel*>(model)) {
    command->Execute();
  } else if (auto* integer = dynamic_cast<TSInt32Model*>(model)) {
    // An integer model acts as a switch: 0 becomes 1, and 1 or 5 becomes 0. Other models and
    // unknown names are only logged.
    integer->SetValue(integer->GetValue() == 0 ? 1 : 0);
  }
}

std::int32_t TModelManager::GetInt(std::string_view name) {
  auto* model = dynamic_cast<TSInt32Model*>(GetModel(name));
  return model ? model->GetValue() : 0;
}

std::string TModelManager::GetString(std::string_view name) {
  auto* model = dynamic_cast<TStringModel*>(GetModel(name));
  return model ? model->GetValue() : std::string();
}

void TModelManager::SetInt(std::string_view name, std::int32_t value) {
  if (auto* model = dynamic_cast<TSInt32Model*>(GetModel(name))) model->SetValue(value);
}

void TModelManager::SetString(std::string_view name, const std::string& value) {
  if (auto* model = dynamic_cast<TStringModel*>(GetModel(name))) model->SetValue(value);
}

// ---- lazy registration

void TLazyModeller::Add(std::string_view name, std::unique_ptr<TModel> model) {
  Manager.Register(name, std::move(model));
  names_.emplace_back(name);
}

void TLazyModeller::AddCommand(std::string_view name, TBlindHandler handler) {
  // An existing model keeps its handler; the new one is then ignored.
  if (!HasModel(name)) Add(name, std::make_unique<TCommandModel>(handler));
}

void TLazyModeller::AddInt(std::string_view name, std::int32_t value) {
  if (!HasModel(name)) Add(name, std::make_unique<TSInt32Model>(value));
  // Updates a model that was already there. For one just created with this value, SetInt finds it
  // equal and sends no second notice.
  Manager.SetInt(name, value);
}

void TLazyModeller::AddString(std::string_view name, const std::string& value) {
  if (!HasModel(name)) Add(name, std::make_unique<TStringModel>(value));
  Manager.SetString(name, value);
}

void TLazyModeller::UnregisterAll() {
  // Subscribers may register models through this modeller while we walk:
  // walk a snapshot, then whatever they added, a bounded number of times.
  constexpr int kMaxPasses = 16;
  for (int pass = 0; pass < kMaxPasses && !names_.empty(); ++pass) {
    // Emptying names_ first lets names added by handlers collect there for the next pass.
    const std::vector<std::string> names = std::exchange(names_, {});
    for (const auto& name : names) Manager.Unregister(name);
  }
  if (!names_.empty()) {
    Log("!TLazyModeller.UnregisterAll: models still registering, left=" + classlib::IntToStr(names_.size()));
  }
}

TLazyProxy& TLazyModeller::Proxy(std::string_view name) {
  // One cursor serves all calls: after Proxy("A") and Proxy("B"), both references act on "B", so
  // use the result at once.
  cursor_.Name = name;
  return cursor_;
}

void TLazyProxy::SetInt(std::int32_t value) { Modeller.SetInt(Name, value); }
void TLazyProxy::SetString(const std::string& value) { Modeller.SetString(Name, value); }
void TLazyProxy::SetCommand(TBlindHandler handler) { Modeller.SetCommand(Name, handler); }

void TLazyProxy::Subscribe(TBlindHandler handler) {
  // Subscribes to the present model only; without one nothing is remembered, unlike
  // TModelManager::Subscribe.
  if (TModel* model = Modeller.Manager.GetModel(Name)) model->Subscribe(handler);
}
