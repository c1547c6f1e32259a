/*
 * Turns a template and a list of files into one report text and writes it to disk. SaveReport
 * loads the template, which is cut into header, entry and footer, and BuildReport puts the pieces
 * together, filling the entry piece anew for each file. Fields are filled in two steps: the row's
 * own here, the media fields by TMediaInfo. The totals are shared variables outside this code, so
 * the footer has to be filled after the last entry.
 */
#include "ReportWriter.h"

#include "Classes.h"
#include "SysUtils.h"

#include <algorithm>
#include <string_view>
#include <utility>

using classlib::IntToStr;
using classlib::PosText;

namespace {

constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view EntryStart = "%EntryStart%";
constexpr std::string_view EntryEnd = "%EntryEnd%";

// One pass over text: each field (any case) becomes its value, which is
// never looked at again.
std::string ExpandFields(const std::string& text, const std::vector<std::pair<std::string_view, std::string>>& fields) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    bool hit = false;
    if (text[i] == '%') {
      const std::string_view rest = std::string_view(text).substr(i);
      // The first field in the list that fits wins.
      for (const auto& [name, value] : fields) {
        if (rest.size() < name.size() || !classlib::SameText(rest.substr(0, name.size()), name)) continue;
        out += value;
        i += name.size();
        hit = true;
        break;
      }
    }
    // A percent sign that starts no field is copied alone and the search goes on at the next
    // character, so "100%%No%" becomes "100%1" for entry 1.
    if (!hit) out += text[i++];
  }
  return out;
}

std::string ReadWholeFile(const std::string& fileName) {
  classlib::TFileStream file(fileName, classlib::fmOpenRead | classlib::fmShareDenyNone);
  std::string data(static_cast<std::size_t>(file.Size()), '\0');
  // An empty file has nothing to read and gives an empty string.
  if (!data.empty()) file.ReadBuffer(data.data(), data.size());
  return data;
}

} // namespace

// The text is built at the first call and lives until the program ends, so the reference may be
// kept. It has no title line, unlike a template file.
const std::string& BuiltInReportTemplate() {
  static const std::string text =
      "<HTML>\r\n"
      "<HEAD>\r\n"
      "<TITLE>KZ report</TITLE>\r\n"
      "<STYLE type=\"text/css\">\r\n"
      "BODY { background-color: #FFFFFF; font-family: Tahoma, Verdana, Arial, Helvetica; }\r\n"
      "TD { font-family: Tahoma, Verdana, Arial, Helvetica; font-size: 8pt; }\r\n"
      "TH { font-family: Tahoma, Verdana, Arial, Helvetica; font-size: 9pt; }\r\n"
      "</STYLE>\r\n"
      "</HEAD>\r\n"
      "<BODY>\r\n"
      "<CENTER>\r\n"
      "<TABLE bgcolor=\"#808080\" cellspacing=\"1\" cellpadding=\"3\" width=\"95%\">\r\n"
      "<TR bgcolor=\"#CCCCCC\"><TH>No</TH><TH>File Name</TH><TH>Duration</TH><TH>Artist/Title</TH><TH>Video</TH>"
      "<TH>Audio</TH><TH>File Size</TH></TR>\r\n"
      "%EntryStart%"
      "<TR bgcolor=\"%CellColor%\">"
      "<TD bgcolor=\"#CCCCCC\">%No%</TD>"
      "<TD>%FileName% (%FileFormat%) MT:(%MediaType%)</TD>"
      "<TD>%VideoDurationText% (%VideoDuration%)</TD>"
      "<TD>%Artist% / %Title%</TD>"
      "<TD>%VideoCodec%, %VideoWidth%x%VideoHeight% (%VideoAspectRatio%) %VideoFPS% VBR:(%VideoBitRate%)</TD>"
      "<TD>%AudioCodec%, %AudioFormat%, %AudioBitRate% ASC:(%AudioStreamsCount%), AD:(%AudioDuration%), "
      "ADT:(%AudioDurationText%)</TD>"
      "<TD>%Size%</TD>"
      "</TR>\r\n"
      "%EntryEnd%"
      "</TABLE></CENTER></BODY></HTML>";
  return text;
}

bool ReportTemplateIsUtf8(std::string_view fileText) {
  // The cast matters: where char is signed, bytes from 0x80 up are negative and the comparison
  // would never hold. Plain ASCII without a mark has to be told apart here, because it would pass
  // as UTF-8 too.
  const bool beyondAscii =
      std::any_of(fileText.begin(), fileText.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  return fileText.starts_with(Utf8Mark) || (beyondAscii && classlib::IsUtf8(fileText));
}

// "A%EntryStart%B%EntryEnd%C" gives header A, entry B and footer C. The markers must be written in
// exactly this case, unlike the fields.
TReportTemplate SplitReportTemplate(const std::string& text) {
  TReportTemplate t;
  std::string rest = text;
  if (const std::size_t at = rest.find(EntryStart); at != std::string::npos) {
    t.Header = rest.substr(0, at);
    // Header and marker are cut off before the end marker is looked for, so one that stands ahead
    // of the start marker stays header text.
    rest.erase(0, at + EntryStart.size());
  }
  if (const std::size_t at = rest.find(EntryEnd); at != std::string::npos) {
    t.Entry = rest.substr(0, at);
    t.Footer = rest.substr(at + EntryEnd.size());
  } else {
    t.Footer = rest;
  }
  return t;
}

TReportTemplate LoadReportTemplate(const std::string& templateFile) {
  if (templateFile.empty() || !classlib::FileExists(templateFile)) {
    TReportTemplate t = SplitReportTemplate(BuiltInReportTemplate());
    t.Html = true;
    t.Utf8 = true;
    return t;
  }
  const std::string data = ReadWholeFile(templateFile);
  const std::size_t lf = data.find('\n');
  // A file without a line break is all title, and its three pieces are empty.
  TReportTemplate t = SplitReportTemplate(lf == std::string::npos ? std::string() : data.substr(lf + 1));
  // Just the header is searched, so a template without the start marker counts as plain text and
  // its values are not escaped.
  t.Html = PosText("<html", t.Header) != std::string::npos;
  // Judged on the whole file, because the byte-order mark stands in the title line that was cut
  // off above.
  t.Utf8 = ReportTemplateIsUtf8(data);
  return t;
}

std::string ReportTemplateTitle(const std::string& fileText,
                                const std::function<std::string(std::string_view)>& fromSystem) {
  const bool utf8 = ReportTemplateIsUtf8(fileText);
  std::string_view line = std::string_view(fileText).substr(0, fileText.find('\n'));
  if (line.starts_with(Utf8Mark)) line.remove_prefix(Utf8Mark.size());
  // The line was cut at the line feed, so a Windows line break leaves its carriage return behind.
  if (line.ends_with('\r')) line.remove_suffix(1);
  // Without a converter the title's bytes are returned unchanged.
  return utf8 || !fromSystem ? std::string(line) : fromSystem(line);
}

std::string ReportDialogFilter(const std::vector<std::pair<std::string, std::string>>& templates) {
  std::string filter = "Brief HTML (*.htm;*.html)|*.htm;*.html";
  // A template "List.txt" with the title "*.txt" adds "|List (*.txt)|*.txt". A name of fewer than
  // four characters gives an empty one.
  for (const auto& [name, title] : templates)
    filter += "|" + name.substr(0, name.size() >= 4 ? name.size() - 4 : 0) + " (" + title + ")|" + title;
  return filter;
}

std::string SafeFileBaseName(const std::string& base) {
  std::string out = base;
  // The cast keeps the bytes of non-ASCII characters, which are negative as signed char, from
  // passing as control characters. Blanks and dots at the end go as well, since Windows drops them
  // from file names: "a:b. " becomes "a_b".
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 32 || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) c = '_';
  while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
  return out.empty() ? "_" : out;
}

std::string ReportValue(const std::string& value, bool html) {
  std::string out;
  out.reserve(value.size());
  for (const char c : value) {
    // Each control character gives its own blank, so a Windows line break turns into two. Without
    // the cast, bytes above 127 could count as control characters.
    if (static_cast<unsigned char>(c) < 32 || c == 127) {
      out += ' ';
      continue;
    }
    if (!html) {
      out += c;
      continue;
    }
    // Working character by character keeps the ampersands of new entities from being escaped
    // again: "A&B<1" becomes "A&amp;B&lt;1".
    switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    case '\'': out += "&#39;"; break;
    default: out += c;
    }
  }
  return out;
}

std::string BuildReport(const TReportTemplate& templ, const std::vector<std::string>& files,
                        const TReportContext& context) {
  const bool html = templ.Html;
  const auto filter = [html](const std::string& value) { return ReportValue(value, html); };
  const auto& fromSystem = context.Services.NameText;
  // The template pieces are converted before any value goes in, so the values never pass through
  // the code page conversion.
  const auto piece = [&](const std::string& text) { return fromSystem && !templ.Utf8 ? fromSystem(text) : text; };
  std::string out = piece(templ.Header);
  const std::string entryPiece = piece(templ.Entry);
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (context.Progress) context.Progress(static_cast<int>(i));
    TMediaInfo info(files[i], context.Services);
    // Has to run before ReplaceTAGs, which fills in what was read here.
    info.RetreiveInfo();
    // The row's own fields come first, so a "%No%" inside a file name or title is not taken for a
    // field. Index 0 gives number 1 and #EEFFFF, index 1 gives number 2 and #FFFFEE.
    const std::string entry = ExpandFields(
        entryPiece, {{"%No%", IntToStr(static_cast<std::int64_t>(i) + 1)}, {"%CellColor%", i % 2 ? "#FFFFEE" : "#EEFFFF"}});
    out += info.ReplaceTAGs(entry, filter);
  }
  const auto text = [&context](std::string_view key) {
    // Without a text service the key itself shows, in braces.
    return context.Services.Text ? context.Services.Text(key) : "{" + std::string(key) + "}";
  };
  // Nothing here sets the totals back to zero, so a caller who wants this report's totals alone
  // has to do that first. The total fields are filled in the footer, not in the header.
  out += ExpandFields(piece(templ.Footer),
                      {{"%TotalFilesNumber%", IntToStr(static_cast<std::int64_t>(files.size()))},
                       {"%TotalDuration%", filter(DurationToText(ReportTotalDuration, text))},
                       {"%TotalSize%", filter(FormatFileSize(ReportTotalSize, context.Services.DecimalSeparator))},
                       {"%LastUpdate%", filter(context.DateText)},
                       {"%KZVersion%", filter(context.VersionText)}});
  return out;
}

void SaveReport(const std::string& fileName, const std::string& templateFile, const std::vector<std::string>& files,
                const TReportContext& context) {
  // The whole report is built before the file is touched, so a failure while reading the template
  // or the media leaves an existing report as it was.
  classlib::WriteFileSafely(fileName, "\xEF\xBB\xBF" + BuildReport(LoadReportTemplate(templateFile), files, context));
}
