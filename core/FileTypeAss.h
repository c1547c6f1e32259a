// Registry writers of the shell integration under HKEY_CLASSES_ROOT: one
// extension's program identifier with its verbs, and DVD AutoPlay. Every
// replaced value is kept (with its type) and put back on restore.
#pragma once

#include <string>
#include <vector>

struct TFileTypeAction {
  std::string Verb;
  std::string Caption; // empty for none
  std::string Command;
};

struct TFileTypeMenu {
  std::string DefaultVerb;
  std::vector<TFileTypeAction> Actions;
};

class TFileTypeAssociator {
public:
  explicit TFileTypeAssociator(std::string prefix) : Prefix(std::move(prefix)) {}

  std::string KeyPath;           // the program identifier's key
  std::string Prefix;            // of the marker and backup values
  std::string Extension = "DAT"; // without the dot

  void SetMenu(const TFileTypeMenu& menu);
  void SetDescription(const std::string& text);
  void SetIcon(const std::string& location);
  // SetIcon for a type already associated: a backup there keeps the icon
  // from before the association, which a restore is to bring back.
  void ReplaceIcon(const std::string& location);
  void Unregister();
  std::string GetOpenCommand();
  static void NotifyShell();

private:
  bool OpenProgID();
};

class TDVDAssociator {
public:
  explicit TDVDAssociator(std::string prefix) : Prefix(std::move(prefix)) {}
  std::string Prefix;

  void Associate(const std::string& icon, const std::string& command);
  void Restore();
  std::string GetPlayCommand();
};
