// The per-file models of the open file, made by the player after rendering
// and kept until the file closes; and the program's sound parts.
#pragma once

#include "AudioPropsModel.h"
#include "SoundGlobal.h"
#include "VideoPropsModel.h"

#include <memory>

struct TFileModels {
  std::unique_ptr<TVideoPropsModel> Video;
  std::unique_ptr<TAudioPropsModel> Audio;
  std::unique_ptr<TDAModel> DA;
  std::unique_ptr<TEQModel> EQ;

  // The video model over the program's helper (its native size, its
  // decoder's pages over the main window).
  void CreateVideo(TModelManager& manager);
  void CreateAudio(TDirectShowHelper& helper);
  void Free();
};
