// The layer's pins: IPin on both sides, the pin and media type
// enumerators, and IMemInputPin of the input pin.
#include "LayerTestSupport.h"
#include "TestWaits.h"

#include <functional>

using namespace layer_test;

namespace {

using IPinTest = PassFixture;
using IEnumPinsTest = PassFixture;
using IEnumMediaTypesTest = PassFixture;
using IMemInputPinTest = PassFixture;

// Compares the three GUIDs and the format block, not the sample size or the flags. The lengths are
// compared before the bytes, so memcmp never reads past the shorter block.
bool SameType(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b) {
  return a.majortype == b.majortype && a.subtype == b.subtype && a.formattype == b.formattype &&
         a.cbFormat == b.cbFormat && std::memcmp(a.pbFormat, b.pbFormat, a.cbFormat) == 0;
}

TEST_F(IPinTest, RefusesNullPointers) {
  CMediaType pcm = PcmType();
  for (IPin* pin : {f.In(), f.Out()}) {
    // The null check has to come before the rest: ReceiveConnection on the output pin and Connect
    // on the input pin go the wrong way, yet must answer E_POINTER as well. The name identifies
    // the call in a failure message.
    const std::pair<const char*, std::function<HRESULT()>> calls[] = {
        {"Connect", [&] { return pin->Connect(nullptr, nullptr); }},
        {"ReceiveConnection pin", [&] { return pin->ReceiveConnection(nullptr, &pcm); }},
        {"ReceiveConnection type", [&] { return pin->ReceiveConnection(&source, nullptr); }},
        {"ConnectedTo", [&] { return pin->ConnectedTo(nullptr); }},
        {"ConnectionMediaType", [&] { return pin->ConnectionMediaType(nullptr); }},
        {"QueryPinInfo", [&] { return pin->QueryPinInfo(nullptr); }},
        {"QueryDirection", [&] { return pin->QueryDirection(nullptr); }},
        {"QueryId", [&] { return pin->QueryId(nullptr); }},
        {"QueryAccept", [&] { return pin->QueryAccept(nullptr); }},
        {"EnumMediaTypes", [&] { return pin->EnumMediaTypes(nullptr); }},
    };
    for (const auto& [name, call] : calls)
      EXPECT_EQ(E_POINTER, call()) << name;
  }
  // The refused ReceiveConnection calls were given the source, and none may have kept a reference
  // to it.
  EXPECT_EQ(1u, source.refs);
}

TEST_F(IPinTest, UnconnectedPinsSayNotConnected) {
  for (IPin* pin : {f.In(), f.Out()}) {
    IPin* peer = reinterpret_cast<IPin*>(1);
    EXPECT_EQ(VFW_E_NOT_CONNECTED, pin->ConnectedTo(&peer));
    EXPECT_EQ(nullptr, peer);
    AM_MEDIA_TYPE type;
    // Filled with a pattern so that the checks below prove each tested field was written, although
    // the call fails.
    std::memset(&type, 0xcc, sizeof(type));
    EXPECT_EQ(VFW_E_NOT_CONNECTED, pin->ConnectionMediaType(&type));
    EXPECT_EQ(GUID_NULL, type.majortype);
    EXPECT_EQ(GUID_NULL, type.formattype);
    EXPECT_EQ(0u, type.cbFormat);
    EXPECT_EQ(nullptr, type.pbFormat);
    EXPECT_EQ(nullptr, type.pUnk);
    EXPECT_EQ(1u, type.lSampleSize); // an empty type, as InitMediaType makes it
    EXPECT_TRUE(type.bFixedSizeSamples);
    EXPECT_EQ(S_FALSE, pin->Disconnect());
  }
}

TEST_F(IPinTest, DirectionIdAndInfoHoldingTheFilter) {
  const struct {
    IPin* pin;
    PIN_DIRECTION direction;
    const wchar_t* id;
  } pins[] = {{f.In(), PINDIR_INPUT, L"Input"}, {f.Out(), PINDIR_OUTPUT, L"Output"}};
  for (const auto& p : pins) {
    PIN_DIRECTION direction;
    EXPECT_EQ(S_OK, p.pin->QueryDirection(&direction));
    EXPECT_EQ(p.direction, direction);
    LPWSTR id = nullptr;
    ASSERT_EQ(S_OK, p.pin->QueryId(&id));
    EXPECT_STREQ(p.id, id);
    // The id string is allocated with the COM task allocator for the caller, while the name in
    // PIN_INFO is an array inside the struct.
    CoTaskMemFree(id);

    PIN_INFO info;
    ASSERT_EQ(S_OK, p.pin->QueryPinInfo(&info));
    EXPECT_EQ(p.direction, info.dir);
    EXPECT_STREQ(p.id, info.achName);
    ASSERT_NE(nullptr, info.pFilter);
    EXPECT_TRUE(SameObject(info.pFilter, f.base.Get()));
    // One reference is f.base's and the second is the one QueryPinInfo put into info.pFilter;
    // releasing it brings the count back to 1.
    EXPECT_EQ(2u, Refs(f.base.Get()));
    info.pFilter->Release();
    EXPECT_EQ(1u, Refs(f.base.Get()));
  }
}

TEST_F(IPinTest, ConnectedInputHoldsItsPeerAndACopyOfTheType) {
  CMediaType pcm = PcmType(44100, 2);
  ASSERT_EQ(S_OK, source.Connect(f.In(), &pcm));
  EXPECT_EQ(2u, source.refs); // held by the input pin

  ComPtr<IPin> peer;
  ASSERT_EQ(S_OK, f.In()->ConnectedTo(&peer));
  EXPECT_EQ(static_cast<IPin*>(&source), peer.Get());
  // ConnectedTo adds a reference for the caller: the test's own, the input pin's and this one make
  // three.
  EXPECT_EQ(3u, source.refs);
  peer.Reset();

  AM_MEDIA_TYPE type;
  ASSERT_EQ(S_OK, f.In()->ConnectionMediaType(&type));
  EXPECT_TRUE(SameType(pcm, type));
  EXPECT_NE(pcm.pbFormat, type.pbFormat);
  dshowbase::FreeMediaType(type);
  EXPECT_EQ(S_OK, f.In()->QueryAccept(&pcm));
  CMediaType text = TextType();
  EXPECT_EQ(S_FALSE, f.In()->QueryAccept(&text));

  EXPECT_EQ(S_OK, f.In()->Disconnect());
  EXPECT_EQ(1u, source.refs);
  EXPECT_EQ(S_FALSE, f.In()->Disconnect());
  EXPECT_EQ(VFW_E_NOT_CONNECTED, f.In()->ConnectedTo(&peer));
}

TEST_F(IPinTest, RefusedConnectionsLeaveThePinsAsTheyWere) {
  CMediaType pcm = PcmType();
  CMediaType text = TextType();
  SourcePin other;
  // None of these three refusals may keep a reference to a peer or show the sink a type.
  EXPECT_EQ(VFW_E_TYPE_NOT_ACCEPTED, f.In()->ReceiveConnection(&source, &text));
  EXPECT_EQ(VFW_E_INVALID_DIRECTION, f.In()->ReceiveConnection(&sink, &pcm));
  EXPECT_EQ(E_UNEXPECTED, f.Out()->Connect(&sink, &pcm)); // no input yet
  EXPECT_EQ(1u, source.refs);
  EXPECT_EQ(1u, sink.refs);
  EXPECT_TRUE(sink.offered.empty());

  ASSERT_EQ(S_OK, source.Connect(f.In(), &pcm));
  EXPECT_EQ(VFW_E_ALREADY_CONNECTED, f.In()->ReceiveConnection(&other, &pcm));
  EXPECT_EQ(VFW_E_INVALID_DIRECTION, f.Out()->Connect(&other, nullptr));
  CMediaType video(&MEDIATYPE_Video);
  // Only the major type is set, so this is a pattern to match against the filter's audio offers.
  // Nothing matches and the sink is not asked.
  EXPECT_EQ(VFW_E_NO_ACCEPTABLE_TYPES, f.Out()->Connect(&sink, &video)); // matches no offer
  EXPECT_TRUE(sink.offered.empty());

  sink.accept = false;
  // The PCM type is whole, so it is proposed once and the sink's own refusal comes back. The null
  // type goes through all three offers instead, which makes 1 + 3 = 4 recorded types, and ends in
  // the general code.
  EXPECT_EQ(VFW_E_TYPE_NOT_ACCEPTED, f.Out()->Connect(&sink, &pcm));
  EXPECT_EQ(1u, sink.offered.size());
  EXPECT_EQ(VFW_E_NO_ACCEPTABLE_TYPES, f.Out()->Connect(&sink, nullptr));
  EXPECT_EQ(1u + PassFilter::OfferedTypes, sink.offered.size()); // every offer tried
  IPin* peer = nullptr;
  EXPECT_EQ(VFW_E_NOT_CONNECTED, f.Out()->ConnectedTo(&peer));
  EXPECT_EQ(1u, sink.refs);
  EXPECT_EQ(1u, other.refs);
}

// A pin set filter with one output pin offering mono and stereo PCM and a
// video type, and a sink to connect it to.
class OfferFixture : public LayerTest {
protected:
  OfferFixture() {
    out = p.filter->AddPin(L"Out");
    CMediaType video(&MEDIATYPE_Video);
    video.SetSubtype(&MEDIASUBTYPE_RGB32);
    video.SetFormatType(&FORMAT_VideoInfo);
    video.AllocFormatBuffer(sizeof(VIDEOINFOHEADER));
    out->offers = {PcmType(8000, 1), PcmType(44100, 2), video};
  }
  // Runs while the members still exist: out dies with the filter that p holds, and the sink's
  // destructor later expects that no reference from the pin is left. The sink's plain peer pointer
  // is cleared before the pin goes.
  ~OfferFixture() override {
    out->Disconnect();
    sink.peer = nullptr;
  }

  SinkPin sink;
  PinSetRef p;
  OfferPin* out = nullptr;
};

using PartialTypeTest = OfferFixture;

TEST_F(PartialTypeTest, ConnectFillsInWhatThePatternLeavesOpen) {
  CMediaType anyAudio(&MEDIATYPE_Audio);
  CMediaType anyPcm(&MEDIATYPE_Audio);
  anyPcm.SetSubtype(&MEDIASUBTYPE_PCM);
  CMediaType anyVideo(&MEDIATYPE_Video);
  // With the major type left open, FORMAT_None acts as a wildcard too and the first offer wins.
  CMediaType noneFormat;
  noneFormat.SetFormatType(&FORMAT_None);
  CMediaType stereo = PcmType(44100, 2);
  CMediaType mp3(&MEDIATYPE_Audio);
  mp3.SetSubtype(&MEDIASUBTYPE_MPEG1AudioPayload);
  // Keeps the major type, subtype and format type and drops only the block, so it still counts as
  // a whole type.
  CMediaType noBlock = PcmType(44100, 2);
  noBlock.ResetFormatBuffer();
  const struct {
    const char* pattern;
    const CMediaType* type;
    HRESULT result;
    const CMediaType* connected; // what the sink was given, when it connected
  } cases[] = {
      {"no pattern", nullptr, S_OK, &out->offers[0]},
      // GUID_NULL is a wildcard in each of the three GUIDs, the format
      // type included, as IPin::Connect documents it.
      {"audio, any subtype and format", &anyAudio, S_OK, &out->offers[0]},
      {"PCM, any format", &anyPcm, S_OK, &out->offers[0]},
      {"video, any subtype and format", &anyVideo, S_OK, &out->offers[2]},
      {"format type FORMAT_None", &noneFormat, S_OK, &out->offers[0]},
      {"a whole type", &stereo, S_OK, &stereo},
      // A type with a major type and a format type is whole: it is tried as
      // it is, missing block and all.
      {"a whole type without its block", &noBlock, S_OK, &noBlock},
      {"a subtype not offered", &mp3, VFW_E_NO_ACCEPTABLE_TYPES, nullptr},
  };
  for (const auto& c : cases) {
    sink.offered.clear();
    EXPECT_EQ(c.result, out->Connect(&sink, c.type)) << c.pattern;
    if (!c.connected) {
      EXPECT_TRUE(sink.offered.empty()) << c.pattern;
      continue;
    }
    // Exactly one, even for the video pattern, whose match is the third offer: the two audio
    // offers are filtered out before the sink sees them.
    ASSERT_EQ(1u, sink.offered.size()) << c.pattern;
    EXPECT_TRUE(SameType(*c.connected, sink.offered[0])) << c.pattern;
    AM_MEDIA_TYPE type;
    ASSERT_EQ(S_OK, out->ConnectionMediaType(&type)) << c.pattern;
    EXPECT_TRUE(SameType(*c.connected, type)) << c.pattern;
    dshowbase::FreeMediaType(type);
    EXPECT_EQ(S_OK, out->Disconnect()) << c.pattern;
    // IPin::Disconnect acts on one end only; the sink's end is dropped by hand.
    sink.peer = nullptr;
  }
}

using OutputPinTest = OfferFixture;

TEST_F(OutputPinTest, QueryAcceptPassesSuccessCodesAndTurnsFailuresIntoNo) {
  CMediaType pcm = PcmType();
  // A partial-render code is a success like S_OK and S_FALSE and passes unchanged, while even
  // E_OUTOFMEMORY becomes S_FALSE, so a caller of QueryAccept sees no failure from the type check.
  const struct {
    HRESULT check, accept;
  } cases[] = {{S_OK, S_OK},
               {S_FALSE, S_FALSE},
               {VFW_S_PARTIAL_RENDER, VFW_S_PARTIAL_RENDER},
               {E_FAIL, S_FALSE},
               {VFW_E_TYPE_NOT_ACCEPTED, S_FALSE},
               {E_OUTOFMEMORY, S_FALSE}};
  out->answerSet = true;
  for (const auto& c : cases) {
    out->answer = c.check;
    EXPECT_EQ(c.accept, out->QueryAccept(&pcm)) << std::hex << c.check;
  }
}

TEST_F(OutputPinTest, WithoutAnAllocatorThereIsNoBufferToDeliver) {
  ComPtr<IMediaSample> sample;
  // The two calls report the same lack with different codes, E_NOINTERFACE for the buffer and
  // VFW_E_NO_ALLOCATOR for the activation.
  EXPECT_EQ(E_NOINTERFACE, out->GetDeliveryBuffer(&sample, nullptr, nullptr, 0));
  EXPECT_EQ(VFW_E_NO_ALLOCATOR, out->Active());
  ASSERT_EQ(S_OK, out->Connect(&sink, nullptr));
  // Connecting decided an allocator and Active makes its buffers available; OfferPin asks for a
  // single buffer, which is returned before Inactive.
  ASSERT_EQ(S_OK, out->Active());
  EXPECT_EQ(S_OK, out->GetDeliveryBuffer(&sample, nullptr, nullptr, 0));
  sample.Reset();
  EXPECT_EQ(S_OK, out->Inactive());
}

TEST_F(IPinTest, OutputConnectsWithItsFirstOfferAndDecidesTheAllocator) {
  ConnectBoth();
  ASSERT_EQ(1u, sink.offered.size());
  EXPECT_TRUE(SameType(PcmType(), sink.offered[0]));
  ASSERT_TRUE(sink.allocator); // the sink has none, so the pin made one
  ALLOCATOR_PROPERTIES props{};
  ASSERT_EQ(S_OK, sink.allocator->GetProperties(&props));
  // The larger of the source's 8192 and PassFilter's floor of 4096. The count is PassFilter's
  // minimum of 2, as the sink states no requirements of its own.
  EXPECT_EQ(8192, props.cbBuffer); // sized by the filter from the upstream buffers
  EXPECT_EQ(2, props.cBuffers);

  ComPtr<IPin> peer;
  ASSERT_EQ(S_OK, f.Out()->ConnectedTo(&peer));
  EXPECT_EQ(static_cast<IPin*>(&sink), peer.Get());
  peer.Reset();
  AM_MEDIA_TYPE type;
  ASSERT_EQ(S_OK, f.Out()->ConnectionMediaType(&type));
  EXPECT_TRUE(SameType(sink.offered[0], type));
  dshowbase::FreeMediaType(type);
  EXPECT_EQ(VFW_E_ALREADY_CONNECTED, f.Out()->Connect(&sink, nullptr));

  EXPECT_EQ(S_OK, f.Out()->Disconnect());
  EXPECT_EQ(1u, sink.refs);
}

TEST_F(IPinTest, ConnectionsChangeOnlyWhileStopped) {
  ConnectBoth();
  ASSERT_EQ(S_OK, f.base->Pause());
  EXPECT_EQ(VFW_E_NOT_STOPPED, f.In()->Disconnect());
  EXPECT_EQ(VFW_E_NOT_STOPPED, f.Out()->Disconnect());
  // The existing connection is reported ahead of the paused state. The unconnected filter below
  // gets past that check and shows VFW_E_NOT_STOPPED.
  EXPECT_EQ(VFW_E_ALREADY_CONNECTED, f.Out()->Connect(&sink, nullptr));

  FilterRef g;
  SourcePin other;
  SinkPin otherSink;
  ASSERT_EQ(S_OK, g.base->Run(0));
  CMediaType pcm = PcmType();
  EXPECT_EQ(VFW_E_NOT_STOPPED, g.In()->ReceiveConnection(&other, &pcm));
  EXPECT_EQ(VFW_E_NOT_STOPPED, g.Out()->Connect(&otherSink, &pcm));
  ASSERT_EQ(S_OK, g.base->Stop());
  // g was declared before its two peers and would outlive them, so its filter is released here,
  // while both still exist.
  g.base.Reset();

  ASSERT_EQ(S_OK, f.base->Stop());
  EXPECT_EQ(S_OK, f.Out()->Disconnect());
  EXPECT_EQ(S_OK, f.In()->Disconnect());
}

TEST_F(IPinTest, LayerPinsConnectAndStreamToEachOther) {
  FilterRef second;
  CMediaType pcm = PcmType();
  ASSERT_EQ(S_OK, source.Connect(f.In(), &pcm));
  ASSERT_EQ(S_OK, f.Out()->Connect(second.In(), nullptr));
  ASSERT_EQ(S_OK, second.Out()->Connect(&sink, nullptr));

  ComPtr<IPin> peer;
  ASSERT_EQ(S_OK, second.In()->ConnectedTo(&peer));
  EXPECT_EQ(f.Out(), peer.Get());
  ASSERT_EQ(S_OK, f.Out()->ConnectedTo(&peer));
  EXPECT_EQ(second.In(), peer.Get());
  peer.Reset();
  EXPECT_EQ(2u, Refs(f.base.Get())); // the second input holds the first output
  // which holds the second input as its peer and as its IMemInputPin
  EXPECT_EQ(3u, Refs(second.base.Get()));

  // The second filter's input made the allocator the first output uses.
  ComPtr<IMemAllocator> allocator;
  ASSERT_EQ(S_OK, second.InMem()->GetAllocator(&allocator));
  ALLOCATOR_PROPERTIES props{};
  ASSERT_EQ(S_OK, allocator->GetProperties(&props));
  EXPECT_EQ(8192, props.cbBuffer);
  allocator.Reset();

  // Started downstream first, as a graph does.
  ASSERT_EQ(S_OK, second.base->Run(0));
  ASSERT_EQ(S_OK, f.base->Run(0));
  // The bytes are copied twice on the way, once by each filter's Transform, and must arrive as the
  // same 300 bytes.
  EXPECT_EQ(S_OK, source.Push(300, 0x5a));
  ASSERT_EQ(1u, sink.samples.size());
  EXPECT_EQ(std::vector<BYTE>(300, 0x5a), sink.samples[0]);
  ASSERT_EQ(S_OK, f.base->Stop());
  ASSERT_EQ(S_OK, second.base->Stop());

  // Both ends let go, as a graph disconnects them.
  EXPECT_EQ(S_OK, f.Out()->Disconnect());
  EXPECT_EQ(S_OK, second.In()->Disconnect());
  // The source and the sink are still connected at the outer ends, but they hold their peers
  // without a reference, so only the two base pointers count.
  EXPECT_EQ(1u, Refs(f.base.Get()));
  EXPECT_EQ(1u, Refs(second.base.Get()));
}

TEST_F(IEnumPinsTest, NextSkipResetAndCloneWithIndependentPositions) {
  ComPtr<IEnumPins> pins;
  ASSERT_EQ(S_OK, f.base->EnumPins(&pins));
  EXPECT_EQ(2u, Refs(f.base.Get())); // the enumerator holds the filter

  IPin* got[3] = {};
  ULONG fetched = 99;
  // Asking for more pins than remain returns S_FALSE and still hands out the two there are;
  // fetched tells how many need releasing.
  EXPECT_EQ(S_FALSE, pins->Next(3, got, &fetched));
  ASSERT_EQ(2u, fetched);
  EXPECT_EQ(f.In(), got[0]);
  EXPECT_EQ(f.Out(), got[1]);
  // One for f.base, one for the enumerator and one for each of the two pins, whose references
  // count on the filter.
  EXPECT_EQ(4u, Refs(f.base.Get()));
  got[0]->Release();
  got[1]->Release();
  EXPECT_EQ(S_FALSE, pins->Next(1, got, &fetched));
  EXPECT_EQ(0u, fetched);

  ASSERT_EQ(S_OK, pins->Reset());
  EXPECT_EQ(S_OK, pins->Skip(0));
  EXPECT_EQ(S_OK, pins->Skip(1));
  ComPtr<IEnumPins> clone;
  // The clone starts at the position of the original, 1, so its first pin is the output, and from
  // there both move separately.
  ASSERT_EQ(S_OK, pins->Clone(&clone));
  ComPtr<IPin> pin;
  ASSERT_EQ(S_OK, clone->Next(1, &pin, nullptr));
  EXPECT_EQ(f.Out(), pin.Get());
  EXPECT_EQ(S_FALSE, clone->Skip(1));
  ASSERT_EQ(S_OK, pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr)); // not moved by the clone
  EXPECT_EQ(f.Out(), pin.Get());
  ASSERT_EQ(S_OK, clone->Reset());
  // Moving exactly to the end, 2 of 2, is a full success; S_FALSE is for a skip that asks for more
  // than is left, as the 3 below.
  EXPECT_EQ(S_OK, clone->Skip(2));
  EXPECT_EQ(S_FALSE, pins->Skip(1)); // past the end

  ASSERT_EQ(S_OK, pins->Reset());
  EXPECT_EQ(S_FALSE, pins->Skip(3));
  ASSERT_EQ(S_OK, pins->Reset());
  ASSERT_EQ(S_OK, pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr));
  EXPECT_EQ(f.In(), pin.Get());
}

TEST_F(IEnumPinsTest, NextArgumentRules) {
  ComPtr<IEnumPins> pins;
  ASSERT_EQ(S_OK, f.base->EnumPins(&pins));
  IPin* got[2] = {};
  ULONG fetched = 99;
  EXPECT_EQ(E_INVALIDARG, pins->Next(2, got, nullptr)); // a count needs somewhere to go
  EXPECT_EQ(nullptr, got[0]);
  EXPECT_EQ(E_POINTER, pins->Next(1, nullptr, &fetched));
  EXPECT_EQ(E_POINTER, pins->Clone(nullptr));
  // Asking for zero pins succeeds and moves nothing, so the next call still returns the input pin.
  EXPECT_EQ(S_OK, pins->Next(0, got, &fetched));
  EXPECT_EQ(0u, fetched);
  EXPECT_EQ(S_OK, pins->Next(1, got, nullptr));
  EXPECT_EQ(f.In(), got[0]);
  got[0]->Release();
}

TEST_F(IEnumPinsTest, EnumeratorKeepsTheFilterAlive) {
  ComPtr<IEnumPins> pins;
  ASSERT_EQ(S_OK, f.base->EnumPins(&pins));
  // Drops the client's only reference. From here the filter lives only as long as the enumerator
  // or something obtained through it holds it.
  f.base.Reset();
  ComPtr<IPin> pin;
  ASSERT_EQ(S_OK, pins->Next(1, &pin, nullptr));
  PIN_INFO info;
  ASSERT_EQ(S_OK, pin->QueryPinInfo(&info));
  EXPECT_EQ(3u, Refs(info.pFilter)); // enumerator, pin and info
  info.pFilter->Release();
}

TEST_F(IEnumPinsTest, APinAddedLaterIsHandedOutOnceTheEnumeratorCatchesUp) {
  PinSetRef p;
  OfferPin* first = p.filter->AddPin(L"First");
  ComPtr<IEnumPins> pins;
  ASSERT_EQ(S_OK, p.base->EnumPins(&pins));
  ComPtr<IPin> pin;
  ASSERT_EQ(S_OK, pins->Next(1, &pin, nullptr));
  EXPECT_EQ(static_cast<IPin*>(first), pin.Get());

  OfferPin* second = p.filter->AddPin(L"Second");
  IEnumPins* stale = reinterpret_cast<IEnumPins*>(1);
  EXPECT_EQ(VFW_E_ENUM_OUT_OF_SYNC, pins->Clone(&stale));
  EXPECT_EQ(nullptr, stale);
  EXPECT_EQ(VFW_E_ENUM_OUT_OF_SYNC, pins->Skip(1));
  // Next starts over and skips the pin it already handed out.
  IPin* got[2] = {};
  ULONG fetched = 99;
  // Two asked for, one new pin to give: S_FALSE with a count of 1. This also takes up the new pin
  // version, so Clone works again below.
  EXPECT_EQ(S_FALSE, pins->Next(2, got, &fetched));
  ASSERT_EQ(1u, fetched);
  EXPECT_EQ(static_cast<IPin*>(second), got[0]);
  got[0]->Release();
  ComPtr<IEnumPins> clone;
  EXPECT_EQ(S_OK, pins->Clone(&clone)); // in sync again

  ASSERT_EQ(S_OK, pins->Reset()); // forgets what it handed out
  ASSERT_EQ(S_OK, pins->Next(2, got, &fetched));
  EXPECT_EQ(static_cast<IPin*>(first), got[0]);
  EXPECT_EQ(static_cast<IPin*>(second), got[1]);
  got[0]->Release();
  got[1]->Release();
}

// Every type of an enumerator, deleted after reading.
std::vector<GUID> Subtypes(IEnumMediaTypes* types) {
  // Reads from the current position to the end and leaves the enumerator there. Any result but
  // S_OK ends the loop, an error as well as the end of the list.
  std::vector<GUID> subtypes;
  AM_MEDIA_TYPE* type = nullptr;
  while (types->Next(1, &type, nullptr) == S_OK) {
    subtypes.push_back(type->subtype);
    dshowbase::DeleteMediaType(type);
  }
  return subtypes;
}

TEST_F(IEnumMediaTypesTest, OffersFollowTheInputConnection) {
  ComPtr<IEnumMediaTypes> types;
  ASSERT_EQ(S_OK, f.Out()->EnumMediaTypes(&types));
  EXPECT_TRUE(Subtypes(types.Get()).empty()); // nothing before an input
  ASSERT_EQ(S_OK, f.In()->EnumMediaTypes(&types));
  EXPECT_TRUE(Subtypes(types.Get()).empty()); // the input prefers none

  CMediaType pcm = PcmType();
  ASSERT_EQ(S_OK, source.Connect(f.In(), &pcm));
  ASSERT_EQ(S_OK, f.Out()->EnumMediaTypes(&types));
  // GetMediaType adds the position to the first field of the subtype: 0 for the first offer, then
  // 1 and 2.
  GUID second = MEDIASUBTYPE_PCM, third = MEDIASUBTYPE_PCM;
  second.Data1 += 1;
  third.Data1 += 2;
  EXPECT_EQ((std::vector<GUID>{MEDIASUBTYPE_PCM, second, third}), Subtypes(types.Get()));
}

TEST_F(IEnumMediaTypesTest, NextSkipResetAndCloneWithIndependentPositions) {
  CMediaType pcm = PcmType();
  ASSERT_EQ(S_OK, source.Connect(f.In(), &pcm));
  ComPtr<IEnumMediaTypes> types;
  ASSERT_EQ(S_OK, f.Out()->EnumMediaTypes(&types));
  EXPECT_EQ(2u, Refs(f.base.Get())); // the enumerator holds the filter

  AM_MEDIA_TYPE* got[3] = {};
  ULONG fetched = 99;
  ASSERT_EQ(S_OK, types->Next(2, got, &fetched));
  ASSERT_EQ(2u, fetched);
  EXPECT_TRUE(SameType(pcm, *got[0]));
  EXPECT_NE(pcm.pbFormat, got[0]->pbFormat); // the caller's own copy
  EXPECT_EQ(pcm.subtype.Data1 + 1, got[1]->subtype.Data1);
  dshowbase::DeleteMediaType(got[0]);
  dshowbase::DeleteMediaType(got[1]);
  // Two of the three types are used up, so a request for two yields the last one with S_FALSE.
  ASSERT_EQ(S_FALSE, types->Next(2, got, &fetched));
  ASSERT_EQ(1u, fetched);
  dshowbase::DeleteMediaType(got[0]);

  ASSERT_EQ(S_OK, types->Reset());
  EXPECT_EQ(S_OK, types->Skip(3));
  EXPECT_EQ(S_FALSE, types->Next(1, got, &fetched));
  EXPECT_EQ(0u, fetched);
  ASSERT_EQ(S_OK, types->Reset());
  EXPECT_EQ(S_FALSE, types->Skip(4));

  ASSERT_EQ(S_OK, types->Reset());
  ASSERT_EQ(S_OK, types->Skip(1));
  ComPtr<IEnumMediaTypes> clone;
  ASSERT_EQ(S_OK, types->Clone(&clone));
  // The clone goes from position 1 to 2 and reads the variant with 2 added; the original stays at
  // 1 and reads the one with 1 added.
  ASSERT_EQ(S_OK, clone->Skip(1));
  ASSERT_EQ(S_OK, clone->Next(1, got, nullptr));
  EXPECT_EQ(pcm.subtype.Data1 + 2, got[0]->subtype.Data1);
  dshowbase::DeleteMediaType(got[0]);
  ASSERT_EQ(S_OK, types->Next(1, got, nullptr)); // not moved by the clone
  EXPECT_EQ(pcm.subtype.Data1 + 1, got[0]->subtype.Data1);
  dshowbase::DeleteMediaType(got[0]);
  // One reference from f.base and one from each enumerator, the original and the clone.
  EXPECT_EQ(3u, Refs(f.base.Get()));
}

TEST_F(IEnumMediaTypesTest, AChangeOfOffersIsReportedUntilReset) {
  PinSetRef p;
  OfferPin* out = p.filter->AddPin(L"Out");
  out->offers = {PcmType(8000), PcmType(22050)};
  ComPtr<IEnumMediaTypes> types;
  ASSERT_EQ(S_OK, out->EnumMediaTypes(&types));
  AM_MEDIA_TYPE* got = nullptr;
  ASSERT_EQ(S_OK, types->Next(1, &got, nullptr));
  dshowbase::DeleteMediaType(got);

  out->offers = {PcmType(48000)};
  // Replacing the offers is not noticed by itself; the version has to move for the enumerator to
  // see it. Unlike the pin enumerator, this one does not catch up inside Next, but fails until
  // Reset.
  ++out->typesVersion;
  got = nullptr;
  EXPECT_EQ(VFW_E_ENUM_OUT_OF_SYNC, types->Next(1, &got, nullptr));
  EXPECT_EQ(nullptr, got);
  EXPECT_EQ(VFW_E_ENUM_OUT_OF_SYNC, types->Skip(1));
  // A skip of zero needs no type and so succeeds even out of sync.
  EXPECT_EQ(S_OK, types->Skip(0));
  IEnumMediaTypes* stale = reinterpret_cast<IEnumMediaTypes*>(1);
  EXPECT_EQ(VFW_E_ENUM_OUT_OF_SYNC, types->Clone(&stale));
  EXPECT_EQ(nullptr, stale);

  ASSERT_EQ(S_OK, types->Reset());
  ASSERT_EQ(S_OK, types->Next(1, &got, nullptr));
  EXPECT_EQ(48000u, reinterpret_cast<WAVEFORMATEX*>(got->pbFormat)->nSamplesPerSec);
  dshowbase::DeleteMediaType(got);
  EXPECT_EQ(S_FALSE, types->Skip(1));
}

TEST_F(IEnumMediaTypesTest, NextArgumentRules) {
  CMediaType pcm = PcmType();
  ASSERT_EQ(S_OK, source.Connect(f.In(), &pcm));
  ComPtr<IEnumMediaTypes> types;
  ASSERT_EQ(S_OK, f.Out()->EnumMediaTypes(&types));
  AM_MEDIA_TYPE* got[2] = {};
  ULONG fetched = 99;
  EXPECT_EQ(E_INVALIDARG, types->Next(2, got, nullptr));
  EXPECT_EQ(nullptr, got[0]);
  EXPECT_EQ(E_POINTER, types->Next(1, nullptr, &fetched));
  EXPECT_EQ(E_POINTER, types->Clone(nullptr));
  EXPECT_EQ(S_OK, types->Next(0, got, &fetched));
  EXPECT_EQ(0u, fetched);
  ASSERT_EQ(S_OK, types->Next(1, got, nullptr));
  dshowbase::DeleteMediaType(got[0]);
}

TEST_F(IMemInputPinTest, RefusesNullPointersAndAnswersTheHints) {
  ComPtr<IMemInputPin> mem = f.InMem();
  ASSERT_TRUE(mem);
  LONG processed = 0;
  // Gives ReceiveMultiple an array, so that its second call tests the missing count pointer rather
  // than a missing array.
  IMediaSample* none = nullptr;
  EXPECT_EQ(E_POINTER, mem->GetAllocator(nullptr));
  EXPECT_EQ(E_POINTER, mem->NotifyAllocator(nullptr, FALSE));
  EXPECT_EQ(E_POINTER, mem->Receive(nullptr));
  EXPECT_EQ(E_POINTER, mem->ReceiveMultiple(nullptr, 1, &processed));
  EXPECT_EQ(E_POINTER, mem->ReceiveMultiple(&none, 1, nullptr));
  ALLOCATOR_PROPERTIES props{};
  EXPECT_EQ(E_NOTIMPL, mem->GetAllocatorRequirements(&props)); // no requirements
  EXPECT_EQ(S_OK, mem->ReceiveCanBlock());
  ComPtr<IPin> pin;
  ASSERT_EQ(S_OK, mem.As(&pin));
  EXPECT_EQ(f.In(), pin.Get());
}

TEST_F(IMemInputPinTest, AllocatorsAreHeldUntilDisconnected) {
  ComPtr<IMemInputPin> mem = f.InMem();
  ComPtr<IMemAllocator> made, again;
  ASSERT_EQ(S_OK, mem->GetAllocator(&made));
  ASSERT_EQ(S_OK, mem->GetAllocator(&again));
  EXPECT_EQ(made.Get(), again.Get());
  // made, again and the pin itself each hold one reference: the first GetAllocator created the
  // allocator and the pin kept it.
  EXPECT_EQ(3u, Refs(made.Get()));
  again.Reset();

  CMediaType pcm = PcmType();
  ASSERT_EQ(S_OK, source.Connect(f.In(), &pcm)); // notifies its own allocator
  // The source's NotifyAllocator call replaced the pin's own allocator, which leaves made as its
  // only holder.
  EXPECT_EQ(1u, Refs(made.Get()));
  EXPECT_EQ(2u, Refs(source.allocator.Get()));
  ASSERT_EQ(S_OK, mem->GetAllocator(&again));
  EXPECT_EQ(source.allocator.Get(), again.Get());
  again.Reset();
  ASSERT_EQ(S_OK, f.In()->Disconnect());
  EXPECT_EQ(1u, Refs(source.allocator.Get()));
}

TEST_F(IMemInputPinTest, ReceiveChecksConnectionStateAndFlushing) {
  // A sample from an allocator of the test's own, for the unconnected pin.
  ComPtr<IMemAllocator> allocator;
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_PPV_ARGS(&allocator)));
  ALLOCATOR_PROPERTIES request{1, 64, 1, 0}, actual{};
  ASSERT_EQ(S_OK, allocator->SetProperties(&request, &actual));
  ASSERT_EQ(S_OK, allocator->Commit());
  ComPtr<IMediaSample> sample;
  ASSERT_EQ(S_OK, allocator->GetBuffer(&sample, nullptr, nullptr, 0));
  ComPtr<IMemInputPin> mem = f.InMem();
  EXPECT_EQ(VFW_E_NOT_CONNECTED, mem->Receive(sample.Get()));
  sample.Reset();
  allocator->Decommit();

  ConnectBoth();
  IPin* in = f.In();
  // The steps build on each other, each starting in the state the last one left. A stopped filter
  // answers VFW_E_WRONG_STATE whether or not it is flushing, and pausing ends a flush begun while
  // stopped without an EndFlush call. An end of stream does not shut the pin: the running step
  // still delivers after the one before it.
  const struct {
    const char* step;
    std::function<void()> action;
    HRESULT receive, endOfStream;
  } steps[] = {
      {"stopped", [] {}, VFW_E_WRONG_STATE, VFW_E_WRONG_STATE},
      {"stopped and flushing", [&] { in->BeginFlush(); }, VFW_E_WRONG_STATE, VFW_E_WRONG_STATE},
      {"paused", [&] { f.base->Pause(); }, S_OK, S_OK},
      {"paused and flushing", [&] { in->BeginFlush(); }, S_FALSE, S_FALSE},
      {"flush ended", [&] { in->EndFlush(); }, S_OK, S_OK},
      {"running", [&] { f.base->Run(0); }, S_OK, S_OK},
      {"running and flushing", [&] { in->BeginFlush(); }, S_FALSE, S_FALSE},
      {"stopped again", [&] { f.base->Stop(); }, VFW_E_WRONG_STATE, VFW_E_WRONG_STATE},
  };
  size_t delivered = 0;
  int ends = 0;
  for (const auto& s : steps) {
    s.action();
    EXPECT_EQ(s.receive, source.Push()) << s.step;
    // A true comparison adds 1, so the totals grow only in steps expected to succeed: paused,
    // flush ended and running, 3 samples and 3 ends of stream.
    delivered += s.receive == S_OK;
    EXPECT_EQ(delivered, sink.samples.size()) << s.step;
    EXPECT_EQ(s.endOfStream, in->EndOfStream()) << s.step;
    ends += s.endOfStream == S_OK;
    EXPECT_EQ(ends, sink.endOfStreams) << s.step;
  }
  // Three steps call BeginFlush and one calls EndFlush. Each call is passed to the sink, even the
  // one made while stopped, and neither Pause nor Stop sends an EndFlush of its own.
  EXPECT_EQ(3, sink.beginFlushes);
  EXPECT_EQ(1, sink.endFlushes);
}

TEST_F(IMemInputPinTest, ReceiveMultipleCountsWhatItProcessed) {
  ConnectBoth();
  ASSERT_EQ(S_OK, f.base->Pause());
  // Push sends one sample at a time, so the batch is built by hand from two of the source
  // allocator's four buffers.
  ComPtr<IMediaSample> samples[2];
  for (auto& sample : samples) {
    ASSERT_EQ(S_OK, source.allocator->GetBuffer(&sample, nullptr, nullptr, AM_GBF_NOWAIT));
    sample->SetActualDataLength(10);
  }
  IMediaSample* batch[] = {samples[0].Get(), samples[1].Get()};
  LONG processed = -1;
  EXPECT_EQ(S_OK, f.InMem()->ReceiveMultiple(batch, 2, &processed));
  EXPECT_EQ(2, processed);
  EXPECT_EQ(2u, sink.samples.size());

  f.In()->BeginFlush();
  // processed still holds 2 from the first call, so 0 shows that a refused batch writes the count
  // too.
  EXPECT_EQ(S_FALSE, f.InMem()->ReceiveMultiple(batch, 2, &processed));
  EXPECT_EQ(0, processed);
  f.base->Stop();
}

TEST_F(IMemInputPinTest, RefusedTypeChangeEndsTheStreamAndTellsTheGraph) {
  ComPtr<IFilterGraph> graph;
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_PPV_ARGS(&graph)));
  // The error event goes to the graph the filter belongs to, so the filter has to be added to one.
  ASSERT_EQ(S_OK, graph->AddFilter(f.base.Get(), L"Pass"));
  ComPtr<IMediaEvent> events;
  ASSERT_EQ(S_OK, graph->QueryInterface(IID_IMediaEvent,
                                        reinterpret_cast<void**>(events.GetAddressOf())));
  ConnectBoth();
  ASSERT_EQ(S_OK, f.base->Pause());
  CMediaType text = TextType();
  // Push passes on the code for a refused type change, while the event carries the reason, the
  // code CheckInputType returned for text.
  EXPECT_EQ(VFW_E_INVALIDMEDIATYPE, source.Push(64, 0, &text));
  EXPECT_TRUE(sink.samples.empty());
  // Downstream is told that no more data follows, although the refused sample itself was not
  // delivered.
  EXPECT_EQ(1, sink.endOfStreams);
  long code = 0;
  LONG_PTR param1 = 0, param2 = 0;
  ASSERT_EQ(S_OK, events->GetEvent(&code, &param1, &param2, testwaits::StepMs));
  EXPECT_EQ(EC_ERRORABORT, code);
  EXPECT_EQ(VFW_E_TYPE_NOT_ACCEPTED, HRESULT(param1));
  events->FreeEventParams(code, param1, param2);
  CMediaType stereo = PcmType(8000, 2);
  EXPECT_EQ(S_OK, source.Push(64, 0, &stereo)); // an accepted change passes
  EXPECT_EQ(1u, sink.samples.size());
  f.base->Stop();
}

} // namespace
