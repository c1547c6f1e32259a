// libFuzzer entry of the report templates: the input is a template file's
// text, its encoding and title read, split and written for an empty
// playlist, plain and as HTML.
#include "ReportWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const bool utf8 = ReportTemplateIsUtf8(text);
  if (ReportTemplateTitle(text, nullptr).size() > text.size()) std::abort();
  TReportTemplate templ = SplitReportTemplate(text);
  const std::size_t pieces = templ.Header.size() + templ.Entry.size() + templ.Footer.size();
  if (pieces > text.size()) std::abort();
  templ.Utf8 = utf8;
  TReportContext context;
  context.DateText = text;
  (void)BuildReport(templ, {}, context);
  templ.Html = true;
  (void)BuildReport(templ, {}, context);
  (void)ReportValue(text, true);
  return 0;
}
