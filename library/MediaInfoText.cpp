// The texts built from the gathered media information.
#include "MediaInfo.h"

#include "FourCC.h"
#include "MultiLog.h"
#include "SystemHelper.h"
#include "SysUtils.h"
#include "ksUtils.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>

using classlib::Format;
using classlib::IntToStr;

namespace {

// A report total grown by a value that a file claims: it stops at the
// limits instead of wrapping.
void AddToTotal(std::int64_t& total, std::int64_t value) {
  // The builtin stores the wrapped sum even when it reports an overflow, so total is overwritten
  // then. A sum can only overflow in the direction of the value added, so the sign of value picks
  // the limit.
  if (__builtin_add_overflow(total, value, &total))
    total = value > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

// Puts the x87 control word (all exceptions masked, 64-bit precision,
// rounding to nearest) for the life of the object and restores the old one.
class TX87Masked {
public:
#if defined(__i386__) || defined(__x86_64__)
  // The old word has to be saved before the new one is loaded. On other processors the class is
  // empty and changes nothing.
  TX87Masked() {
    __asm__ __volatile__("fnstcw %0" : "=m"(saved_));
    const std::uint16_t word = 0x133F;
    __asm__ __volatile__("fldcw %0" : : "m"(word));
  }
  ~TX87Masked() { __asm__ __volatile__("fldcw %0" : : "m"(saved_)); }

private:
  std::uint16_t saved_ = 0;
#endif
};

// Replaces every dot in the text, so it suits only a formatted number with its unit: with a comma,
// "23.976" becomes "23,976".
std::string WithSeparator(std::string text, char separator) {
  if (separator != '.') std::replace(text.begin(), text.end(), '.', separator);
  return text;
}

// Value is a function so that it runs only when the template names the tag. This matters for tags
// that read the file's size or add to the report totals.
struct TTag {
  std::string_view Name;
  std::function<std::string()> Value;
};

// One pass over the template: each tag (any case) is replaced by its value,
// computed once at its first occurrence and passed through the filter when
// there is one; values are never expanded themselves.
std::string ExpandTags(const std::string& templ, const std::vector<TTag>& tags,
                       const std::function<std::string(const std::string&)>& filter = {}) {
  // An optional tells a value not yet computed from one that is empty. As each value is computed
  // once, a template that holds "%Size%" twice adds the size to the report total once.
  std::vector<std::optional<std::string>> values(tags.size());
  std::string out;
  out.reserve(templ.size());
  std::size_t i = 0;
  while (i < templ.size()) {
    bool hit = false;
    if (templ[i] == '%' || templ[i] == '{') {
      const std::string_view rest = std::string_view(templ).substr(i);
      // The first match wins, yet the order of the list does not matter: each name ends in its
      // closing sign, so "%VideoCodec%" cannot match the start of "%VideoCodecDesc%".
      for (std::size_t k = 0; k < tags.size(); ++k) {
        const std::string_view name = tags[k].Name;
        if (rest.size() < name.size() || !classlib::SameText(rest.substr(0, name.size()), name)) continue;
        if (!values[k]) values[k] = filter ? filter(tags[k].Value()) : tags[k].Value();
        out += *values[k];
        // Skips the tag in the template, not the value in the output, which is why a value that
        // looks like a tag stays as it is.
        i += name.size();
        hit = true;
        break;
      }
    }
    // A '%' or '{' that starts no known tag is copied like any other character, so "100% {x}"
    // comes out unchanged.
    if (!hit) out += templ[i++];
  }
  return out;
}

const std::string kNA = "N/A";

} // namespace

std::string FormatFileSize(std::int64_t size, char decimalSeparator) {
  std::string text;
  // The integer division picks the largest unit of which there is at least one whole: 1536 gives
  // "1.50 KB" and 1023 gives "1023 Byte(s)". Just below a limit the smaller unit stays, so 1048575
  // reads "1024.00 KB". A negative size passes all three tests and is written in bytes.
  if (size / (std::int64_t(1) << 30) > 0) text = Format("%.2f GB", double(size) / double(std::int64_t(1) << 30));
  else if (size / (std::int64_t(1) << 20) > 0) text = Format("%.2f MB", double(size) / double(1 << 20));
  else if (size / 1024 > 0) text = Format("%.2f KB", double(size) / 1024);
  else return IntToStr(size) + " Byte(s)";
  return WithSeparator(text, decimalSeparator);
}

std::string TMediaInfo::Fixed(const char* fmt, double value) const {
  return WithSeparator(Format(fmt, value), services_.DecimalSeparator);
}

std::string DurationToText(std::int64_t duration, const std::function<std::string(std::string_view key)>& text) {
  // Fractions of a second are cut off, not rounded: 599999999 units are 59.9999999 seconds and
  // read as 59 seconds. From an hour on the minutes are written even when they are 0, because the
  // second test holds too.
  const double s = double(duration) / 1e7;
  const std::int64_t t = static_cast<std::int64_t>(s);
  std::string out;
  if (s >= 3600) out += IntToStr(t / 3600) + " " + text("Info.Hour") + " ";
  if (s >= 60) out += IntToStr((t / 60) % 60) + " " + text("Info.Min") + " ";
  return out + IntToStr(t % 60) + " " + text("Info.Sec");
}

std::string TMediaInfo::DurationToText(std::int64_t duration) {
  // The leading :: is needed, since the member of the same name hides the free function.
  return ::DurationToText(duration, [this](std::string_view key) { return Text(key); });
}

std::string TMediaInfo::DurationToTime(std::int64_t duration) {
  // The milliseconds come from the uncut seconds: 37255000000 units are 3725.5 seconds, so t is
  // 3725, ms is 500 and the text is "1:02:05.500". Hours are not wrapped at 24.
  const double s = double(duration) / 1e7;
  const long long t = static_cast<long long>(s);
  const long long ms = static_cast<long long>(s * 1000) % 1000;
  return Format("%lld:%.2lld:%.2lld.%.3lld", t / 3600, (t / 60) % 60, t % 60, ms);
}

std::string TMediaInfo::GetAspectRatioText(std::int32_t width, std::int32_t height) {
  // This test also guards the loop below: with both sides 0 every division would succeed and it
  // would not end.
  if (width == 0 || height == 0) return kNA;
  // Divides out common factors from the smallest up: 1920 x 1080 goes to 240 x 135 by 2 three
  // times, to 80 x 45 by 3 and to 16 x 9 by 5. A common prime above 1023 stays in, so 2062 x 1031
  // is not reduced.
  for (std::int32_t i = 2; i <= 1023; ++i) {
    while (width % i == 0 && height % i == 0) {
      width /= i;
      height /= i;
    }
  }
  return Format("%d:%d", width, height);
}

std::string TMediaInfo::FourCCToStr(std::uint32_t value) {
  if (value == 0) return "0x00000000";
  std::string text;
  // Takes the low byte first, so 0x34363248 reads "H264".
  for (int i = 0; i < 4; ++i) {
    const char c = static_cast<char>((value >> (8 * i)) & 0xFF);
    // The comparison is unsigned because bytes from 128 up would be negative as a signed char and
    // turn into '?' along with the control characters.
    text += static_cast<unsigned char>(c) < 32 ? '?' : c;
  }
  return text;
}

std::string TMediaInfo::GetAudioCodecName(std::uint16_t formatTag) { return GetWaveFormatName(formatTag); }

void TMediaInfo::EstimateVideoBitRate() {
  // Only the first video stream gets an estimate, and a rate already known stands. That makes
  // repeated calls harmless, and the text builders call this each time before they show the rate.
  if (Info.Video.empty() || Info.Video[0].BitRate > 0) return;
  const TX87Masked masked;
  std::int64_t audioKB = 0;
  for (const TAudioStream& a : Info.Audio) {
    // A track without a known rate or length takes nothing off the file's size. One of 128 kbit/s
    // lasting 1000 seconds takes off 1000 * 128 / 8 = 16000.
    if (a.BitRate > 0 && a.Duration > 0)
      audioKB += RoundToEven(double(RoundToEven(double(a.Duration) / 1e7)) * a.BitRate / 8);
  }
  // Continuing that example, a file of 100500000 bytes gives 100000 here, and over 1000 seconds
  // the video is left with (100000 - 16000) * 8 / 1000 = 672 kbit/s.
  const std::int64_t totalKB = RoundToEven(double(Info.FileSize) / 1005);
  const std::int64_t seconds = RoundToEven(double(Info.Duration) / 1e7);
  // Where the audio claims the whole file or more (a decoder's figures in
  // place of the file's), the video's rate cannot be told: it stays 0.
  const double rate = seconds <= 0 ? 0 : double(totalKB - audioKB) * 8 / double(seconds);
  // The rate is capped before the cast, because a double outside the range of the integer type has
  // no defined result. A tiny duration with a large file can get there.
  Info.Video[0].BitRate =
      rate <= 0 ? 0 : static_cast<std::int32_t>(RoundToEven(std::min(rate, double(std::numeric_limits<std::int32_t>::max()))));
}

std::string TMediaInfo::VideoBitRateText(const TVideoStream& v) const {
  // 0 is the mark for a rate not known, so it must not appear as a number.
  return v.BitRate > 0 ? IntToStr(v.BitRate) + " " + Text("Info.KBitPerSec") : kNA;
}

// column: 0 the report, 1 "%AudioFormat%", 2 "{AudioFormat}".
std::string TMediaInfo::ChannelText(const TAudioStream& a, int column) const {
  // What Channels means hangs on the format tag: for some tags it is a true count, for others a
  // code that indexes a list of names. The text brings its own separator along, so callers append
  // the bit rate directly.
  const std::string sep = column == 1 ? " " : ", ";
  const std::string n = IntToStr(a.Channels);
  const std::string counted = n + " " + Text("Info.Channels") + sep;
  const auto pick = [&](std::initializer_list<const char*> names) -> std::optional<std::string> {
    // The code may come from the file, so it is checked against the list. An empty result lets
    // each tag choose its own fallback: no text at all, or the bare number with the word for
    // channels.
    if (a.Channels < 0 || std::size_t(a.Channels) >= names.size()) return std::nullopt;
    return std::string(names.begin()[a.Channels]);
  };
  const std::uint16_t tag = a.FormatTag;
  // Tag 0x55 holds a count only in a WAV file; elsewhere it runs on to the mode names at the end.
  // A value of 2 thus reads "Stereo" in a WAV file and "Dual Channel" in others.
  const bool counts = tag == 0xF1AC || tag == 1 || tag == 2 || tag == 6 || tag == 7 || tag == 0x17 ||
                      (tag == 0x55 && Info.FileFormat == "WAV");
  if (counts) {
    switch (a.Channels) {
    case 0: return column == 0 ? "unknown, " : "Unknown ";
    case 1: return column == 0 ? "Mono, " : "Mono ";
    case 2: return column == 0 ? "Stereo, " : "Stereo ";
    default:
      // With 6 channels the three columns read "multichannel sound (6), ", "Multichannel (6) " and
      // "Multichannel (6)".
      if (column == 0) return "multichannel sound (" + n + "), ";
      return "Multichannel (" + n + ")" + (column == 1 ? " " : "");
    }
  }
  // Same words in every column; the report and the OSD line end in ", "
  // where noted.
  const std::string wordSep = column == 0 ? ", " : " ";
  if (tag == 0xEACC) {
    const auto name = pick({"Unknown", "Stereo", "Joint Stereo"});
    return name ? *name + wordSep : std::string();
  }
  if (tag == 0 || tag == 0x160 || tag == 0x161) {
    const auto name = pick({"Unknown", "Mono", "Stereo"});
    return name ? *name + wordSep : std::string();
  }
  // The names match those of the group above, but a value past the list is shown as a number here,
  // where the group above shows nothing.
  if (tag == 0xFF) {
    const auto name = pick({"Unknown", "Mono", "Stereo"});
    return name ? *name + wordSep : counted;
  }
  if (tag == 0x2000) {
    // The list starts at 1, so 3 reads "2.1"; 0 and values from 6 up are shown as numbers.
    if (a.Channels >= 1 && a.Channels <= 5) {
      static const char* const names[] = {"Mono", "Stereo", "2.1", "Quad", "Surround"};
      return names[a.Channels - 1] + wordSep;
    }
    return counted;
  }
  // The remaining tags hold a mode code, in which 0 is stereo and 3 is mono, so it must not be
  // read as a count: code 1 gives "Joint Stereo".
  const auto name = pick({"Stereo", "Joint Stereo", "Dual Channel", "Mono", "Unknown"});
  return name ? *name + sep : counted;
}

std::string TMediaInfo::BitRateText(const TAudioStream& a) const {
  const std::string k = Text("Info.KBitPerSec");
  // The division applies only while the AAC reader has set a mode: 128000 with mode 1 reads as 128
  // followed by the unit and " CBR". The mode is shared by the process, so the ending is right
  // only for the AAC file read last.
  if (a.FormatTag == 0xFF && (AACBitRateMode == 1 || AACBitRateMode == 2))
    return IntToStr(RoundToEven(double(a.BitRate) / 1000)) + " " + k + (AACBitRateMode == 2 ? " VBR" : " CBR");
  return IntToStr(a.BitRate) + " " + k;
}

std::string TMediaInfo::GetCodecsText() {
  std::string text;
  // Names the first video stream and every audio stream. The tag is written as four hexadecimal
  // digits, so 0x55 shows as "0055", and " + " goes in only when something stands before it.
  if (!Info.Video.empty()) {
    const std::string fourCC = FourCCToStr(Info.Video[0].FourCC);
    text = fourCC + " (" + GetFourCCDescription(fourCC) + ")";
  }
  for (const TAudioStream& a : Info.Audio) {
    if (!text.empty()) text += " + ";
    text += Format("%.4X", unsigned(a.FormatTag)) + " (" + GetAudioCodecName(a.FormatTag) + ")";
  }
  return text;
}

std::string TMediaInfo::GetInfoText() {
  std::string text;
  const auto line = [&text](const std::string& s) { text += s + "\r\n"; };
  // value: a screen text.
  const auto labelled = [&](std::string_view key, const std::string& value) { line(Text(key) + ": " + value); };
  const std::string hz = Text("Info.Hz");
  const std::string kbit = Text("Info.KBitPerSec");
  labelled("Info.Location", Name(Info.Location));
  labelled("Info.FileName", Name(Info.Location));
  labelled("Info.FileFormat", Name(Info.FileFormat + " (" + GetFormatDescription(Info.FileFormat) + ")"));
  labelled("Info.FileSize", FormatFileSize(Info.FileSize, services_.DecimalSeparator));
  // Expanding "%VideoDuration%" also adds to ReportTotalDuration, so each call of this method
  // raises that total by the file's duration.
  labelled("Info.Duration", ReplaceTAGs("%VideoDurationText% (%VideoDuration%)"));
  if (!Info.Artist.empty()) labelled("Info.Artist", Name(Info.Artist));
  if (!Info.Title.empty()) labelled("Info.Title", Name(Info.Title));
  for (std::size_t i = 0; i < Info.Video.size(); ++i) {
    line("");
    line(Text("Info.Stream") + ": " + Text("Info.TypeVideo"));
    const TVideoStream& v = Info.Video[i];
    labelled("Info.Duration", DurationToText(v.Duration) + " (" + DurationToTime(v.Duration) + ")");
    const std::string fourCC = FourCCToStr(v.FourCC);
    line(Text("Info.Codec") + " FourCC: " + Name(fourCC + " (" + GetFourCCDescription(fourCC) + ")"));
    line(Text("Info.VideoSize") + Format(": %d x %d (%s)", v.Width, v.Height, GetAspectRatioText(v.Width, v.Height).c_str()));
    line(Text("Info.FrameRate") + ": " + Fixed("%1.3f", v.FrameRate) + " " + hz);
    // Has to run before the next line reads the rate. It fills in the first stream only, so a
    // later stream without a rate of its own shows "N/A".
    EstimateVideoBitRate();
    line(Text("Info.BitRate") + ": " + VideoBitRateText(Info.Video[i]));
  }
  for (const TAudioStream& a : Info.Audio) {
    line("");
    line(Text("Info.Stream") + ": " + Text("Info.TypeAudio"));
    labelled("Info.Duration", DurationToText(a.Duration) + " (" + DurationToTime(a.Duration) + ")");
    line(Text("Info.Codec") + Format(": 0x%.4X (", unsigned(a.FormatTag)) + GetAudioCodecName(a.FormatTag) + ")");
    line(Text("Info.Format") + Format(": %d ", a.SampleRate) + hz + ", " + ChannelText(a, 0) + BitRateText(a));
  }
  for (std::size_t i = 0; i < Info.Subtitles.size(); ++i) {
    const TSubtitleStreamInfo& s = Info.Subtitles[i];
    line("");
    line(Text("Info.Stream") + ": " + Text("Info.TypeText"));
    // Subtitles are numbered from 1. The codec and language are names and pass through Name
    // together with the text around them.
    labelled("Info.Format", Name(Format("#%zu ", i + 1) + s.Codec + " (" + classlib::UpperCase(s.Language) + ")"));
  }
  for (const TUnknownStream& u : Info.Unknown) {
    line("");
    labelled("Info.Stream", Name(u.Text));
  }
  if (!Info.Comments.empty()) {
    line("");
    // Comments are screen texts already, so they must not pass through Name a second time.
    for (const std::string& c : Info.Comments) line(c);
  }
  return text;
}

std::string TMediaInfo::ReplaceTAGs(const std::string& templ,
                                    const std::function<std::string(const std::string&)>& valueFilter) {
  const TLogScope scope("TMediaInfo.ReplaceTAGs");
  const std::string hz = Text("Info.Hz");
  // Wraps a reader of the first stream so that a file without such a stream gives "N/A" instead of
  // reading an empty vector. The inner lambda copies value, because the helper's parameter is gone
  // by the time the tag is expanded.
  const auto video = [&](auto value) { return [this, value] { return Info.Video.empty() ? kNA : value(Info.Video[0]); }; };
  const auto audio = [&](auto value) { return [this, value] { return Info.Audio.empty() ? kNA : value(Info.Audio[0]); }; };
  const std::vector<TTag> tags = {
      {"%FileName%", [&] { return Name(classlib::ExtractFileName(FileName)); }},
      {"%FullPath%", [&] { return Name(services_.ExpandFileName ? services_.ExpandFileName(FileName) : FileName); }},
      {"%Size%",
       [&] {
         // Asked for by file name when the tag is expanded, not taken from Info.FileSize, so a
         // template without "%Size%" costs no file access here.
         const std::int64_t size = BigFileSize(FileName);
         AddToTotal(ReportTotalSize, size);
         return FormatFileSize(size, services_.DecimalSeparator);
       }},
      {"%Artist%", [&] { return Name(Info.Artist); }},
      {"%Title%", [&] { return Name(Info.Title); }},
      {"%FileFormat%", [&] { return Name(Info.FileFormat); }},
      {"%VideoWidth%", video([](const TVideoStream& s) { return IntToStr(s.Width); })},
      {"%VideoHeight%", video([](const TVideoStream& s) { return IntToStr(s.Height); })},
      {"%VideoAspectRatio%", video([](const TVideoStream& s) { return GetAspectRatioText(s.Width, s.Height); })},
      {"%VideoCodec%", video([this](const TVideoStream& s) { return Name(FourCCToStr(s.FourCC)); })},
      {"%VideoCodecDesc%", video([this](const TVideoStream& s) { return Name(GetFourCCDescription(FourCCToStr(s.FourCC))); })},
      {"%VideoBitRate%",
       [&] {
         if (Info.Video.empty()) return kNA;
         // The estimate stores its result in Info, so it must come before the text is made.
         EstimateVideoBitRate();
         return VideoBitRateText(Info.Video[0]);
       }},
      {"%VideoQuality%", [] { return kNA; }},
      {"%VideoDurationText%", [&] { return DurationToText(Info.Duration); }},
      {"%VideoDuration%",
       [&] {
         // The total grows as a side effect of showing this tag; "%VideoDurationText%" shows the
         // same duration without adding it.
         AddToTotal(ReportTotalDuration, Info.Duration);
         return DurationToTime(Info.Duration);
       }},
      {"%VideoFPS%", video([this, hz](const TVideoStream& s) { return Fixed("%1.2f", s.FrameRate) + " " + hz; })},
      {"%AudioDurationText%", audio([this](const TAudioStream& s) { return DurationToText(s.Duration); })},
      {"%AudioDuration%", audio([](const TAudioStream& s) { return DurationToTime(s.Duration); })},
      {"%AudioStreamsCount%", [&] { return IntToStr(std::int64_t(Info.Audio.size())); }},
      {"%AudioFormat%", audio([this, hz](const TAudioStream& s) {
         return IntToStr(s.SampleRate) + " " + hz + ", " + ChannelText(s, 1) + BitRateText(s);
       })},
      {"%AudioCodec%", audio([](const TAudioStream& s) { return IntToStr(s.FormatTag); })},
      {"%AudioCodecDesc%", audio([](const TAudioStream& s) { return GetAudioCodecName(s.FormatTag); })},
      {"%AudioBitRate%", audio([this](const TAudioStream& s) { return IntToStr(s.BitRate) + " " + Text("Info.KBitPerSec"); })},
      {"%MediaType%",
       [&] {
         // Sound alone gives "A", a picture without sound "V-A", both "V+A", and neither
         // "Unknown".
         const bool hasV = !Info.Video.empty(), hasA = !Info.Audio.empty();
         return std::string(hasV && hasA ? "V+A" : hasA ? "A" : hasV ? "V-A" : "Unknown");
       }},
  };
  // The filter sees finished values, including "N/A", and not the template's own text, so it can
  // escape values for the format the template is written in.
  std::string text = ExpandTags(templ, tags, valueFilter);
  return text;
}

// Unlike the report tags, these leave the report totals alone, so the line can be built as often
// as needed. A missing stream gives an empty text, except for "{AUDIOBITRATE}", which gives "N/A".
// Tags match in any case, so "{VideoWidth}" finds "{VIDEOWIDTH}".
std::string TMediaInfo::ReplaceOSDTags(const std::string& templ) {
  const std::string hz = Text("Info.Hz");
  const auto video = [&](auto value) { return [this, value] { return Info.Video.empty() ? std::string() : value(Info.Video[0]); }; };
  const auto audio = [&](auto value) { return [this, value] { return Info.Audio.empty() ? std::string() : value(Info.Audio[0]); }; };
  const std::vector<TTag> tags = {
      {"{VideoAspectRatio}", video([](const TVideoStream& s) { return GetAspectRatioText(s.Width, s.Height); })},
      {"{VideoCodecDesc}", video([this](const TVideoStream& s) { return Name(GetFourCCDescription(FourCCToStr(s.FourCC))); })},
      {"{VideoCodec}", video([this](const TVideoStream& s) { return Name(FourCCToStr(s.FourCC)); })},
      {"{VideoDurationText}", [&] { return DurationToText(Info.Duration); }},
      {"{VideoDuration}", [&] { return DurationToTime(Info.Duration); }},
      {"{AudioFormat}", audio([this, hz](const TAudioStream& s) {
         // The bit rate is left out here, so the text can end in the separator that ChannelText
         // adds.
         return IntToStr(s.SampleRate) + " " + hz + ", " + ChannelText(s, 2);
       })},
      {"{VideoFPS}", video([this, hz](const TVideoStream& s) { return Fixed("%1.2f", s.FrameRate) + " " + hz; })},
      {"{VideoBitrate}",
       [&] {
         if (Info.Video.empty()) return std::string();
         EstimateVideoBitRate();
         // A video stream whose rate stays unknown still shows "N/A"; only a file without video
         // gives an empty text.
         return VideoBitRateText(Info.Video[0]);
       }},
      {"{AudioDurationText}", audio([this](const TAudioStream& s) { return DurationToText(s.Duration); })},
      {"{AudioDuration}", audio([](const TAudioStream& s) { return DurationToTime(s.Duration); })},
      {"{AudioStreamsCount}", [&] { return IntToStr(std::int64_t(Info.Audio.size())); }},
      {"{VIDEOWIDTH}", video([](const TVideoStream& s) { return IntToStr(s.Width); })},
      {"{VIDEOHEIGHT}", video([](const TVideoStream& s) { return IntToStr(s.Height); })},
      {"{AUDIOCODEC}", audio([](const TAudioStream& s) { return IntToStr(s.FormatTag); })},
      {"{AUDIOCODECDESC}", audio([](const TAudioStream& s) { return GetAudioCodecName(s.FormatTag); })},
      {"{AUDIOBITRATE}", [&] { return Info.Audio.empty() ? kNA : BitRateText(Info.Audio[0]); }},
      {"{ARTIST}", [&] { return Name(Info.Artist); }},
      {"{TITLE}", [&] { return Name(Info.Title); }},
      {"{FORMAT}", [&] { return Name(Info.FileFormat); }},
      {"{CODECS}", [&] { return Name(GetCodecsText()); }},
      {"{DURATION}", [&] { return TSystemHelper::FormatTime("{H}:{M}:{S}", Info.Duration); }},
      {"{SIZE}", [&] { return FormatFileSize(Info.FileSize, services_.DecimalSeparator); }},
      {"{COUNT}", [&] { return IntToStr(services_.EntryCount ? services_.EntryCount() : 0); }},
      {"{CURRENT}", [&] { return IntToStr((services_.EntryIndex ? services_.EntryIndex() : -1) + 1); }},
  };
  // "{CURRENT}" counts from 1: index 0 reads "1", while -1 or a service that is not set reads "0".
  // "{SIZE}" takes the size already stored in Info, where "%Size%" asks for it anew.
  return ExpandTags(templ, tags);
}
