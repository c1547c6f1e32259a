// The overlay filter's settings record, its twelve parameters and the
// IModuleConfig side of the filter.
#pragma once

#include "ComBase.h"
#include "ModuleConfig.h"

#include <strmif.h>

#include <cstdint>
#include <memory>
#include <type_traits>

namespace DENOISER {

// What the filter keeps of the input sample it is working on.
struct frame_info_ {
  virtual ~frame_info_() = default;
  virtual void CopyFrom(const frame_info_& other);

  REFERENCE_TIME start = 0;
  REFERENCE_TIME stop = 0;
  HRESULT syncPoint = 0;
  HRESULT preroll = 0;
  HRESULT discontinuity = 0;
};

// Text positions of the overlay renderer.
enum TextPosition : int32_t {
  PositionCentre = 0,
  PositionRandom = 1,
  PositionTopLeft = 2,
  PositionTopRight = 3,
  PositionBottomLeft = 4,
  PositionBottomRight = 5,
};

class DVDenoiserConfig {
public:
  DVDenoiserConfig() = default;
  virtual ~DVDenoiserConfig() = default;
  DVDenoiserConfig(const DVDenoiserConfig&) = delete;
  DVDenoiserConfig& operator=(const DVDenoiserConfig&) = delete;

  // Every field but the work frame.
  virtual void CopyFrom(const DVDenoiserConfig& other);
  // The settings as pending values of a module's parameters.
  virtual HRESULT WriteAll(IModuleConfig* module) const;
  // The committed settings and statistics of a module.
  virtual HRESULT ReadAll(IModuleConfig* module);
  virtual HRESULT WriteSettings(IModuleConfig* module) const;
  // As ReadAll without the statistics.
  virtual HRESULT ReadSettings(IModuleConfig* module);
  // The record defaults of the settings and statistics.
  virtual HRESULT SetDefState();
  // Clamps transparency to 0-100 and the interval to 0 and up; any
  // non-zero keep-proportions value becomes 1.
  virtual HRESULT Validate();

  // Format state, written when a pin's media type is set.
  int32_t inputCode = 0;
  int32_t outputCode = 0;
  int32_t inputWidth = 0;
  int32_t inputHeight = 0;
  int32_t outputWidth = 0;
  int32_t outputHeight = 0;
  int32_t inputPitch = 0;
  int32_t outputPitch = 0;
  int32_t frameRate = 0;
  frame_info_ sample;
  // Statistics.
  double framesCount = 0.0;
  uint32_t frameCounter = 0;
  double speed = 0.0;
  // The 32-bit work frame, input width × input height pixels, top-down.
  std::unique_ptr<uint32_t[]> workFrame;
  size_t workFramePixels = 0;
  int32_t interlaced = 0;
  // Settings.
  ModuleConfig::OleString text{L"Lumaveil"};
  ModuleConfig::OleString picturePath{L""};
  double interval = 60.0;
  double transparency = 75.0;
  int32_t position = PositionCentre;
  int32_t fontSizeIndex = 0;
  int32_t savePending = 0;
  int32_t keepProportions = 1;

private:
  HRESULT Read(IModuleConfig* module, bool withStatistics);
};

// The module whose parameters are bound to one settings record.
class MCConfig : public ModuleConfig::CModuleConfigImpl<DVDenoiserConfig> {
public:
  explicit MCConfig(DVDenoiserConfig* record);

private:
  void DeclareParams(DVDenoiserConfig* record);
};

// Holds the two records so that they exist before the parameters that are
// bound to one of them.
struct DVDenoiserRecords {
  // Format state, per-sample data, statistics, the work frame and a copy
  // of the settings.
  DVDenoiserConfig filterRecord_;
  // The record the parameters are bound to; the renderer reads it.
  DVDenoiserConfig paramRecord_;
};

// The filter's IModuleConfig: the parameters over the parameter record,
// the filter record beside it and the two locks. Its IUnknown is the
// filter's.
class DVDenoiserConfigControl : protected DVDenoiserRecords, public MCConfig {
public:
  DVDenoiserConfigControl();
  ~DVDenoiserConfigControl() override;

  void SetFramesCount(double count);
  void SetSpeed(double speed);

protected:
  // Serialises parameter access and commits.
  dshowbase::CCritSec paramLock_;
  // Guards the renderer's text and picture.
  dshowbase::CCritSec overlayLock_;
};

} // namespace DENOISER
