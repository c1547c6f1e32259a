// The picture geometry of the open file: zoom, offset and forced aspect,
// published as named models, and where the picture goes in the video area.
// Portable: the native size and the decoder's pages come through hooks.
#pragma once

#include "ModelMgr.h"
#include "VideoRect.h"

#include <cstdint>
#include <functional>

class TVideoPropsModel {
public:
  struct THooks {
    // The native video size; false when there is no DirectShow helper.
    std::function<bool(std::int32_t& width, std::int32_t& height)> NativeSize;
    // Opens the property pages of the graph's video decoder, if any.
    std::function<void()> ShowDecoderProps;
  };

  // Registers the models in the manager, which must outlive the model.
  TVideoPropsModel(TModelManager& manager, THooks hooks);
  ~TVideoPropsModel();
  TVideoPropsModel(const TVideoPropsModel&) = delete;
  TVideoPropsModel& operator=(const TVideoPropsModel&) = delete;

  bool InChange = false;
  std::int32_t OffsetX = 0, OffsetY = 0;
  std::int32_t ZoomX = 100, ZoomY = 100;
  std::int32_t AspectW = 0, AspectH = 0;

  TVideoRect GetVideoRect(std::int32_t width, std::int32_t height);
  TVideoGeometry Geometry() const;
  void ChangeZoom(std::int32_t dx, std::int32_t dy);
  void SetZoom(std::int32_t x, std::int32_t y);
  // Replaces "App.VideoProps.Geometry" so that its subscribers hear of it.
  void NotifyGeometry();
  bool IsAspectFree() const { return AspectW == -1; }
  void ZoomChanged();
  void ZoomXChanged();
  void ZoomYChanged();

private:
  void RegisterModels();
  void UnregisterModels();
  void ShowDecoder();
  void ZoomReset();
  void ZoomFollow(bool xChanged);

  TModelManager& manager_;
  THooks hooks_;
};
