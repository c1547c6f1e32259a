/*
 * Connects entities with their listeners through holders found by name. GetHolder creates a
 * missing holder, so subscribing, registering and reading may come in any order. Registering an
 * entity or setting its value notifies the holder's subscribers, while Execute calls the entity's
 * own handler instead.
 */
#include "Entities.h"

#include "MultiLog.h"
#include "SysUtils.h"

void TEntityHolder::Unsubscribe(TEntityHandler handler) {
  // Slots are emptied, not erased, so a NotifyAll loop in progress keeps its indexes and skips
  // nobody.
  for (auto& slot : subscribers_)
    if (slot == handler) slot = {};
}

void TEntityHolder::NotifyAll() {
  // Slots added meanwhile wait for the next notification.
  const std::size_t count = subscribers_.size();
  for (std::size_t i = 0; i < count; ++i) {
    // Copied because a handler that subscribes may reallocate the vector during the call.
    const TEntityHandler handler = subscribers_[i];
    if (handler) handler(*this);
  }
}

void TEntityHolder::NotifyOwner() {
  if (!Entity) {
    Log("TEntityHolder(" + Name + ").NotifyOwner - !not(Assigned(Entity))");
    return;
  }
  if (!Entity->OwnerCallback) return;
  Log("TEntityHolder(" + Name + ").NotifyOwner");
  Entity->OwnerCallback(*this);
}

TEntityManager::~TEntityManager() {
  Log("TEntityManager.Destroy: Entity holders left=" + classlib::IntToStr(static_cast<std::int64_t>(holders_.size())));
  for (const auto& holder : holders_)
    if (holder->Entity) Log("TEntityManager.Destroy: Not freed entity=" + holder->Name);
}

std::string TEntityManager::EntityName(std::string_view text) {
  return std::string(text.substr(0, text.find('(')));
}

// Drops the last character unseen, taking it for the closing parenthesis: "Seek(10)" gives "10",
// "Seek(" gives an empty string.
std::string TEntityManager::EntityArg(std::string_view text) {
  const auto open = text.find('(');
  if (open == std::string_view::npos) return {};
  const auto rest = text.substr(open + 1);
  return std::string(rest.empty() ? rest : rest.substr(0, rest.size() - 1));
}

TEntityHolder& TEntityManager::GetHolder(std::string_view text) {
  const std::string name = EntityName(text);
  for (auto it = holders_.rbegin(); it != holders_.rend(); ++it)
    if (classlib::SameText((*it)->Name, name)) return **it;
  // Held by pointer, so references handed out earlier survive the vector's growth, even when a
  // handler adds holders during a notification.
  holders_.push_back(std::make_unique<TEntityHolder>(name));
  return *holders_.back();
}

void TEntityManager::Execute(std::string_view command) {
  Log("TEntityManager.Execute(" + std::string(command) + ")");
  TEntityHolder& holder = GetHolder(command);
  // An empty holder matches neither cast, so a command for an unregistered name does nothing
  // beyond creating its holder.
  if (auto* basic = dynamic_cast<TBasicEntity*>(holder.Entity)) {
    if (basic->OnExecute) basic->OnExecute(holder);
  } else if (auto* text = dynamic_cast<TStringEntity*>(holder.Entity)) {
    // Stored before the call so that OnChange sees the new argument.
    text->Value = EntityArg(command);
    if (text->OnChange) text->OnChange(holder);
  }
}

TEntityHolder& TEntityManager::RegisterEntity(std::string_view name, TEntity* entity) {
  TEntityHolder& holder = GetHolder(name);
  holder.Entity = entity;
  // A null entity withdraws the current one; subscribers are still notified below and find Entity
  // null.
  if (entity) entity->Holder = &holder;
  holder.NotifyAll();
  return holder;
}

std::int64_t TEntityManager::GetInt64(std::string_view name) {
  auto* basic = dynamic_cast<TBasicEntity*>(GetHolder(name).Entity);
  // 0 also stands for a name with no entity or one of another kind.
  return basic ? basic->Value : 0;
}

std::string TEntityManager::GetString(std::string_view name) {
  auto* text = dynamic_cast<TStringEntity*>(GetHolder(name).Entity);
  return text ? text->Value : std::string();
}

void TEntityManager::SetInt64(std::string_view name, std::int64_t value) {
  TEntityHolder& holder = GetHolder(name);
  if (auto* basic = dynamic_cast<TBasicEntity*>(holder.Entity)) {
    basic->Value = value;
    // Notifies even when the value is unchanged, so a handler that sets the same name again would
    // recurse.
    holder.NotifyAll();
  }
}

void TEntityManager::SetString(std::string_view name, const std::string& value) {
  TEntityHolder& holder = GetHolder(name);
  if (auto* text = dynamic_cast<TStringEntity*>(holder.Entity)) {
    text->Value = value;
    holder.NotifyAll();
  }
}

void TEntityManager::PushToQueue(const std::string& command) {
  Log("TEntityManager.PushToQueue(" + command + ")");
  // An empty command is logged but not queued.
  if (!command.empty()) queue_.push_back(command);
}
