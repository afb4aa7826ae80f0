#pragma once
// The case editor on a tab of a page control over a signed-in main window and a real
// OrlimMSvr: opening cases, running the editor's commands and answering their dialogs.
#include <QAction>
#include <QInputMethodEvent>
#include <QTest>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "inspection/uCCMFrame.h"
#include "lib/uGUID.h"
#include "platform/ui/Action.h"
#include "platform/ui/Form.h"
#include "platform/ui/ModalSeam.h"
#include "tests/inspection/EditorSession.h"
#include "tests/platform/text/PrintQString.h"

namespace ccmtest {

inline QString U(const char* s) { return QString::fromUtf8(s); }

// Demo cases of 王大明 (server/InspectionTables.cpp).
inline const QString kEditingCase = U("{0C5E0D1A-0000-4000-8000-000000000101}");
inline const QString kFiledCase = U("{0C5E0D1A-0000-4000-8000-000000000102}");
inline const QString kAwaitingCase = U("{0C5E0D1A-0000-4000-8000-000000000103}");
inline const QString kAcceptedCase = U("{0C5E0D1A-0000-4000-8000-000000000104}");
inline const QString kReturnedCase = U("{0C5E0D1A-0000-4000-8000-000000000105}");

// Runs aDialogSteps while the next dialog is shown, then clicks its button aButton.
inline ui::ModalHandler Answer(std::function<void(ui::Dialog*)> aDialogSteps, const char* aButton = "bnFinish") {
  return [aDialogSteps, aButton](const ui::ModalRequest& r) {
    EXPECT_EQ(r.kind, ui::ModalRequest::Kind::Dialog);
    if (!r.dialog) return ui::ModalAnswer::of(ui::mrCancel);
    if (aDialogSteps) aDialogSteps(r.dialog);
    ui::Application::instance()->idle();
    auto* button = r.dialog->findChild<QWidget*>(QString::fromLatin1(aButton));
    EXPECT_TRUE(button) << aButton;
    EXPECT_TRUE(button && button->isEnabled()) << aButton << " disabled in " << r.caption.toStdString();
    if (button) QTest::mouseClick(button, Qt::LeftButton);
    return ui::ModalAnswer::keep();
  };
}

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc = new TevPageControl;
    pc->resize(1200, 800);
    pc->show();
  }
  void TearDown() override {
    delete pc;
    ProcessPosted();
  }
  // The editor of the case aKey in a new tab (a new case when aKey finds none).
  TCCMFrame* Open(const QString& aKey, const QString& aCaption = U("案件")) {
    widgets::TabSheet* sheet = ShowTabSheetByID(pc, aCaption, aKey, ControlClassOf<TCCMFrame>());
    return sheet ? sheet->findChild<TCCMFrame*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
  }
  // The case aKey fetched afresh in a new editor: a tab with that key is closed first.
  TCCMFrame* Reopen(const QString& aKey) {
    for (int i = pc->pageCount() - 1; i >= 0; --i)
      if (GetTabSheetID(pc->page(i)) == aKey) delete pc->page(i);
    return Open(aKey, U("再開"));
  }
  // Runs the editor's command; false when it was disabled.
  static bool Run(TCCMFrame* f, const QString& aGroup, const QString& aCaption) {
    auto* a = qobject_cast<ui::Action*>(f->Command(aGroup, aCaption));
    EXPECT_TRUE(a) << aGroup.toStdString() << "/" << aCaption.toStdString();
    return a && a->execute();
  }
  static bool Enabled(TCCMFrame* f, const QString& aGroup, const QString& aCaption) {
    auto* a = qobject_cast<ui::Action*>(f->Command(aGroup, aCaption));
    if (!a) return false;
    a->update();
    return a->isEnabled();
  }
  // Types aText into aEditor and leaves it with Enter, as a user fills a field.
  // Chinese text comes as the input method commits it.
  static void Type(QWidget* aEditor, const QString& aText) {
    ASSERT_TRUE(aEditor);
    aEditor->setFocus();
    QInputMethodEvent commit;
    commit.setCommitString(aText);
    QCoreApplication::sendEvent(aEditor, &commit);
    QTest::keyClick(aEditor, Qt::Key_Return);
  }

  Session s;
  TevPageControl* pc = nullptr;
};

}  // namespace ccmtest
