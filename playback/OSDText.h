// The OSD's text rules shared by the panels over the video and the pictures
// drawn into it: lines of a text, runs of a line's style markup, and where
// lines and subtitle pictures go. Portable.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Style bits, as the font styles count them.
enum : std::uint8_t { osdBold = 1, osdItalic = 2, osdUnderline = 4 };

// The lines of an OSD text: the text trimmed, cut at each line feed, each
// line trimmed (empty lines vanish) and given one blank at each end.
class TOSDLineCutter {
public:
  explicit TOSDLineCutter(std::string_view text);
  // The next line; false when none is left.
  bool Next(std::string& line);

private:
  std::string_view rest_;
};
std::vector<std::string> OSDLines(std::string_view text);

// A piece of a line drawn in one style.
struct TOSDRun {
  std::string Text;
  std::uint8_t Style = 0;
  friend bool operator==(const TOSDRun&, const TOSDRun&) = default;
};

// The runs of one line with "<B>", "</B>", "<I>", "</I>", "<U>", "</U>"
// (any case) switching style, which carries in and out; other text in
// angle brackets stays text. Past the first step at most 1,024 characters
// are read. Empty runs are left out.
std::vector<TOSDRun> SplitMarkup(std::string_view text, std::uint8_t& style);

// A line of TOSDLineCutter as lines that measure no more than width:
// whole when it fits, else wrapped at blanks, a word wider than the width
// shortened in its middle with "..." (never inside a markup tag, whose
// tags all stay; a path's folders go, all of them, before its file name
// loses its middle); each line keeps a blank at each end.
std::vector<std::string> FitOSDLine(std::string_view line, int width,
                                    const std::function<int(const std::string&)>& measure);

// x of a line of width w in an area of width W: centred, or 5 pixels from
// the left or the right edge.
enum class TOSDPlace { Left, Centre, Right };
int OSDLineX(TOSDPlace place, int areaWidth, int lineWidth);
// An OSD panel's placement code: 0, 1 centred; 2, 4 left; 3, 5 right.
TOSDPlace PanelPlace(int align);
// Whether a panel of that code keeps its bottom edge (1, 4, 5).
bool PanelKeepsBottom(int align);
// "OSD.Info.Pos": 2, 5 right; 1, 4 centred; anything else left.
TOSDPlace InfoPosPlace(int pos);

// The top of a subtitle picture of height h in a frame of height H at
// position p (0 bottom ... 100 top), never above the frame's top.
std::int32_t SubtitleY(std::int32_t p, std::int32_t frameHeight, std::int32_t height);
