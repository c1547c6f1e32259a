// libFuzzer entry of the command line and the hand-over text: the input is
// what a second start sends. Its command line is cut into parameters, and a
// hand-over text built from the parts splits back into them.
#include "AppProxyText.h"
#include "CmdParams.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  THandOver handOver;
  const bool split = SplitHandOverText(text, handOver);
  const std::string commandLine = split ? handOver.CommandLine : std::string(text);
  (void)HandOverTime(handOver.TimeText);

  TCmdParams params;
  params.Parse(commandLine);
  (void)params.Files();
  for (const char* name : {"/SKIN", "/ZOOM", "/RATIO", ""}) (void)params.Value(name);
  for (const char* prefix : {"/ADD", "/NEW", "/INFO", "-", ""}) (void)params.Has(prefix);
  for (const std::string& p : params.Params) {
    (void)params.Value(p.substr(0, p.find('=')));
    (void)params.Has(p);
  }

  // A folder never holds "|": the parts come back as they went.
  if (split && handOver.Folder.find('|') == std::string::npos) {
    THandOver back;
    if (!SplitHandOverText(BuildHandOverText(45000.5, handOver.Folder, handOver.CommandLine), back) ||
        back.Folder != handOver.Folder || back.CommandLine != handOver.CommandLine)
      __builtin_trap();
  }
  return 0;
}
