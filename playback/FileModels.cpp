/*
 * Builds the models of an open file and drops them together; the video model reaches the global
 * helper through hooks, the audio models get theirs as an argument.
 */
#include "FileModels.h"

#include "FrontEnd.h"

void TFileModels::CreateVideo(TModelManager& manager) {
  // Destroyed first, since the assignment below would build the new model while the old one still
  // lives.
  Video.reset();
  TVideoPropsModel::THooks hooks;
  hooks.NativeSize = [](std::int32_t& width, std::int32_t& height) {
    // Tested at each call: the model keeps the hook, and the global may be null by then.
    if (!DirectShowHelper) return false;
    width = DirectShowHelper->VideoWidth;
    height = DirectShowHelper->VideoHeight;
    return true;
  };
  hooks.ShowDecoderProps = [] {
    if (!DirectShowHelper) return;
    if (ComPtr<IBaseFilter> decoder = DirectShowHelper->FindVideoDecoder())
      DirectShowHelper->ShowFilterProperties(frMain ? frMain->Handle() : nullptr, decoder.Get());
  };
  Video = std::make_unique<TVideoPropsModel>(manager, std::move(hooks));
}

void TFileModels::CreateAudio(TDirectShowHelper& helper) {
  Audio.reset();
  Audio = std::make_unique<TAudioPropsModel>(helper);
  DA = std::make_unique<TDAModel>(helper);
  EQ = std::make_unique<TEQModel>(helper);
}

void TFileModels::Free() {
  Audio.reset();
  DA.reset();
  EQ.reset();
  Video.reset();
}
