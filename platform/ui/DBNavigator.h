#pragma once
// A navigator bar for a data set: first, prior, next, last, insert, delete, edit, post,
// cancel and refresh. Before each action `beforeAction` runs and may call
// platform::db::abortOperation() to cancel it silently; after it `onClick` runs, unless a
// handler of the data set aborted the action. Buttons
// follow the data set's state. Errors go to the default error box.
#include "platform/db/DataSet.h"

#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <array>
#include <functional>

namespace platform::ui {

class DBNavigator : public QWidget
{
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };
    static constexpr int ButtonCount = 10;

    explicit DBNavigator(QWidget *parent = nullptr);

    void setDataSet(platform::db::DataSet *dataSet);
    platform::db::DataSet *dataSet() const { return m_dataSet; }
    // Buttons shown; the others are hidden.
    void setVisibleButtons(const QList<Button> &buttons);
    // Asks "Kayıt silinsin mi?" before deleting (default on).
    void setConfirmDelete(bool confirm) { m_confirmDelete = confirm; }

    std::function<void(Button)> beforeAction;
    std::function<void(Button)> onClick;

    // Runs a button's action as a click would (tests, keyboard shortcuts).
    void click(Button button);
    QToolButton *button(Button button) const { return m_buttons[button]; }
    bool isButtonEnabled(Button button) const;

private:
    void run(Button button);
    void updateButtons();

    QPointer<platform::db::DataSet> m_dataSet;
    std::array<QToolButton *, ButtonCount> m_buttons{};
    bool m_confirmDelete = true;
};

}  // namespace platform::ui
