// The playlist report: a template's header once, its entry piece once per
// playlist entry with the media information's fields, and its footer with
// the totals. Portable.
#pragma once

#include "MediaInfo.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct TReportTemplate {
  std::string Header, Entry, Footer;
  bool Html = false; // values are escaped for HTML
  bool Utf8 = false; // the pieces are UTF-8, else in the system's code page
};

// The built-in HTML page.
const std::string& BuiltInReportTemplate();

// Splits template text at the first "%EntryStart%" and the first
// "%EntryEnd%" after it. A missing marker cuts nothing: without
// "%EntryStart%" the header is empty, without "%EntryEnd%" the entry piece
// is empty, and the text stays whole in what follows.
TReportTemplate SplitReportTemplate(const std::string& text);

// Whether a template file's text is UTF-8: it starts with the UTF-8
// byte-order mark, or it holds other characters than ASCII and all of them
// are UTF-8. Any other text is in the system's code page.
bool ReportTemplateIsUtf8(std::string_view fileText);

// The template of a report: the file's text after its first line (the
// title), or the built-in page when the file is missing. An HTML template is
// the built-in one or one whose header holds "<html" in any case.
TReportTemplate LoadReportTemplate(const std::string& templateFile);

// A value as it goes into the report: control characters become blanks, and
// for HTML the characters & < > " ' become entities.
std::string ReportValue(const std::string& value, bool html);

// A template file's title: its first line, without the line break and a
// UTF-8 byte-order mark, as a screen text (UTF-8): a title in the system's
// code page passes through fromSystem.
std::string ReportTemplateTitle(const std::string& fileText,
                                const std::function<std::string(std::string_view)>& fromSystem);

// The report dialog's filter: the built-in page, then per template (file
// name, title) its name less ".txt" with the title as description and mask.
std::string ReportDialogFilter(const std::vector<std::pair<std::string, std::string>>& templates);

// A file's base name made usable as part of a file name: characters that
// names cannot hold become "_", and a name of nothing or only dots is "_".
std::string SafeFileBaseName(const std::string& base);

// What the report writer needs of the program around it.
struct TReportContext {
  TMediaInfoServices Services;     // for each entry's media information
  std::string DateText;            // "%LastUpdate%"
  std::string VersionText;         // "%KZVersion%"
  // Runs before entry i is written: the grid follows the progress.
  std::function<void(int index)> Progress;
};

// The report's text for the entries' files, a screen text (UTF-8): a
// template in the system's code page passes through Services.NameText, the
// values are the media information's. The report totals grow by what the media
// information adds for each entry.
std::string BuildReport(const TReportTemplate& templ, const std::vector<std::string>& files,
                        const TReportContext& context);

// Writes the report of the files to fileName from the template file (the
// built-in page when it does not exist) in UTF-8 after a byte-order mark, so
// that it reads right whatever the system's code page: into a temporary file
// that then replaces fileName. Raises classlib::EStreamError when it cannot be written;
// fileName is then as it was.
void SaveReport(const std::string& fileName, const std::string& templateFile, const std::vector<std::string>& files,
                const TReportContext& context);
