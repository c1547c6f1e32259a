// The program block of KZ.exe: the start-up sequence, the message loop and
// the shutdown sequence.
#include "CPUCaps.h"
#include "Forms.h"
#include "KZCore.h"
#include "MainUnit.h"
#include "MultiLog.h"
#include "StartupGuard.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  DetectCPUCaps();
  OpenLogSession();
  std::unique_ptr<TCore> core;
  const int failed = GuardStartUp(
      [&] {
        core = TCore::Create();
        Core = core.get();

        classlib::Application.Initialize();
        classlib::Application.ShowMainForm = false; // shown by ShowGUI
        TfrMain& main = classlib::Application.CreateForm<TfrMain>();
        main.PlayerHost = core.get();
        main.BossKeyState = &core->Exec.BossKeyState;

        core->ShowInfoAndExit();
        core->ShowGUI();
        Log("=== Application has been shown");
        core->LoadModules();
        core->ProcessCmdLine(GetCommandLineA(), true);
        Log("=== Application is responsible");
        core->TellHandOverFailed();
      },
      ShowStartUpError);
  if (failed) {
    // Ends here, before the core could save a half-made state over the
    // user's files.
    CloseLogSession();
    ExitProcess(static_cast<UINT>(failed));
  }

  // An exit taken by the message loop of a list loading at start-up has
  // already ended the application.
  if (!classlib::Application.Terminated()) classlib::Application.Run();

  core->StopListening();
  core->HideGUI();
  Log("=== Application has been hidden");
  core->FreeModules();
  core.reset();
  Core = nullptr;
  CloseLogSession();
  return 0;
}
