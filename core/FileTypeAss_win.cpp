/*
 * Writes the shell entries of a file type and of DVDs under HKEY_CLASSES_ROOT, and undoes them
 * from backups stored beside the replaced values. An extension's key names a program identifier;
 * OpenProgID settles it and leaves it in KeyPath, from which the setters build the paths they
 * open. SetDefault saves and replaces a key's default value, RestoreDefault puts it back, and
 * Unregister walks the same keys in reverse effect. What to undo is read from the registry, not
 * from the objects, so a later run can do it, provided it uses the same prefix.
 */
#include "FileTypeAss.h"

#include "SysUtils.h"

#include <windows.h>

#include <shlobj.h>

namespace {
// One open key under HKEY_CLASSES_ROOT; closed with the object.
class TRegKey {
public:
  TRegKey() = default;
  // A copy would close the same handle a second time.
  TRegKey(const TRegKey&) = delete;
  TRegKey& operator=(const TRegKey&) = delete;
  ~TRegKey() { Close(); }

  // Closes the key held before, so one object can step through several paths. With create an
  // existing key is opened with its content intact. After a failure no key is held.
  bool Open(const std::string& path, bool create, REGSAM access = KEY_ALL_ACCESS, HKEY root = HKEY_CLASSES_ROOT) {
    Close();
    const LONG r = create ? RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, access, nullptr, &key_, nullptr)
                          : RegOpenKeyExA(root, path.c_str(), 0, access, &key_);
    if (r != ERROR_SUCCESS) key_ = nullptr;
    return key_ != nullptr;
  }
  void Close() {
    if (key_) RegCloseKey(key_);
    key_ = nullptr;
  }
  HKEY Handle() const { return key_; }

  // Asks for the size first, then for the bytes. The data keeps its terminating NUL and its type,
  // so WriteRaw can store an exact copy.
  bool ReadRaw(const std::string& name, DWORD& type, std::string& data) const {
    DWORD size = 0;
    if (RegQueryValueExA(key_, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
    data.assign(size, '\0');
    if (RegQueryValueExA(key_, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
        ERROR_SUCCESS)
      return false;
    // The second call reports the bytes it really delivered, which may be fewer than first
    // announced.
    data.resize(size);
    return true;
  }
  bool WriteRaw(const std::string& name, DWORD type, const std::string& data) const {
    return RegSetValueExA(key_, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                          static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
  }
  bool ValueExists(const std::string& name) const {
    return RegQueryValueExA(key_, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  }
  // A string value as text (up to its first NUL); empty when missing.
  std::string ReadString(const std::string& name) const {
    DWORD type = 0;
    std::string data;
    if (!ReadRaw(name, type, data)) return "";
    return data.substr(0, data.find('\0'));
  }
  bool WriteString(const std::string& name, const std::string& value) const {
    // REG_SZ data includes the terminating NUL, hence the extra byte: "Play" is stored as 5 bytes.
    return WriteRaw(name, REG_SZ, std::string(value.c_str(), value.size() + 1));
  }
  void DeleteValue(const std::string& name) const { RegDeleteValueA(key_, name.c_str()); }
  bool HasSubKey(const std::string& name) const {
    HKEY sub = nullptr;
    if (RegOpenKeyExA(key_, name.c_str(), 0, KEY_READ, &sub) != ERROR_SUCCESS) return false;
    RegCloseKey(sub);
    return true;
  }
  std::vector<std::string> SubKeys() const { return SubKeysOf(key_); }

  // Renames a value; nothing when the new name is taken.
  void RenameValue(const std::string& from, const std::string& to) const {
    DWORD type = 0;
    std::string data;
    // A taken target is left alone, so a backup made earlier survives a second SetMenu.
    if (ValueExists(to) || !ReadRaw(from, type, data)) return;
    if (WriteRaw(to, type, data)) DeleteValue(from);
  }
  // Moves a subkey with all its content; the source goes only once the copy
  // is complete. Nothing when the target exists.
  void MoveKey(const std::string& from, const std::string& to) const {
    if (!HasSubKey(from) || HasSubKey(to)) return;
    HKEY src = nullptr, dst = nullptr;
    if (RegOpenKeyExA(key_, from.c_str(), 0, KEY_READ, &src) != ERROR_SUCCESS) return;
    bool copied = false;
    if (RegCreateKeyExA(key_, to.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &dst, nullptr) == ERROR_SUCCESS) {
      copied = CopyTree(src, dst);
      RegCloseKey(dst);
    }
    RegCloseKey(src);
    // The copy's result decides: after a failed copy the source stays whole.
    if (copied) DeleteTree(key_, from);
  }
  // RegDeleteKeyA refuses a key that still has subkeys, so the children go first, depth first.
  static void DeleteTree(HKEY parent, const std::string& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(parent, name.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    // The names are collected before the first deletion; deleting while enumerating would shift
    // the indexes and skip keys.
    for (const std::string& sub : SubKeysOf(key)) DeleteTree(key, sub);
    RegCloseKey(key);
    RegDeleteKeyA(parent, name.c_str());
  }

private:
  static std::vector<std::string> SubKeysOf(HKEY key) {
    std::vector<std::string> names;
    // A key name has at most 255 characters, plus the NUL.
    char name[256];
    for (DWORD i = 0;; ++i) {
      // The call replaces size with the length of the name found, so it is set anew for each key.
      DWORD size = sizeof name;
      if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      names.emplace_back(name, size);
    }
    return names;
  }
  static bool CopyTree(HKEY src, HKEY dst) {
    // A value name has at most 16383 characters, plus the NUL.
    char name[16384];
    for (DWORD i = 0;; ++i) {
      DWORD nameSize = sizeof name, type = 0, size = 0;
      // The first call yields the type and the data size, the second one the data. Running out of
      // items is the normal end; another error fails the whole copy, which makes MoveKey keep the
      // source.
      LONG r = RegEnumValueA(src, i, name, &nameSize, nullptr, &type, nullptr, &size);
      if (r == ERROR_NO_MORE_ITEMS) break;
      if (r != ERROR_SUCCESS) return false;
      std::string data(size, '\0');
      // Now holds the length of the name just read, too small for reading it again with its NUL.
      nameSize = sizeof name;
      if (RegEnumValueA(src, i, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
              ERROR_SUCCESS ||
          RegSetValueExA(dst, name, 0, type, reinterpret_cast<const BYTE*>(data.data()), size) != ERROR_SUCCESS)
        return false;
    }
    for (const std::string& sub : SubKeysOf(src)) {
      HKEY s = nullptr, d = nullptr;
      if (RegOpenKeyExA(src, sub.c_str(), 0, KEY_READ, &s) != ERROR_SUCCESS) return false;
      bool ok = RegCreateKeyExA(dst, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &d, nullptr) ==
                ERROR_SUCCESS;
      if (ok) {
        ok = CopyTree(s, d);
        RegCloseKey(d);
      }
      RegCloseKey(s);
      if (!ok) return false;
    }
    return true;
  }
  HKEY key_ = nullptr;
};

// Keeps the replaced default in prefix.Backup (with its type) when it differs
// from value without regard to case, then writes value.
void SetDefault(const TRegKey& key, const std::string& prefix, const std::string& value) {
  DWORD type = REG_SZ;
  std::string old;
  // A missing default is treated as an empty string, so a later restore writes an empty default
  // instead of removing the value.
  if (!key.ReadRaw("", type, old)) {
    type = REG_SZ;
    old.assign(1, '\0');
  }
  // Leaving before the backup is written protects it on a repeated call: with "DATfile" replacing
  // "oldfile", the backup holds "oldfile", and a second call finds "DATfile" and changes nothing.
  if (classlib::SameText(old.substr(0, old.find('\0')), value)) return;
  key.WriteRaw(prefix + ".Backup", type, old);
  key.WriteString("", value);
}

void RestoreDefault(const TRegKey& key, const std::string& prefix) {
  DWORD type = 0;
  std::string old;
  if (!key.ReadRaw(prefix + ".Backup", type, old)) return;
  // The backup is dropped only once its content is back, and a second restore then finds none and
  // leaves the default alone.
  if (key.WriteRaw("", type, old)) key.DeleteValue(prefix + ".Backup");
}
} // namespace

// Points the extension at its identifier, ".DAT" at "DATfile", and must succeed before KeyPath is
// used.
bool TFileTypeAssociator::OpenProgID() {
  TRegKey key;
  if (!key.Open("." + Extension, true)) return false;
  SetDefault(key, Prefix, Extension + "file");
  // Read back rather than assumed, since SetDefault keeps a stored name that differs only in case.
  KeyPath = key.ReadString("");
  return true;
}

// Stops at the first key that cannot be opened; what was written up to there stays.
void TFileTypeAssociator::SetMenu(const TFileTypeMenu& menu) {
  if (!OpenProgID()) return;
  TRegKey key;
  if (!key.Open(KeyPath + "\\Shell", true)) return;
  // The default value of Shell names the verb that a double click runs.
  SetDefault(key, Prefix, menu.DefaultVerb);
  for (const TFileTypeAction& action : menu.Actions) {
    const std::string verbPath = KeyPath + "\\Shell\\" + action.Verb;
    TRegKey probe;
    // Has to be asked before the creating Open below, after which the key would exist in either
    // case.
    const bool existed = probe.Open(verbPath, false, KEY_READ);
    probe.Close();
    if (!key.Open(verbPath, true)) return;
    // Marks a verb that was not there before: Unregister deletes a marked verb whole and restores
    // an unmarked one from its backups.
    if (!existed) key.WriteString(Prefix + ".Delete", "Delete");
    if (!action.Caption.empty()) SetDefault(key, Prefix, action.Caption);
    // LegacyDisable hides a verb, and DropTarget or ddeexec would have the shell do something
    // other than just run Command, so all three are moved aside under backup names.
    key.RenameValue("LegacyDisable", Prefix + ".Backup.LegacyDisable");
    for (const char* sub : {"DropTarget", "ddeexec"}) {
      if (!key.HasSubKey(sub)) continue;
      // MoveKey does nothing when its target exists, so an older backup makes room first.
      TRegKey::DeleteTree(key.Handle(), Prefix + ".Backup." + sub);
      key.MoveKey(sub, Prefix + ".Backup." + sub);
    }
    if (!key.Open(verbPath + "\\Command", true)) return;
    SetDefault(key, Prefix, action.Command);
  }
}

void TFileTypeAssociator::SetDescription(const std::string& text) {
  TRegKey key;
  // OpenProgID comes first because it fills KeyPath, which the second operand reads.
  if (OpenProgID() && key.Open(KeyPath, true)) SetDefault(key, Prefix, text);
}

void TFileTypeAssociator::SetIcon(const std::string& location) {
  TRegKey key;
  if (OpenProgID() && key.Open(KeyPath + "\\DefaultIcon", true)) SetDefault(key, Prefix, location);
}

void TFileTypeAssociator::ReplaceIcon(const std::string& location) {
  TRegKey key;
  if (!OpenProgID() || !key.Open(KeyPath + "\\DefaultIcon", true)) return;
  // With backup "a.ico" and current "b.ico", SetDefault would put "b.ico" into the backup; writing
  // directly keeps "a.ico" for the restore.
  if (key.ValueExists(Prefix + ".Backup")) key.WriteString("", location);
  else SetDefault(key, Prefix, location);
}

void TFileTypeAssociator::Unregister() {
  TRegKey key;
  if (!key.Open("." + Extension, true)) return;
  // Taken before the restore below, which may replace it with the previous identifier.
  const std::string id = key.ReadString("");
  RestoreDefault(key, Prefix);
  key.Close();
  // The extension belongs to another identifier, whose keys are not touched.
  if (!classlib::SameText(id, Extension + "file")) return;
  // Shell has to be the last path: key stays open on it and the loop over the verbs lists its
  // subkeys.
  for (const std::string& path : {id, id + "\\DefaultIcon", id + "\\Shell"}) {
    if (!key.Open(path, true)) return;
    RestoreDefault(key, Prefix);
  }
  // SubKeys returns a finished list, so verbs can be deleted inside the loop.
  for (const std::string& verb : key.SubKeys()) {
    TRegKey verbKey;
    if (!verbKey.Open(id + "\\Shell\\" + verb, false)) continue;
    DWORD type = 0;
    std::string mark;
    if (verbKey.ReadRaw(Prefix + ".Delete", type, mark) && mark.substr(0, mark.find('\0')) == "Delete") {
      verbKey.Close();
      TRegKey::DeleteTree(key.Handle(), verb);
      continue;
    }
    RestoreDefault(verbKey, Prefix);
    // Undoes the three moves of SetMenu; a name that exists again in the meantime is kept.
    verbKey.RenameValue(Prefix + ".Backup.LegacyDisable", "LegacyDisable");
    verbKey.MoveKey(Prefix + ".Backup.DropTarget", "DropTarget");
    verbKey.MoveKey(Prefix + ".Backup.ddeexec", "ddeexec");
    TRegKey command;
    if (command.Open(id + "\\Shell\\" + verb + "\\Command", true)) RestoreDefault(command, Prefix);
  }
}

// Follows the shell's own path: extension, identifier, default verb of Shell, then that verb's
// Command. A missing link gives an empty string.
std::string TFileTypeAssociator::GetOpenCommand() {
  TRegKey key;
  if (!key.Open("." + Extension, false, KEY_READ)) return "";
  const std::string id = key.ReadString("");
  if (id.empty() || !key.Open(id + "\\Shell", false, KEY_READ)) return "";
  const std::string verb = key.ReadString("");
  if (verb.empty() || !key.Open(id + "\\Shell\\" + verb, false, KEY_READ)) return "";
  // With either of these the text in Command does not tell what the shell would run.
  if (key.HasSubKey("DropTarget") || key.ValueExists("LegacyDisable")) return "";
  if (!key.Open(id + "\\Shell\\" + verb + "\\Command", false)) return "";
  return key.ReadString("");
}

// This event takes no items, hence the two nulls. The setters and Unregister do not call it, so
// the caller does after its last change.
void TFileTypeAssociator::NotifyShell() { SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr); }

void TDVDAssociator::Associate(const std::string& icon, const std::string& command) {
  TRegKey key;
  if (!key.Open("DVD", true)) return;
  key.WriteString("", "Digital Video Disc");
  // The steps marked true have their old default saved before it is replaced; the caption of Play
  // is simply written.
  const struct {
    const char* path;
    std::string value;
    bool keep;
  } steps[] = {{"DVD\\DefaultIcon", icon, true},
               {"DVD\\Shell", "Play", true},
               {"DVD\\Shell\\Play", "Play", false},
               {"DVD\\Shell\\Play\\Command", command, true}};
  for (const auto& step : steps) {
    if (!key.Open(step.path, true)) return;
    if (step.keep) {
      DWORD type = REG_SZ;
      std::string old;
      if (!key.ReadRaw("", type, old)) type = REG_SZ, old.assign(1, '\0');
      key.WriteRaw(Prefix + ".Backup", type, old);
    }
    key.WriteString("", step.value);
  }
}

void TDVDAssociator::Restore() {
  TRegKey key;
  if (!key.Open("DVD", true)) return;
  key.WriteString("", "Digital Video Disc");
  // Exactly the keys whose step in Associate saves a backup. Where none is found the default
  // becomes empty.
  for (const char* path : {"DVD\\DefaultIcon", "DVD\\Shell", "DVD\\Shell\\Play\\Command"}) {
    if (!key.Open(path, true)) return;
    DWORD type = REG_SZ;
    std::string old;
    if (key.ReadRaw(Prefix + ".Backup", type, old)) key.WriteRaw("", type, old);
    else key.WriteString("", "");
  }
}

std::string TDVDAssociator::GetPlayCommand() {
  TRegKey key;
  if (!key.Open("DVD\\Shell", false, KEY_READ)) return "";
  // The verb is read, not taken to be "Play", so the result is the command of whichever verb is
  // the default now.
  const std::string verb = key.ReadString("");
  if (verb.empty() || !key.Open("DVD\\Shell\\" + verb + "\\Command", false, KEY_READ)) return "";
  return key.ReadString("");
}
