// Named models: commands and values published under dotted names, found,
// watched, executed and set by name; and the notifier that carries their
// change notices and the core's tick list. Main thread only, no lock.
#pragma once

#include "Interfaces.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

// A parameterless method bound to its object. Two handlers are equal when
// they call the same method on the same object.
struct TBlindHandler {
  using TCode = void (*)(void*);
  TCode Code = nullptr;
  void* Object = nullptr;

  explicit operator bool() const { return Code != nullptr; }
  void operator()() const { Code(Object); }
  friend bool operator==(const TBlindHandler&, const TBlindHandler&) = default;
};

namespace detail {
template <auto Method, class T>
void CallBlindMethod(void* object) {
  (static_cast<T*>(object)->*Method)();
}
} // namespace detail

// MakeHandler<&TFoo::Tick>(this)
template <auto Method, class T>
TBlindHandler MakeHandler(T* object) {
  return TBlindHandler{&detail::CallBlindMethod<Method, T>, object};
}

// Handlers called in slot order. Removing a handler clears its slots in
// place; slots are never taken out, so handlers may add and remove
// subscriptions while a notification runs. A handler may even destroy the
// notifier: the walk then ends.
class TBlindNotifier {
public:
  TBlindNotifier() = default;
  TBlindNotifier(const TBlindNotifier& other) : handlers_(other.handlers_) {}
  TBlindNotifier& operator=(const TBlindNotifier& other);
  ~TBlindNotifier();

  void Add(TBlindHandler handler);
  void Remove(TBlindHandler handler);
  void Notify();
  const std::vector<TBlindHandler>& Handlers() const { return handlers_; }

private:
  std::vector<TBlindHandler> handlers_;
  bool* alive_ = nullptr;  // flag of the innermost running Notify
};

class TModelProxy;

// A named model. Interface references taken on it never free it: the
// reference count starts at 1 and models are freed explicitly, by the
// registry or by their creator.
class TModel : public virtual classlib::IInterface {
public:
  explicit TModel(TBlindHandler onChange = {});
  virtual ~TModel() = default;
  TModel(const TModel&) = delete;
  TModel& operator=(const TModel&) = delete;

  classlib::TResult QueryInterface(const classlib::TGUID& iid, void** object) override;
  std::uint32_t AddRef() override { return ++refCount_; }
  std::uint32_t Release() override { return --refCount_; }

  void Subscribe(TBlindHandler handler) { Notifier.Add(handler); }
  void Unsubscribe(TBlindHandler handler) { Notifier.Remove(handler); }
  // Tells the model's own subscribers, then those of its name.
  void Changed();
  TBlindHandler ChangedHandler() { return MakeHandler<&TModel::Changed>(this); }

  TBlindNotifier Notifier;
  TModelProxy* Proxy = nullptr; // the slot it is registered in

protected:
  // Held while one of the model's own calls runs (Changed, a command's
  // Execute): a model unregistered meanwhile is handed to itself and freed
  // when the outermost call returns.
  class TBusy {
  public:
    explicit TBusy(TModel& model) : model_(model) { ++model_.busy_; }
    ~TBusy();
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;

  private:
    TModel& model_;
  };

private:
  friend class TBasicModelManager;
  std::uint32_t refCount_ = 1;
  int busy_ = 0;
  std::unique_ptr<TModel> self_;
};

class ICommandModel : public virtual classlib::IInterface {
public:
  static constexpr classlib::TGUID IID = {
      0x8BBCA6EC, 0xDDE6, 0x429A, {0xBE, 0xA4, 0x47, 0xE0, 0xC9, 0x72, 0xEC, 0x77}};
  virtual void Execute() = 0;
  virtual bool IsEnabled() = 0;
};

class ISInt32Model : public virtual classlib::IInterface {
public:
  static constexpr classlib::TGUID IID = {
      0x80A1786F, 0x7483, 0x4794, {0x94, 0x42, 0x29, 0xE8, 0xDB, 0x65, 0x42, 0xB4}};
  virtual std::int32_t GetValue() = 0;
  virtual void SetValue(std::int32_t value) = 0;
};

class IStringModel : public virtual classlib::IInterface {
public:
  static constexpr classlib::TGUID IID = {
      0xB1B0BEE1, 0xA98F, 0x4277, {0x83, 0xC3, 0xB2, 0xDF, 0xFF, 0xF9, 0xE3, 0x2C}};
  virtual std::string GetValue() = 0;
  virtual void SetValue(const std::string& value) = 0;
};

class TCommandModel : public TModel, public ICommandModel {
public:
  explicit TCommandModel(TBlindHandler handler) : Handler(handler) {}
  classlib::TResult QueryInterface(const classlib::TGUID& iid, void** object) override;
  // Calls the handler unless the command is disabled or has none.
  void Execute() override;
  bool IsEnabled() override { return !Disabled; }

  bool Disabled = false;
  TBlindHandler Handler;
};

class TSInt32Model : public TModel, public ISInt32Model {
public:
  explicit TSInt32Model(std::int32_t value, TBlindHandler onChange = {})
      : TModel(onChange), value_(value) {}
  classlib::TResult QueryInterface(const classlib::TGUID& iid, void** object) override;
  std::int32_t GetValue() override { return value_; }
  // Notifies only when the value differs from the stored one.
  void SetValue(std::int32_t value) override;

private:
  std::int32_t value_;
};

class TStringModel : public TModel, public IStringModel {
public:
  explicit TStringModel(std::string value, TBlindHandler onChange = {})
      : TModel(onChange), value_(std::move(value)) {}
  classlib::TResult QueryInterface(const classlib::TGUID& iid, void** object) override;
  std::string GetValue() override { return value_; }
  // Notifies only when the text differs (case-sensitive).
  void SetValue(const std::string& value) override;

private:
  std::string value_;
};

// Publishes an object that it does not own (the playlist under "PlayList").
class TObjectModel : public TModel {
public:
  template <class T>
  explicit TObjectModel(T* object) : object_(object), type_(&typeid(T)) {}
  // The object when it is a T, else nullptr.
  template <class T>
  T* Object() const {
    return *type_ == typeid(T) ? static_cast<T*>(object_) : nullptr;
  }

private:
  void* object_;
  const std::type_info* type_;
};

// The one slot of a name, kept for the whole run.
class TModelProxy {
public:
  explicit TModelProxy(std::string name) : Name(std::move(name)) {}
  TModelProxy(const TModelProxy&) = delete;
  TModelProxy& operator=(const TModelProxy&) = delete;

  // Puts the model (or nothing) into the slot and tells the attach, then
  // the change subscribers.
  void Attach(TModel* model);

  TModel* Model = nullptr; // owned by the manager
  const std::string Name;  // as first asked for
  TBlindNotifier AttachNotifier;
  TBlindNotifier ChangeNotifier;
};

// The registry of named models. Any name asked for gets a slot, compared
// without regard to ASCII case. Registered models belong to the registry.
class TBasicModelManager {
public:
  TBasicModelManager() = default;
  // Reports and frees the models still registered.
  virtual ~TBasicModelManager();
  TBasicModelManager(const TBasicModelManager&) = delete;
  TBasicModelManager& operator=(const TBasicModelManager&) = delete;

  TModelProxy& GetProxy(std::string_view name);
  TModel* GetModel(std::string_view name) { return GetProxy(name).Model; }
  // Takes the model and attaches it to the name's slot. A model already
  // there is replaced; it stays alive until the registry is destroyed.
  TModelProxy& Register(std::string_view name, std::unique_ptr<TModel> model);
  // Empties the slot (its subscribers hear of it), then frees the model.
  void Unregister(std::string_view name);

  std::size_t ProxyCount() const { return proxies_.size(); }

private:
  std::vector<std::unique_ptr<TModelProxy>> proxies_;
  std::vector<std::unique_ptr<TModel>> models_;
};

class TModelManager : public TBasicModelManager {
public:
  void SubscribeAttach(std::string_view name, TBlindHandler handler);
  void UnsubscribeAttach(std::string_view name, TBlindHandler handler);
  // On both the attach and the change notices of the name.
  void Subscribe(std::string_view name, TBlindHandler handler);
  void Unsubscribe(std::string_view name, TBlindHandler handler);

  // Runs a command model, toggles an integer model between 0 and 1,
  // ignores anything else.
  void Execute(std::string_view name);
  std::int32_t GetInt(std::string_view name);
  std::string GetString(std::string_view name);
  void SetInt(std::string_view name, std::int32_t value);
  void SetString(std::string_view name, const std::string& value);
};

class TLazyModeller;

// The modeller's operations for one name; see TLazyModeller::Proxy.
class TLazyProxy {
public:
  explicit TLazyProxy(TLazyModeller& modeller) : Modeller(modeller) {}
  void SetInt(std::int32_t value);
  void SetString(const std::string& value);
  void SetCommand(TBlindHandler handler);
  // On the model's own notices, when the name holds a model.
  void Subscribe(TBlindHandler handler);

  std::string Name;
  TLazyModeller& Modeller;
};

// Registers models on first use and unregisters (and frees) what it
// registered when it is destroyed.
class TLazyModeller {
public:
  explicit TLazyModeller(TModelManager& manager) : Manager(manager), cursor_(*this) {}
  ~TLazyModeller() { UnregisterAll(); }
  TLazyModeller(const TLazyModeller&) = delete;
  TLazyModeller& operator=(const TLazyModeller&) = delete;

  bool HasModel(std::string_view name) { return Manager.GetModel(name) != nullptr; }
  // Registers a command when the name holds no model; an existing model
  // keeps its handler.
  void AddCommand(std::string_view name, TBlindHandler handler);
  // Register when missing, then set (an existing model takes the value).
  void AddInt(std::string_view name, std::int32_t value);
  void AddString(std::string_view name, const std::string& value);
  void SetCommand(std::string_view name, TBlindHandler handler) { AddCommand(name, handler); }
  void SetInt(std::string_view name, std::int32_t value) { AddInt(name, value); }
  void SetString(std::string_view name, const std::string& value) { AddString(name, value); }
  void UnregisterAll();
  // The one shared cursor, set to the name: use it at once, do not keep it.
  TLazyProxy& Proxy(std::string_view name);

  TModelManager& Manager;
  const std::vector<std::string>& Names() const { return names_; }

private:
  void Add(std::string_view name, std::unique_ptr<TModel> model);

  std::vector<std::string> names_;
  TLazyProxy cursor_;
};
