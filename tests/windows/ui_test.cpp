/*
 * Checks how message boxes and modal dialogs behave when nobody sits at the screen. Without a hook
 * they return at once, a message box with its default button and a dialog as rejected. With a hook
 * installed, the window is handed to it and runs until something closes it.
 */
#include "windows/Ui.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>

namespace corvantile {
namespace {

class UiTest : public ::testing::Test {
 protected:
  // The hooks capture locals of their test by reference, so one left installed would touch dead
  // variables in the next test.
  void TearDown() override { ui::SetModalHook(nullptr); }
};

TEST_F(UiTest, HeadlessMessageBoxWritesOneLineAndAnswersDefault) {
  ASSERT_TRUE(ui::Headless());
  ::testing::internal::CaptureStderr();
  auto answer = ui::ShowMessage({.caption = "Заголовок",
                                 .text = "строка 1\nстрока 2",
                                 .buttons = QMessageBox::Yes | QMessageBox::No,
                                 .defaultButton = QMessageBox::No});
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer, QMessageBox::No);
  // The line break inside the text becomes a space, which keeps each message on one line.
  EXPECT_EQ(err, "Заголовок: строка 1 строка 2\n");
}

TEST_F(UiTest, HookDrivesMessageBox) {
  QString seenCaption, seenText;
  ui::SetModalHook([&](QWidget& window) {
    auto* box = qobject_cast<QMessageBox*>(&window);
    ASSERT_NE(box, nullptr);
    seenCaption = box->windowTitle();
    seenText = box->text();
    // The click is queued so that it arrives once the box's event loop is running.
    QTimer::singleShot(0, box, [box] { box->button(QMessageBox::Yes)->click(); });
  });
  auto answer = ui::ShowMessage({.caption = "c",
                                 .text = "t",
                                 .buttons = QMessageBox::Yes | QMessageBox::No,
                                 .defaultButton = QMessageBox::No});
  EXPECT_EQ(answer, QMessageBox::Yes);
  EXPECT_EQ(seenCaption, "c");
  EXPECT_EQ(seenText, "t");
}

TEST_F(UiTest, HeadlessModalClosesAtOnceAsCancelled) {
  QDialog dialog;
  EXPECT_EQ(ui::RunModal(dialog), QDialog::Rejected);
}

TEST_F(UiTest, HookedModalRunsUntilTheHookCloses) {
  QDialog dialog;
  int calls = 0;
  ui::SetModalHook([&](QWidget& window) {
    ++calls;
    EXPECT_EQ(&window, &dialog);
    QTimer::singleShot(0, &dialog, [&] { dialog.accept(); });
  });
  EXPECT_EQ(ui::RunModal(dialog), QDialog::Accepted);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace corvantile
