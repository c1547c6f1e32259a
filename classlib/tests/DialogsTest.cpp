// The open dialog driven by a helper thread that types names and confirms.
#include "Dialogs.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace classlib;

namespace {
// Waits for the thread's file dialog, types the names into its name box and
// presses OK.
void AnswerDialog(DWORD thread, const std::string& names, std::atomic<bool>& answered) {
  for (int i = 0; i < 500 && !answered; ++i) {
    Sleep(20);
    HWND dialog = nullptr;
    EnumThreadWindows(
        thread,
        [](HWND wnd, LPARAM param) -> BOOL {
          char cls[16] = {};
          GetClassNameA(wnd, cls, sizeof cls);
          if (std::string(cls) != "#32770" || !IsWindowVisible(wnd)) return TRUE;
          *reinterpret_cast<HWND*>(param) = wnd;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&dialog));
    if (!dialog) continue;
    HWND name = GetDlgItem(dialog, 0x47C); // the name combo box
    if (!name) name = GetDlgItem(dialog, 0x480); // or edit
    if (!name) continue;
    SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(names.c_str()));
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    answered = true;
  }
}
} // namespace

TEST(Dialogs, OpenDialogReturnsTheChosenFiles) {
  testsupport::TTempDir dir("open_dialog");
  testsupport::WriteFile(dir / "a.avi", "a");
  testsupport::WriteFile(dir / "b c.mp3", "b");

  TOpenDialog dialog;
  dialog.Title = "Open File...";
  dialog.Filter = "Video|*.avi|Any file|*.*";
  dialog.FilterIndex = 2;
  dialog.InitialDir = dir.Path();
  dialog.Options |= ofAllowMultiSelect | ofFileMustExist;

  std::atomic<bool> answered{false};
  std::thread answer(AnswerDialog, GetCurrentThreadId(), "\"a.avi\" \"b c.mp3\"", std::ref(answered));
  const bool ok = dialog.Execute();
  answered = true;
  answer.join();
  ASSERT_TRUE(ok);
  ASSERT_EQ(dialog.Files().size(), 2u);
  EXPECT_TRUE(dialog.Files()[0].ends_with("\\a.avi")) << dialog.Files()[0];
  EXPECT_TRUE(dialog.Files()[1].ends_with("\\b c.mp3")) << dialog.Files()[1];
  EXPECT_EQ(dialog.FileName, dialog.Files()[0]);
  EXPECT_EQ(dialog.FilterIndex, 2);
}
