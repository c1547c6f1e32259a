// The outside DirectShow filters the player knows: sources, splitters,
// decoders and renderers, each with the format keys it handles.
#pragma once

#include <windows.h>

#include <span>
#include <string>

struct TFilterInf {
  // "/KEY1/KEY2/": every key between two slashes; empty for renderers.
  std::string Formats;
  std::string Name;     // friendly name, also the name in the graph
  std::string FileName; // module that implements the filter
  CLSID CLSID{};
};

extern const std::span<const TFilterInf> KnownSources;
extern const std::span<const TFilterInf> KnownSplitters;
extern const std::span<const TFilterInf> KnownAudioDecoders;
extern const std::span<const TFilterInf> KnownVideoDecoders;
extern const std::span<const TFilterInf> KnownAudioRenderers;
// Indexed by "Video.VideoRenderer".
extern const std::span<const TFilterInf> KnownVideoRenderers;

// Rows of KnownVideoRenderers.
enum TKnownVideoRenderer {
  vrDefault = 0,
  vrVideoRenderer = 1,
  vrVMR7 = 2,
  vrVMR9 = 3,
  vrHaali = 4,
  vrEVR = 5,
};
