// The open dialog driven by a helper thread that types names and confirms.
#include "Dialogs.h"
#include "TestSupport.h"
#include "WinInput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace classlib;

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

  // Execute holds this thread until the dialog has closed, so the thread that answers it has to
  // start first. It is joined before the first ASSERT, which may leave the test: destroying a
  // thread not yet joined would end the program.
  std::atomic<bool> answered{false};
  std::thread answer = wininput::AnswerFileDialog("\"a.avi\" \"b c.mp3\"", IDOK, {}, &answered);
  const bool ok = dialog.Execute();
  answered = true;
  answer.join();
  ASSERT_TRUE(ok);
  ASSERT_EQ(dialog.Files().size(), 2u);
  EXPECT_TRUE(dialog.Files()[0].ends_with("\\a.avi")) << dialog.Files()[0];
  EXPECT_TRUE(dialog.Files()[1].ends_with("\\b c.mp3")) << dialog.Files()[1];
  EXPECT_EQ(dialog.FileName, dialog.Files()[0]);
  // The index counts from 1, so 2 is "Any file", the filter that lists both files.
  EXPECT_EQ(dialog.FilterIndex, 2);
}
