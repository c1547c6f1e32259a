// A file rendered into the helper's fresh graph, and the graph paused.
#pragma once

#include "AdvGraphBuilder.h"
#include "DShowHlp.h"
#include "PlaybackTestHost.h"

#include <gtest/gtest.h>

#include <string>

// Builds a fresh graph, renders the file into it and notes what it holds.
inline void RenderInto(TDirectShowHelper& helper, const std::string& file) {
  helper.BuildGraph();
  TAdvancedGraphBuilder builder(helper);
  ASSERT_TRUE(builder.Render(file)) << file;
  helper.CheckForAV();
}

// Pauses the graph and waits until it reports paused.
inline void PauseAndWait(TDirectShowHelper& helper) {
  helper.Pause();
  OAFilterState state = State_Running;
  ASSERT_TRUE(PumpUntil([&] { return helper.MediaControl->GetState(100, &state) == S_OK && state == State_Paused; }));
}
