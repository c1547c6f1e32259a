/*
 * Manages the two things an AM_MEDIA_TYPE owns: a format block from the COM task allocator and a
 * counted reference in pUnk. The free functions work on raw structures that cross interfaces, and
 * CMediaType builds its constructors, assignment and destructor on them. Copies are deep for the
 * format block and share pUnk with an added reference. The matching functions compare types
 * without taking ownership.
 */
#include "MediaType.h"

#include <uuids.h>

#include <cstring>

namespace dshowbase {

void FreeMediaType(AM_MEDIA_TYPE& type) {
  // Either field is enough to free the block, as a zero-length allocation can still have a
  // pointer.
  if (type.cbFormat != 0 || type.pbFormat)
    CoTaskMemFree(type.pbFormat);
  type.cbFormat = 0;
  type.pbFormat = nullptr;
  if (type.pUnk) {
    type.pUnk->Release();
    type.pUnk = nullptr;
  }
}

void DeleteMediaType(AM_MEDIA_TYPE* type) {
  if (!type)
    return;
  FreeMediaType(*type);
  CoTaskMemFree(type);
}

// The target's old contents are overwritten, not freed, so a target that owns something must go
// through FreeMediaType first, as operator= does.
HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source) {
  *target = *source;
  if (source->cbFormat != 0 && source->pbFormat) {
    target->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(source->cbFormat));
    if (!target->pbFormat) {
      target->cbFormat = 0;
      // The plain assignment copied the pointer without a reference. It is cleared so that a later
      // free does not release the source's reference.
      target->pUnk = nullptr;
      return E_OUTOFMEMORY;
    }
    std::memcpy(target->pbFormat, source->pbFormat, source->cbFormat);
  } else {
    target->pbFormat = nullptr;
    target->cbFormat = 0;
  }
  if (target->pUnk)
    target->pUnk->AddRef();
  return S_OK;
}

AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* source) {
  auto* copy = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
  if (!copy)
    return nullptr;
  if (FAILED(CopyMediaType(copy, source))) {
    CoTaskMemFree(copy);
    return nullptr;
  }
  return copy;
}

// The base is zeroed first because InitMediaType frees the old format block and unknown, which
// must not be stray pointers.
CMediaType::CMediaType() : AM_MEDIA_TYPE() { InitMediaType(); }

CMediaType::CMediaType(const GUID* majorType) : CMediaType() { majortype = *majorType; }

CMediaType::CMediaType(const AM_MEDIA_TYPE& other) : AM_MEDIA_TYPE() {
  if (FAILED(CopyMediaType(this, &other)))
    InitMediaType();
}

CMediaType::CMediaType(const CMediaType& other)
    : CMediaType(static_cast<const AM_MEDIA_TYPE&>(other)) {}

CMediaType::~CMediaType() { FreeMediaType(*this); }

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& other) {
  // Without this check, self-assignment would free the format block before copying it.
  if (&other == this)
    return *this;
  FreeMediaType(*this);
  if (FAILED(CopyMediaType(this, &other)))
    InitMediaType();
  return *this;
}

CMediaType& CMediaType::operator=(const CMediaType& other) {
  return *this = static_cast<const AM_MEDIA_TYPE&>(other);
}

void CMediaType::InitMediaType() {
  FreeMediaType(*this);
  majortype = GUID_NULL;
  subtype = GUID_NULL;
  formattype = GUID_NULL;
  bFixedSizeSamples = TRUE;
  bTemporalCompression = FALSE;
  lSampleSize = 1;
}

// The new block is allocated before the old one is freed, so a failure leaves the present format
// untouched.
BYTE* CMediaType::AllocFormatBuffer(ULONG size) {
  auto* block = static_cast<BYTE*>(CoTaskMemAlloc(size));
  if (!block)
    return nullptr;
  std::memset(block, 0, size);
  ResetFormatBuffer();
  pbFormat = block;
  cbFormat = size;
  return block;
}

void CMediaType::ResetFormatBuffer() {
  CoTaskMemFree(pbFormat);
  pbFormat = nullptr;
  cbFormat = 0;
}

void CMediaType::SetSampleSize(ULONG size) {
  if (size == 0) {
    SetVariableSize();
  } else {
    bFixedSizeSamples = TRUE;
    lSampleSize = size;
  }
}

bool MediaTypeMatchesPartial(const AM_MEDIA_TYPE& type, const AM_MEDIA_TYPE& pattern) {
  if (pattern.majortype != GUID_NULL && pattern.majortype != type.majortype)
    return false;
  if (pattern.subtype != GUID_NULL && pattern.subtype != type.subtype)
    return false;
  if (pattern.formattype != GUID_NULL) {
    // The format block counts only when the pattern names a format type; then both length and
    // bytes must be equal.
    if (pattern.formattype != type.formattype || pattern.cbFormat != type.cbFormat)
      return false;
    if (pattern.cbFormat != 0 && std::memcmp(pattern.pbFormat, type.pbFormat, type.cbFormat) != 0)
      return false;
  }
  return true;
}

bool MatchesPartialMediaType(const AM_MEDIA_TYPE& type, const AM_MEDIA_TYPE& pattern) {
  if (pattern.formattype == FORMAT_None) {
    // This is a shallow copy that borrows the pattern's format block. The plain structure has no
    // destructor, so nothing is freed twice.
    AM_MEDIA_TYPE anyFormat = pattern;
    anyFormat.formattype = GUID_NULL;
    return MediaTypeMatchesPartial(type, anyFormat);
  }
  return MediaTypeMatchesPartial(type, pattern);
}

// Overwrites without freeing, so it is meant for a structure that owns nothing yet, unlike the
// CMediaType method of the same name.
void InitMediaType(AM_MEDIA_TYPE* type) {
  std::memset(type, 0, sizeof(*type));
  type->lSampleSize = 1;
  type->bFixedSizeSamples = TRUE;
}

bool IsPartialMediaType(const AM_MEDIA_TYPE& type) {
  return type.majortype == GUID_NULL || type.formattype == GUID_NULL;
}

// The code becomes the first field of a fixed GUID: wave-format tag 1 gives
// {00000001-0000-0010-8000-00AA00389B71}.
GUID GUIDFromFourCC(DWORD code) {
  return {code, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

} // namespace dshowbase
