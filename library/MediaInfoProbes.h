// The system's probes of a media file for the media information: a source
// filter named by the filter library for the format key, asked for its
// output types in a graph that never runs, and the media detector. Windows
// only; COM must be initialised on the calling thread.
#pragma once

#include "MediaInfo.h"

#include <memory>
#include <string>

// programFolder holds the filter library's folders (ends in "\");
// localFiltersFirst: their modules are tried before the system's filters.
std::shared_ptr<IMediaInfoProbes> CreateDirectShowProbes(const std::string& programFolder, bool localFiltersFirst);
