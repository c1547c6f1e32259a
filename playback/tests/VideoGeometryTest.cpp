/*
 * Checks where a picture lands in a display area and how the video properties model keeps its
 * settings. The first test feeds ComputeVideoRect a table of geometries and sizes. The others use
 * a fixture that joins a real model manager to a TVideoPropsModel, changes values through either
 * side and reads them back on the other. Hooks and subscriptions record what the model calls and
 * announces.
 */
#include "VideoPropsModel.h"
#include "VideoRect.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The table passes special pairs as well as ratios: (-1, -1) frees the two directions, (1, 0)
// forces the width and (0, 1) the height.
TVideoGeometry Aspect(int w, int h) {
  TVideoGeometry g;
  g.AspectW = w;
  g.AspectH = h;
  return g;
}

} // namespace

TEST(VideoRect, PlacesThePicture) {
  TVideoGeometry zoomed;
  zoomed.ZoomX = zoomed.ZoomY = 150;
  TVideoGeometry shifted;
  shifted.OffsetX = 7;
  shifted.OffsetY = -3;
  TVideoGeometry free = Aspect(-1, -1);
  free.ZoomX = 200;
  // Edges are left, top, right, bottom. At 16:9 a height of 500 gives a width of 889; the spare
  // 111 is halved to 55, so the picture spans 55 to 944. Forcing 720x576 to a width of 1000 gives
  // a height of 800, which overhangs an area of 500 by 150 at the top and bottom.
  const struct {
    const char* what;
    TVideoGeometry g;
    int nativeW, nativeH, areaW, areaH;
    TVideoRect expected;
  } cases[] = {
      {"as is fits the height", {}, 720, 576, 1000, 500, {187, 0, 812, 500}},
      {"16:9 fits the height", Aspect(16, 9), 720, 576, 1000, 500, {55, 0, 944, 500}},
      {"fits the width", {}, 720, 576, 720, 1000, {0, 212, 720, 788}},
      {"zoom about the centre", zoomed, 400, 300, 600, 300, {0, -75, 600, 375}},
      {"offset", shifted, 400, 300, 600, 300, {107, -3, 507, 297}},
      {"forced fit to width", Aspect(1, 0), 720, 576, 1000, 500, {0, -150, 1000, 650}},
      {"forced fit to height", Aspect(0, 1), 720, 288, 1000, 1000, {-750, 0, 1750, 1000}},
      // free aspect: the horizontal zoom alone widens the picture
      {"free zooms apart", free, 400, 300, 400, 300, {-200, 0, 600, 300}},
      // half-pixel heights round to the even neighbour: 22.5 -> 22, 23.5 -> 24
      {"tie down to even", {}, 100, 45, 50, 100, {0, 39, 50, 61}},
      {"tie up to even", {}, 100, 47, 50, 100, {0, 38, 50, 62}},
      {"empty area", {}, 720, 576, 0, 500, {}},
      {"no native size", {}, 0, 0, 1000, 500, {}},
      {"aspect of zero height", Aspect(100000, 1), 1, 1, 10, 10, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ComputeVideoRect(c.g, c.nativeW, c.nativeH, c.areaW, c.areaH), c.expected) << c.what;
}

class VideoPropsModelTest : public testing::Test {
protected:
  VideoPropsModelTest() {
    TVideoPropsModel::THooks hooks;
    // The hook reads helperPresent at call time, so a test can take the helper away after the
    // model is built.
    hooks.NativeSize = [this](std::int32_t& w, std::int32_t& h) {
      w = 720;
      h = 576;
      return helperPresent;
    };
    hooks.ShowDecoderProps = [this] { ++decoderShown; };
    model = std::make_unique<TVideoPropsModel>(manager, hooks);
    manager.Subscribe("App.VideoProps.ZoomX", MakeHandler<&VideoPropsModelTest::OnZoomX>(this));
  }
public:
  // Stores the value seen at each notification, so tests can check intermediate values and their
  // order.
  void OnZoomX() { zoomXSeen.push_back(manager.GetInt("App.VideoProps.ZoomX")); }
  void OnGeometry() { ++geometryAttached; }

protected:

  bool helperPresent = true;
  int decoderShown = 0;
  int geometryAttached = 0;
  std::vector<int> zoomXSeen;
  // Declared before model, so it is destroyed after it; the model is built on this manager.
  TModelManager manager;
  std::unique_ptr<TVideoPropsModel> model;
};

// Bounds are 50 and 300: asking for 400 gives 300 in both directions, and asking for 10 gives 50.
TEST_F(VideoPropsModelTest, FixedAspectZoomsFollowEachOtherWithinBounds) {
  manager.SetInt("App.VideoProps.ZoomX", 400);
  EXPECT_EQ(model->ZoomX, 300);
  EXPECT_EQ(model->ZoomY, 300);
  EXPECT_EQ(manager.GetInt("App.VideoProps.ZoomY"), 300);
  manager.SetInt("App.VideoProps.ZoomY", 10);
  EXPECT_EQ(model->ZoomX, 50);
  EXPECT_EQ(manager.GetInt("App.VideoProps.ZoomX"), 50);
}

TEST_F(VideoPropsModelTest, FreeAspectZoomsOneDirection) {
  model->AspectW = model->AspectH = -1;
  manager.SetInt("App.VideoProps.ZoomX", 400);
  EXPECT_EQ(model->ZoomX, 300);
  EXPECT_EQ(model->ZoomY, 100);
}

// The subscriber must see 50 and then 100, even though the final zoom is simply the one asked for.
TEST_F(VideoPropsModelTest, SetZoomPassesThroughTheMinimum) {
  model->SetZoom(100, 100);
  EXPECT_EQ(zoomXSeen, (std::vector<int>{50, 100}));
  EXPECT_EQ(model->ZoomX, 100);
  EXPECT_EQ(model->ZoomY, 100);
}

TEST_F(VideoPropsModelTest, GeometryIsAnnouncedByANewModel) {
  TModel* before = manager.GetModel("App.VideoProps.Geometry");
  ASSERT_NE(before, nullptr);
  // Subscribes to the attaching of a model under this name, not to a value change, so the count
  // rises only when ChangeZoom has one attached.
  manager.SubscribeAttach("App.VideoProps.Geometry", MakeHandler<&VideoPropsModelTest::OnGeometry>(this));
  model->ChangeZoom(5, 5);
  EXPECT_GT(geometryAttached, 0);
  EXPECT_NE(manager.GetModel("App.VideoProps.Geometry"), nullptr);
}

TEST_F(VideoPropsModelTest, RectFollowsTheModelAndNeedsTheHelper) {
  model->AspectW = 16;
  model->AspectH = 9;
  EXPECT_EQ(model->GetVideoRect(1000, 500), (TVideoRect{55, 0, 944, 500}));
  // Without a native size the rectangle must be empty, whatever the aspect.
  helperPresent = false;
  EXPECT_EQ(model->GetVideoRect(1000, 500), TVideoRect{});
}

TEST_F(VideoPropsModelTest, ModelsLiveWithTheObject) {
  manager.Execute("App.VideoProps.Decoder");
  EXPECT_EQ(decoderShown, 1);
  // Destroying the object must also take its named models out of the manager, which outlives it
  // here.
  model.reset();
  for (const char* name : {"App.VideoProps.Decoder", "App.VideoProps.ZoomX", "App.VideoProps.ZoomY",
                           "App.VideoProps.ZoomReset", "App.VideoProps.Geometry"})
    EXPECT_EQ(manager.GetModel(name), nullptr) << name;
}
