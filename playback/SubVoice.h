// The voice clips of a subtitle slot, played through a private filter
// graph of their own that runs beside the main graph. Windows only.
#pragma once

#include "Subtitles.h"

#include <windows.h>
#include <dshow.h>
#include <wrl/client.h>

#undef IsMinimized
#undef IsMaximized

class TDirectShowHelper;

class TSubVoicePlayer : public TSubVoiceClips {
public:
  // folder ends in a delimiter. A graph that cannot be made is logged; the
  // player then plays nothing. The graph's state changes go through the
  // helper, which outlives the player.
  TSubVoicePlayer(TDirectShowHelper& helper, std::string folder);
  // A graph that does not stop is left to itself.
  ~TSubVoicePlayer() override;

  Microsoft::WRL::ComPtr<IGraphBuilder> Graph;
  Microsoft::WRL::ComPtr<IMediaControl> Control;

protected:
  // Stops the graph, empties it and renders and runs clip n when its file
  // exists.
  void Play(std::int32_t n) override;

private:
  void RemoveAllFilters();
  // Changes the graph's state; false when it could not (a graph that did
  // not complete the change is given up, and no clip plays any more).
  bool ChangeState(FILTER_STATE state);
  TDirectShowHelper& helper_;
};
