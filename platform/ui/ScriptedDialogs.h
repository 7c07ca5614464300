#pragma once
// A dialog service for tests: answers come from queues filled beforehand, and every
// request is recorded so a test can read what the program showed. An empty answer
// queue gives the box's default button, a cancelled query and an empty file name.
#include "platform/ui/Dialogs.h"

#include <QUrl>

#include <deque>
#include <vector>

namespace platform::ui {

class ScriptedDialogs : public DialogService
{
public:
    struct StartedProcess
    {
        QString program;
        QStringList arguments;
        QString workingFolder;
    };

    // Answers, consumed in order.
    std::deque<int> messageAnswers;
    std::deque<std::optional<QString>> inputAnswers;
    std::deque<QString> fileAnswers;
    // File types chosen in save dialogs, one per dialog; none leaves the type shown first.
    std::deque<QString> fileTypeAnswers;
    bool processStarts = true;   // what startProcess reports

    // What was asked.
    std::vector<MessageRequest> messages;
    std::vector<QString> inputPrompts;
    std::vector<QString> fileTitles;
    std::vector<QUrl> openedUrls;
    std::vector<StartedProcess> startedProcesses;

    int messageBox(QWidget *parent, const MessageRequest &request) override;
    std::optional<QString> inputQuery(QWidget *parent, const QString &title, const QString &prompt,
                                      const QString &value) override;
    QString openFileName(QWidget *parent, const QString &title, const QString &folder,
                         const QString &filter) override;
    QString saveFileName(QWidget *parent, const QString &title, const QString &folder,
                         const QString &filter, QString *selectedFilter = nullptr) override;
    bool openUrl(const QUrl &url) override;
    bool startProcess(const QString &program, const QStringList &arguments,
                      const QString &workingFolder) override;

    // The last message shown, or an empty request.
    MessageRequest lastMessage() const;
};

}  // namespace platform::ui
