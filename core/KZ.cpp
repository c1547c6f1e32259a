// The program block of KZ.exe: the start-up sequence, the message loop and
// the shutdown sequence.
#include "CPUCaps.h"
#include "Forms.h"
#include "KZCore.h"
#include "MainUnit.h"
#include "MultiLog.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  DetectCPUCaps();
  OpenLogSession();
  std::unique_ptr<TCore> core = TCore::Create();
  Core = core.get();

  classlib::Application.Initialize();
  classlib::Application.ShowMainForm = false; // shown by ShowGUI
  classlib::Application.CreateForm<TfrMain>();

  Core->ShowInfoAndExit();
  Core->ShowGUI();
  Log("=== Application has been shown");
  Core->LoadModules();
  Core->ProcessCmdLine(GetCommandLineA());
  Log("=== Application is responsible");

  classlib::Application.Run();

  Core->StopListening();
  Core->HideGUI();
  Log("=== Application has been hidden");
  Core->FreeModules();
  core.reset();
  Core = nullptr;
  CloseLogSession();
  return 0;
}
