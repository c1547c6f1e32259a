// Class and parameter identifiers of the overlay filter.
#pragma once

#include <guiddef.h>

namespace DENOISER {

extern const CLSID CLSID_DVDenoiser;   // the filter
extern const CLSID CLSID_PropPageMain; // its property page

// Parameters, in declaration order.
extern const GUID ParamFramesCount;
extern const GUID ParamSpeed;
extern const GUID ParamKeepProportions;
extern const GUID ParamInputHeight;
extern const GUID ParamInputWidth;
extern const GUID ParamSavePending;
extern const GUID ParamPosition;
extern const GUID ParamFontSize;
extern const GUID ParamInterval;
extern const GUID ParamTransparency;
extern const GUID ParamText;
extern const GUID ParamPicturePath;

} // namespace DENOISER
