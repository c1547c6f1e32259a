/*
 * Turns an exception during start-up into exit code 1, logging the text before showing it so that
 * a failing display cannot lose it.
 */
#include "StartupGuard.h"

#include "CoreServices.h"
#include "FrontEnd.h"
#include "MultiLog.h"
#include "Utf8.h"

#include <windows.h>

#include <exception>

int GuardStartUp(const std::function<void()>& startUp, const std::function<void(const std::string&)>& show) {
  std::string message;
  try {
    startUp();
    return 0;
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
    message = "unknown error";
  }
  Log("!Exception: " + message);
  // show may raise as well; caught here, the caller still gets its 1.
  try {
    show(message);
  } catch (...) {
    Log("!Exception: the start-up error could not be shown");
  }
  return 1;
}

void ShowStartUpError(const std::string& message) {
  if (Core && frMain) {
    Core->Alert(message);
    return;
  }
  MessageBoxW(nullptr, classlib::Utf8ToWide(message).c_str(), L"Tarvel", MB_OK | MB_ICONERROR | MB_TASKMODAL);
}
