// AM_MEDIA_TYPE with value semantics, and the helpers that free and copy
// the media types that cross DirectShow interfaces.
#pragma once

#include <windows.h>
#include <strmif.h>

namespace dshowbase {

// Frees the format block and the unknown of a media type; the type itself
// stays.
void FreeMediaType(AM_MEDIA_TYPE& type);
// Frees a media type allocated with CoTaskMemAlloc, as the enumerators and
// IMediaSample::GetMediaType hand them out.
void DeleteMediaType(AM_MEDIA_TYPE* type);
// Deep copy into an uninitialised target; E_OUTOFMEMORY leaves the target
// without a format block.
HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source);
// A CoTaskMemAlloc copy for the caller to delete; null without memory.
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* source);

class CMediaType : public AM_MEDIA_TYPE {
public:
  CMediaType();
  explicit CMediaType(const GUID* majorType);
  CMediaType(const AM_MEDIA_TYPE& other);
  CMediaType(const CMediaType& other);
  ~CMediaType();
  CMediaType& operator=(const AM_MEDIA_TYPE& other);
  CMediaType& operator=(const CMediaType& other);

  // Empties the type: no format block, every GUID null.
  void InitMediaType();
  // Replaces the format block with size zeroed bytes; null without memory.
  BYTE* AllocFormatBuffer(ULONG size);
  void ResetFormatBuffer();
  void SetType(const GUID* type) { majortype = *type; }
  void SetSubtype(const GUID* type) { subtype = *type; }
  void SetFormatType(const GUID* type) { formattype = *type; }
  void SetSampleSize(ULONG size);
  void SetVariableSize() { bFixedSizeSamples = FALSE; }
};

// Whether a fully or partly specified pattern (GUID_NULL parts match
// anything) matches a type.
bool MediaTypeMatchesPartial(const AM_MEDIA_TYPE& type, const AM_MEDIA_TYPE& pattern);
// As MediaTypeMatchesPartial; a pattern with the format type FORMAT_None
// also matches any format.
bool MatchesPartialMediaType(const AM_MEDIA_TYPE& type, const AM_MEDIA_TYPE& pattern);

// Zeroes a type; lSampleSize 1 and bFixedSizeSamples set.
void InitMediaType(AM_MEDIA_TYPE* type);
// The major type or the format type is GUID_NULL.
bool IsPartialMediaType(const AM_MEDIA_TYPE& type);
// {xxxxxxxx-0000-0010-8000-00AA00389B71} of a FOURCC or wave-format tag.
GUID GUIDFromFourCC(DWORD code);

} // namespace dshowbase
