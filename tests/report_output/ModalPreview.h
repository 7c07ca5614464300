#pragma once
// Driving the preview window as the program opens it (modal, from the report's PreviewModal)
// and as a user does: clicks on its tool bar, and on a window it opens through that window,
// as the window system hands a click over.
#include "report_output/BRPrev.h"
#include "report_output/BRPrgres.h"
#include "report/BandRpt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

namespace previewtest {

// Handles events until done() holds (at most 30 s).
inline bool waitFor(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.hasExpired(30000))
            return false;
        BRDeliverPostedMessages();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The visible top-level window of type Window, or null.
template <typename Window> Window *shown()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *window = dynamic_cast<Window *>(w); window && window->isVisible())
            return window;
    }
    return nullptr;
}

inline TBRStandardPreview *shownPreview() { return shown<TBRStandardPreview>(); }
inline TBRProgressForm *shownProgressForm() { return shown<TBRProgressForm>(); }

// The run is finished and the window offers to print it.
inline bool runFinished(const TBRStandardPreview &window)
{
    return window.Printer() && window.Printer()->Status() == TBRPrinterStatus::Finished
        && window.Action(QStringLiteral("Print"))->isEnabled();
}

// Clicks a tool of the preview window's tool bar, as the user does.
inline void clickTool(TBRStandardPreview &window, const char *name)
{
    QWidget *button = window.findChild<QToolBar *>()->widgetForAction(window.Action(QLatin1String(name)));
    ASSERT_NE(button, nullptr) << name;
    ASSERT_TRUE(button->isEnabled()) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

// Clicks a button through its window, as the window system hands a click over: a window
// that a modal one blocks never gets it.
inline void clickThroughWindow(QWidget *button)
{
    ASSERT_NE(button, nullptr);
    QWindow *window = button->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    QTest::mouseClick(window, Qt::LeftButton, {}, button->mapTo(button->window(), button->rect().center()));
}

// Shows the report's preview modally, as the program does; once its pages are made, steps
// runs on the window, which is then closed with Kapat unless it closed itself.
inline void showModally(TCustomBandRep &report, const std::function<void(TBRStandardPreview &)> &steps)
{
    bool ran = false;
    QTimer::singleShot(0, [&] {
        QPointer<TBRStandardPreview> window;
        const bool finished = waitFor([&] { return (window = shownPreview()) && runFinished(*window); });
        EXPECT_TRUE(finished);
        if (!window)
            return;
        EXPECT_TRUE(window->isModal());
        if (finished)
            steps(*window);
        ran = true;
        if (window && window->isVisible())
            QTest::mouseClick(window->ExitButton(), Qt::LeftButton);
    });
    report.PreviewModal();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(ran);
    EXPECT_EQ(shownPreview(), nullptr);
}

} // namespace previewtest
