/*
 * Keeps the zoom fields and the named zoom models in step, and turns the geometry into a rectangle
 * by way of ComputeVideoRect. The handlers of the two zoom models lead to ZoomFollow, which copies
 * the model's value into its field, mirrors it to the other axis unless the aspect is free, clamps
 * both and registers the geometry model anew. The handlers are bound to this object, so the models
 * stay registered only from its constructor to its destructor.
 */
#include "VideoPropsModel.h"

#include <algorithm>
#include <memory>

namespace {
constexpr const char* DecoderName = "App.VideoProps.Decoder";
constexpr const char* ZoomXName = "App.VideoProps.ZoomX";
constexpr const char* ZoomYName = "App.VideoProps.ZoomY";
constexpr const char* ZoomResetName = "App.VideoProps.ZoomReset";
constexpr const char* GeometryName = "App.VideoProps.Geometry";
} // namespace

TVideoPropsModel::TVideoPropsModel(TModelManager& manager, THooks hooks)
    : manager_(manager), hooks_(std::move(hooks)) {
  RegisterModels();
}

TVideoPropsModel::~TVideoPropsModel() { UnregisterModels(); }

void TVideoPropsModel::RegisterModels() {
  manager_.Register(DecoderName, std::make_unique<TCommandModel>(MakeHandler<&TVideoPropsModel::ShowDecoder>(this)));
  manager_.Register(ZoomXName, std::make_unique<TSInt32Model>(ZoomX, MakeHandler<&TVideoPropsModel::ZoomXChanged>(this)));
  manager_.Register(ZoomYName, std::make_unique<TSInt32Model>(ZoomY, MakeHandler<&TVideoPropsModel::ZoomYChanged>(this)));
  manager_.Register(ZoomResetName, std::make_unique<TCommandModel>(MakeHandler<&TVideoPropsModel::ZoomReset>(this)));
  manager_.Register(GeometryName, std::make_unique<TModel>());
}

void TVideoPropsModel::UnregisterModels() {
  for (const char* name : {GeometryName, ZoomResetName, ZoomYName, ZoomXName, DecoderName}) manager_.Unregister(name);
}

void TVideoPropsModel::ShowDecoder() {
  if (hooks_.ShowDecoderProps) hooks_.ShowDecoderProps();
}

void TVideoPropsModel::ZoomReset() {
  manager_.SetInt(ZoomXName, 100);
  manager_.SetInt(ZoomYName, 100);
}

TVideoGeometry TVideoPropsModel::Geometry() const {
  TVideoGeometry g;
  g.OffsetX = OffsetX;
  g.OffsetY = OffsetY;
  g.ZoomX = ZoomX;
  g.ZoomY = ZoomY;
  g.AspectW = AspectW;
  g.AspectH = AspectH;
  return g;
}

TVideoRect TVideoPropsModel::GetVideoRect(std::int32_t width, std::int32_t height) {
  std::int32_t nativeW = 0, nativeH = 0;
  // Without the hook, or when it reports no size, the rectangle is empty.
  if (!hooks_.NativeSize || !hooks_.NativeSize(nativeW, nativeH)) return {};
  return ComputeVideoRect(Geometry(), nativeW, nativeH, width, height);
}

void TVideoPropsModel::ChangeZoom(std::int32_t dx, std::int32_t dy) {
  ZoomX = std::clamp(ZoomX + dx, 50, 300);
  ZoomY = std::clamp(ZoomY + dy, 50, 300);
  manager_.SetInt(ZoomXName, ZoomX);
  manager_.SetInt(ZoomYName, ZoomY);
}

void TVideoPropsModel::SetZoom(std::int32_t x, std::int32_t y) {
  // The first call drives both zooms down to the lower limit of 50, so that adding x - 50 lands on
  // x: 120 gives 50 + 70, while 400 is cut to 300.
  ChangeZoom(-1000, -1000);
  ChangeZoom(x - 50, y - 50);
}

void TVideoPropsModel::NotifyGeometry() {
  manager_.Unregister(GeometryName);
  manager_.Register(GeometryName, std::make_unique<TModel>());
}

void TVideoPropsModel::ZoomChanged() {
  // A zero step moves nothing but still clamps, and writes the result back to both models: 400
  // becomes 300.
  ChangeZoom(0, 0);
  NotifyGeometry();
}

void TVideoPropsModel::ZoomFollow(bool xChanged) {
  // A call that arrives while the writes below are running returns here, so the two axes cannot
  // drive each other in a loop.
  if (InChange) return;
  InChange = true;
  std::int32_t& changed = xChanged ? ZoomX : ZoomY;
  std::int32_t& other = xChanged ? ZoomY : ZoomX;
  changed = manager_.GetInt(xChanged ? ZoomXName : ZoomYName);
  if (!IsAspectFree()) {
    other = changed;
    manager_.SetInt(xChanged ? ZoomYName : ZoomXName, other);
  }
  ZoomChanged();
  InChange = false;
}

void TVideoPropsModel::ZoomXChanged() { ZoomFollow(true); }
void TVideoPropsModel::ZoomYChanged() { ZoomFollow(false); }
