/*
 * Fills the configuration dialog host's callbacks with lambdas that reach the core. They hold the
 * core by reference and look up its members at each call, so the core must outlive their use.
 */
#include "ConfigWiring.h"

#include "ConfigModules.h"
#include "DShowHlp.h"
#include "FilterChooser.h"
#include "MultiLog.h"
#include "KZCore.h"

void WireConfigPages(TCore& core) {
  TConfigModuleHost& host = ConfigModuleHost();
  host.WinIRC = [&core] { return core.WinIRC.get(); };
  host.PluginNames = [&core] { return core.WinAMPBridge ? core.WinAMPBridge->GetPluginNames() : std::vector<std::string>{}; };
  host.ConfigurePlugin = [&core](int index) {
    if (core.WinAMPBridge) core.WinAMPBridge->ConfigurePlugin(index);
  };
  host.ShowFilterProperties = [&core](HWND owner, IBaseFilter* filter) {
    if (TDirectShowHelper* helper = core.GetDirectShowHelper()) helper->ShowFilterProperties(owner, filter);
  };
  // A failed Prepare() is logged and answers false with clsid untouched, whereas a cancelled
  // dialog still writes clsid, so the result decides.
  host.ChooseFilter = [](HWND, GUID& clsid) {
    TfrFilter chooser;
    try {
      chooser.Prepare();
    } catch (const std::exception& e) {
      Log(std::string("!ChooseFilter: ") + e.what());
      return false;
    }
    const bool ok = chooser.ShowModal() == classlib::mrOk;
    clsid = chooser.ChosenClsid();
    return ok;
  };
}
