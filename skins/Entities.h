// Named entities of a ZIP skin: holders that controls subscribe to by name,
// entities registered into them by their owners, and Name(argument) commands.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ModelMgr.h"

class TEntityHolder;

// A method bound to its object, called with the holder.
struct TEntityHandler {
  using TCode = void (*)(void*, TEntityHolder&);
  TCode Code = nullptr;
  void* Object = nullptr;

  explicit operator bool() const { return Code != nullptr; }
  void operator()(TEntityHolder& holder) const { Code(Object, holder); }
  friend bool operator==(const TEntityHandler&, const TEntityHandler&) = default;
};

namespace detail {
template <auto Method, class T>
void CallEntityMethod(void* object, TEntityHolder& holder) {
  (static_cast<T*>(object)->*Method)(holder);
}
} // namespace detail

// MakeEntityHandler<&TFoo::Changed>(this)
template <auto Method, class T>
TEntityHandler MakeEntityHandler(T* object) {
  return TEntityHandler{&detail::CallEntityMethod<Method, T>, object};
}

class TEntity : public TModel {
public:
  TEntity() = default;
  bool Enabled = true;
  TEntityHandler OwnerCallback;
  TEntityHolder* Holder = nullptr;
};

class TBasicEntity : public TEntity {
public:
  std::int64_t LowerLimit = 0;
  std::int64_t Value = 0;
  std::int64_t UpperLimit = 0;
  TEntityHandler OnExecute;
};

class TStringEntity : public TEntity {
public:
  std::string Value;
  TEntityHandler OnChange;
};

class TStringListEntity : public TEntity {
public:
  explicit TStringListEntity(TEntityHandler ownerCallback) { OwnerCallback = ownerCallback; }
  std::int32_t Index = 0;
  std::vector<std::string> List;
};

class TEntityHolder {
public:
  explicit TEntityHolder(std::string name) : Name(std::move(name)) {}
  TEntityHolder(const TEntityHolder&) = delete;
  TEntityHolder& operator=(const TEntityHolder&) = delete;

  void Subscribe(TEntityHandler handler) { subscribers_.push_back(handler); }
  // Empties every slot of the handler; slots are never taken out.
  void Unsubscribe(TEntityHandler handler);
  // In slot order over the slots present at the start; handlers may
  // subscribe and unsubscribe meanwhile.
  void NotifyAll();
  void NotifyOwner();
  std::size_t SlotCount() const { return subscribers_.size(); }

  const std::string Name;
  TEntity* Entity = nullptr; // not owned

private:
  std::vector<TEntityHandler> subscribers_;
};

class TEntityManager {
public:
  TEntityManager() = default;
  // Logs the holders left and the entities never withdrawn.
  ~TEntityManager();
  TEntityManager(const TEntityManager&) = delete;
  TEntityManager& operator=(const TEntityManager&) = delete;

  // Never nil; holders keep their address until the manager goes.
  TEntityHolder& GetHolder(std::string_view text);
  void Execute(std::string_view command);
  TEntityHolder& RegisterEntity(std::string_view name, TEntity* entity);
  static std::string EntityName(std::string_view text);
  static std::string EntityArg(std::string_view text);
  std::int64_t GetInt64(std::string_view name);
  std::string GetString(std::string_view name);
  void SetInt64(std::string_view name, std::int64_t value);
  void SetString(std::string_view name, const std::string& value);
  void Subscribe(std::string_view name, TEntityHandler handler) { GetHolder(name).Subscribe(handler); }
  void Unsubscribe(std::string_view name, TEntityHandler handler) { GetHolder(name).Unsubscribe(handler); }
  void PushToQueue(const std::string& command);

  std::size_t HolderCount() const { return holders_.size(); }
  const std::vector<std::string>& Queue() const { return queue_; }
  // Expires with the manager: a call queued for later checks it first.
  std::weak_ptr<const void> Lifetime() const { return lifetime_; }

private:
  std::vector<std::unique_ptr<TEntityHolder>> holders_;
  std::vector<std::string> queue_;
  std::shared_ptr<const void> lifetime_ = std::make_shared<char>();
};
