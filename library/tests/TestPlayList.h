// A playlist over a preferences document of its own that notes what it
// would have the player and the command bus do.
#pragma once

#include "PlayListBase.h"
#include "XMLTree.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TTestPlayList : public TPlayListBase {
public:
  // File types as the default preferences have them, lower-cased so that
  // the extensions tried by the CUE reader match the files on any system.
  TTestPlayList() {
    tree_.Root = std::make_unique<TXMLNode>("APP");
    TXMLNode* types = tree_.Root->AddChild("FileTypes");
    for (const char* row : {"kzp:P", "m3u:P", "pls:P", "lst:P", "asx:P", "cue:P", "ifo:P", "avi:V", "mkv:V",
                            "mp3:A", "ogg:A", "wav:A", "flac:A"}) {
      const std::string r = row;
      TXMLNode* ext = types->AddChild("EXT");
      ext->SetAttr("id", r.substr(0, r.find(':')));
      ext->SetAttr("type", r.substr(r.find(':') + 1));
    }
    Set("Last.PlayListIdx", "-1");
    Set("OnOpen.SearchForSimilarFiles", "1");
  }
  TXMLPrefs Settings() const override { return TXMLPrefs(tree_.Root.get()); }
  void Set(const std::string& key, const std::string& value) { Settings().WriteString(key, value); }

  void StartPlayer(TEntryPlace place) override {
    Played.push_back(GetCurrentIndex());
    Places.push_back(place);
    HasPlayer = true;
    // What the windows do while the file opens.
    if (OnStartPlayer) OnStartPlayer();
  }
  void FreePlayer() override { HasPlayer = false; }
  std::int64_t PlayerPosition() override { return HasPlayer ? Position : -1; }
  void StopEndedPlayer() override { ++EndsShown; }
  bool FilePending() const override { return Pending; }
  void PostCommand(std::int32_t id) override { Posted.push_back(id); }
  void ProcessMessages() override {
    if (OnProcessMessages) OnProcessMessages();
  }
  bool Ending() const override { return EndingNow; }

  // What the windows do while the list serves them.
  std::function<void()> OnProcessMessages, OnStartPlayer;
  bool EndingNow = false;

  std::vector<int> Played;          // current index at every start of the player
  std::vector<TEntryPlace> Places;  // and the place it was given
  std::vector<std::int32_t> Posted;
  int EndsShown = 0;                // ended players shown stopped
  bool Pending = false;             // a file is pending
  bool HasPlayer = false;
  std::int64_t Position = 0;

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : Entries) names.push_back(e->Name);
    return names;
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> files;
    for (const auto& e : Entries) files.push_back(e->FileName);
    return files;
  }

private:
  TXMLTree tree_;
};
