/*
 * Plays back answers that a test queued beforehand and logs every request before answering, so a
 * request is logged even when its queue is empty. Each answer is taken from the front of its queue
 * and used once; the save dialog shares the open dialog's title log and file queue.
 */
#include "platform/ui/ScriptedDialogs.h"

namespace platform::ui {

int ScriptedDialogs::messageBox(QWidget *, const MessageRequest &request)
{
    messages.push_back(request);
    // With no answer queued, the box answers as its flags' default button would.
    if (messageAnswers.empty())
        return defaultMessageResult(request.flags);
    const int answer = messageAnswers.front();
    messageAnswers.pop_front();
    return answer;
}

std::optional<QString> ScriptedDialogs::inputQuery(QWidget *, const QString &, const QString &prompt,
                                                   const QString &)
{
    inputPrompts.push_back(prompt);
    if (inputAnswers.empty())
        return std::nullopt;
    // A queued nullopt stands for a cancelled query; it is used up just like a text answer, so the
    // next query reads the following entry.
    const bool given = inputAnswers.front().has_value();
    const QString text = inputAnswers.front().value_or(QString());
    inputAnswers.pop_front();
    if (!given)
        return std::nullopt;
    return text;
}

QString ScriptedDialogs::openFileName(QWidget *, const QString &title, const QString &, const QString &)
{
    fileTitles.push_back(title);
    if (fileAnswers.empty())
        return {};
    QString answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
}

QString ScriptedDialogs::saveFileName(QWidget *parent, const QString &title, const QString &folder,
                                      const QString &filter, QString *selectedFilter)
{
    // A file type is taken even when the caller passed no selectedFilter, so each save dialog uses
    // up one entry. The title and name then go through openFileName.
    if (!fileTypeAnswers.empty()) {
        if (selectedFilter)
            *selectedFilter = fileTypeAnswers.front();
        fileTypeAnswers.pop_front();
    }
    return openFileName(parent, title, folder, filter);
}

bool ScriptedDialogs::openUrl(const QUrl &url)
{
    openedUrls.push_back(url);
    return true;
}

bool ScriptedDialogs::startProcess(const QString &program, const QStringList &arguments,
                                   const QString &workingFolder)
{
    startedProcesses.push_back({program, arguments, workingFolder});
    return processStarts;
}

MessageRequest ScriptedDialogs::lastMessage() const
{
    // An empty log gives a default-constructed request.
    return messages.empty() ? MessageRequest{} : messages.back();
}

}  // namespace platform::ui
