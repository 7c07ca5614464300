/*
 * Covers the dialog layer from two sides. Pure functions turn message flags into buttons and a
 * default answer. The dialog service is replaced by ScriptedDialogs, so answers come from queues
 * and every request is recorded. Focus tests use real widgets: Enter moves to the next control,
 * and Escape or close on a GuardedDialog consult the installed callbacks first. The last test
 * drives a real QtDialogService box from a zero-delay timer that fires inside the box's modal
 * loop.
 */
#include "platform/ui/Dialogs.h"
#include "platform/ui/EnterAsTab.h"
#include "platform/ui/ErrorBox.h"
#include "platform/ui/ScriptedDialogs.h"

#include "TestApp.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace platform::ui;

namespace {


class UiTest : public ::testing::Test
{
protected:
    // Only ensures the application exists; the members route dialogs to a fresh scripted service
    // for each test.
    void SetUp() override { testApp(); }
    ScriptedDialogs m_dialogs;
    ScopedDialogService m_scope{m_dialogs};
};

}  // namespace

TEST(MessageFlags, ButtonsAndDefaults)
{
    struct Case
    {
        const char *name;
        int flags;
        QList<int> buttons;
        int defaultResult;
    };
    // Each flag value is checked for its buttons and for the answer given when no one clicks. A
    // default index past the last button falls back to the first button.
    const Case cases[] = {
        {"error", 16, {IdOk}, IdOk},
        {"warning", 48, {IdOk}, IdOk},
        {"information", 64, {IdOk}, IdOk},
        {"question yes/no", 36, {IdYes, IdNo}, IdYes},
        {"question 32 plain", 32, {IdOk}, IdOk},
        {"yes/no, second default", 292, {IdYes, IdNo}, IdNo},
        {"yes/no/cancel", 35, {IdYes, IdNo, IdCancel}, IdYes},
        {"ok/cancel", 1, {IdOk, IdCancel}, IdOk},
        {"default beyond buttons falls back", 0x100 | 64, {IdOk}, IdOk},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(messageButtons(c.flags), c.buttons);
        EXPECT_EQ(defaultMessageResult(c.flags), c.defaultResult);
    }
}

TEST_F(UiTest, ScriptedAnswersAreConsumedInOrderThenDefault)
{
    m_dialogs.messageAnswers = {IdNo, IdCancel};
    EXPECT_EQ(messageBox(u"a"_qs, u"t"_qs, 36), IdNo);
    EXPECT_EQ(messageBox(u"b"_qs, u"t"_qs, 35), IdCancel);
    // With the queue empty, the flags' default answer is returned, which is No for 292 as the
    // previous test established.
    EXPECT_EQ(messageBox(u"c"_qs, u"t"_qs, 292), IdNo);   // queue empty: default button
    ASSERT_EQ(m_dialogs.messages.size(), 3u);
    EXPECT_EQ(m_dialogs.messages[1].text, u"b"_qs);
    EXPECT_EQ(m_dialogs.lastMessage().flags, 292);

    m_dialogs.inputAnswers = {QString(u"12"_qs)};
    EXPECT_EQ(inputQuery(u"T"_qs, u"Sayı"_qs, {}), std::optional<QString>(u"12"_qs));
    // Once inputAnswers runs out, inputQuery returns an empty optional.
    EXPECT_EQ(inputQuery(u"T"_qs, u"Sayı"_qs, {}), std::nullopt);
}

TEST_F(UiTest, ScopedServiceRestoresThePreviousOne)
{
    {
        ScriptedDialogs inner;
        ScopedDialogService scope(inner);
        messageBox(u"inner"_qs, {}, 64);
        EXPECT_EQ(inner.messages.size(), 1u);
    }
    // The inner scope has ended, so this message reaches the fixture's service again.
    messageBox(u"outer"_qs, {}, 64);
    EXPECT_EQ(m_dialogs.lastMessage().text, u"outer"_qs);
}

TEST_F(UiTest, OnlyWebAddressesReachTheShell)
{
    struct Case
    {
        const char *address;
        bool opens;
    };
    const Case cases[] = {
        {"http://www.example.com", true},
        {"https://www.example.com/yardim?x=1", true},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"javascript:alert(1)", false},
        {"mailto:a@example.com", false},
        {"http://", false},
        {"", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address);
        // Only http and https addresses with a host are passed on. Each accepted address adds
        // exactly one entry to openedUrls, and each rejected one adds none.
        const size_t before = m_dialogs.openedUrls.size();
        EXPECT_EQ(openWebLink(QString::fromUtf8(c.address)), c.opens);
        EXPECT_EQ(m_dialogs.openedUrls.size(), before + (c.opens ? 1 : 0));
    }
}

TEST_F(UiTest, GuardedShowsTheErrorAndContinues)
{
    bool after = false;
    // guarded catches the exception, shows its text in an OK box with a stop icon and returns
    // false; a body that does not throw returns true.
    EXPECT_FALSE(guarded([] { throw std::runtime_error("Bağlantı açılamadı"); }));
    after = guarded([] {});
    EXPECT_TRUE(after);
    ASSERT_EQ(m_dialogs.messages.size(), 1u);
    EXPECT_EQ(m_dialogs.messages[0].text, u"Bağlantı açılamadı"_qs);
    EXPECT_EQ(m_dialogs.messages[0].flags, MbOk | MbIconStop);
}

TEST_F(UiTest, EnterMovesToTheNextControl)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *first = new QLineEdit(&window);
    auto *second = new QLineEdit(&window);
    layout->addWidget(first);
    layout->addWidget(second);
    enterMovesFocus(first);
    window.show();
    // The window must be active for setFocus and hasFocus to take effect.
    QApplication::setActiveWindow(&window);
    first->setFocus();
    ASSERT_TRUE(first->hasFocus());
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(first, &enter);
    EXPECT_TRUE(second->hasFocus());
}

TEST_F(UiTest, FiltersGoWhereTheKeysAndTheFocusReallyArrive)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *combo = new QComboBox(&window);
    combo->setEditable(true);
    auto *date = new QDateEdit(&window);
    auto *next = new QLineEdit(&window);
    layout->addWidget(combo);
    layout->addWidget(date);
    layout->addWidget(next);
    // The inner line edits pass their focus to their boxes; a plain box is its own receiver.
    EXPECT_EQ(focusReceiver(combo->lineEdit()), combo);
    EXPECT_EQ(focusReceiver(date->findChild<QLineEdit *>()), date);
    EXPECT_EQ(focusReceiver(next), next);

    // Enter installed "on the line edit" moves on from the box, which is what gets the key.
    enterMovesFocus(combo->lineEdit());
    window.show();
    QApplication::setActiveWindow(&window);
    combo->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), combo);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &enter);
    EXPECT_EQ(QApplication::focusWidget(), date);
}

TEST_F(UiTest, EscapeCancelsTheEditInProgressAndClosingWithOneAsksFirst)
{
    GuardedDialog dialog;
    auto *edit = new QLineEdit(&dialog);
    new QVBoxLayout(&dialog);
    dialog.layout()->addWidget(edit);
    bool editing = true;
    bool mayClose = false;
    bool keptOnCancel = false;  // cancelling asked the user, who kept the edit
    int cancels = 0;
    // The callbacks report whether an edit is in progress, cancel it, and say whether closing may
    // cancel it. The cancel leaves editing as keptOnCancel says, modelling a user who chooses to
    // keep the edit.
    guardEditInProgress(&dialog, {[&] { return editing; },
                                  [&] {
                                      editing = keptOnCancel;
                                      ++cancels;
                                  },
                                  [&] { return mayClose; }});
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    edit->setFocus();
    const auto escape = [] {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &key);
    };

    escape();  // cancels the edit; the window stays
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(cancels, 1);
    escape();  // nothing to cancel: Escape closes as usual
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(cancels, 1);

    // With an edit in progress, close asks mayClose first; a refusal leaves the edit untouched and
    // makes no cancel call.
    dialog.show();
    editing = true;
    EXPECT_FALSE(dialog.close());  // refused: the window and the edit stay
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(editing);
    mayClose = true;
    keptOnCancel = true;
    EXPECT_FALSE(dialog.close());  // the edit outlived its cancel: the window stays
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(cancels, 2);
    dialog.reject();  // a dialog's own way out too
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(cancels, 3);
    keptOnCancel = false;
    // Once cancelling really ends the edit, close succeeds.
    EXPECT_TRUE(dialog.close());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(cancels, 4);
}

TEST_F(UiTest, QtBoxShowsTurkishButtonsAndReturnsTheClickedOne)
{
    QtDialogService service;
    QStringList seen;
    // The zero-delay timer fires inside the modal loop of messageBox, where it inspects the box
    // and clicks a button found by its text.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        for (QAbstractButton *b : box->buttons())
            seen << b->text();
        EXPECT_EQ(box->defaultButton()->text(), u"Hayır"_qs);
        for (QAbstractButton *b : box->buttons())
            if (b->text() == u"Evet"_qs)
                b->click();
    });
    EXPECT_EQ(service.messageBox(nullptr, {u"Çıkılsın mı?"_qs, u"Çıkış"_qs, 292}), IdYes);
    // Button order depends on the platform style, so the texts are compared after sorting.
    seen.sort();
    EXPECT_EQ(seen, (QStringList{u"Evet"_qs, u"Hayır"_qs}));
}
