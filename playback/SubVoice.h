// The voice clips of a subtitle slot, played through a private filter
// graph of their own that runs beside the main graph. Windows only.
#pragma once

#include "Subtitles.h"

#include <windows.h>
#include <dshow.h>
#include <wrl/client.h>

#undef IsMinimized
#undef IsMaximized

class TSubVoicePlayer : public TSubVoiceClips {
public:
  // folder ends in a delimiter. A graph that cannot be made is logged; the
  // player then plays nothing.
  explicit TSubVoicePlayer(std::string folder);
  ~TSubVoicePlayer() override;

  Microsoft::WRL::ComPtr<IGraphBuilder> Graph;
  Microsoft::WRL::ComPtr<IMediaControl> Control;

protected:
  // Stops the graph, empties it and renders and runs clip n when its file
  // exists.
  void Play(std::int32_t n) override;

private:
  void RemoveAllFilters();
};
