/*
 * Fills the engine's callback slots with the AVI functions; WireOwnAVISources must run before a
 * graph needs these sources.
 */
#include "OwnFilters.h"

#include "AVIData.h"
#include "AVISource.h"
#include "AdvGraphBuilder.h"
#include "CachedFile.h"

void WireOwnAVISources() {
  TAdvancedGraphBuilder::OwnSources = {
      [] { return CreateAVISource(); },
      [] { return CreateMultiAVISource(); },
      [](IBaseFilter* source, const std::vector<std::string>& files) { return LoadMultiAVIFiles(source, files); },
  };
}

TPlayerServices MakePlayerServices() {
  TPlayerServices services;
  services.LoadKeyFrames = [](const std::string& name) {
    // Opened anew for each request and closed when the lambda returns.
    TCachedFile file(name);
    return LoadAVIKeyFrames(file);
  };
  return services;
}
