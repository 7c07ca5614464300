#pragma once
// The one replaceable service through which the program asks the user anything or hands
// something to the desktop: message boxes, input queries, file dialogs, opening a web
// address and starting another program. Production installs nothing and gets real Qt
// dialogs; tests install a ScriptedDialogs that answers without a modal loop.
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;
class QUrl;

namespace platform::ui {

// Message box flags as the screens pass them: buttons in the low nibble, icon in the
// next, default button above. 36 = question with yes/no, 292 = the same with "Hayır"
// as default, 35 = yes/no/cancel question.
enum MessageFlag : int {
    MbOk = 0x0,
    MbOkCancel = 0x1,
    MbYesNoCancel = 0x3,
    MbYesNo = 0x4,
    MbIconStop = 0x10,          // 16
    MbIconQuestion = 0x20,      // 32
    MbIconWarning = 0x30,       // 48
    MbIconInformation = 0x40,   // 64
    MbDefButton2 = 0x100,       // 256
    MbDefButton3 = 0x200,
};

// What a message box returns: the button pressed.
enum MessageResult : int { IdOk = 1, IdCancel = 2, IdYes = 6, IdNo = 7 };

struct MessageRequest
{
    QString text;
    QString title;
    int flags = MbOk;
    // Shown only behind the box's details button: a technician's text (a database's own
    // words), never a secret.
    QString details = {};
};

// The buttons a flag word offers, in order, and the one that is the default.
QList<int> messageButtons(int flags);
int defaultMessageResult(int flags);

class DialogService
{
public:
    virtual ~DialogService() = default;

    virtual int messageBox(QWidget *parent, const MessageRequest &request) = 0;
    // The text typed, or nothing when the user cancelled.
    virtual std::optional<QString> inputQuery(QWidget *parent, const QString &title,
                                              const QString &prompt, const QString &value) = 0;
    // Empty when the user cancelled.
    virtual QString openFileName(QWidget *parent, const QString &title, const QString &folder,
                                 const QString &filter) = 0;
    // selectedFilter, when given, holds the file type shown first and receives the one the
    // user chose (one of the ";;"-separated entries of filter).
    virtual QString saveFileName(QWidget *parent, const QString &title, const QString &folder,
                                 const QString &filter, QString *selectedFilter = nullptr) = 0;
    // Only ever called with an http or https address (see openWebLink).
    virtual bool openUrl(const QUrl &url) = 0;
    // Starts a program detached, with an argument vector; true when it started.
    virtual bool startProcess(const QString &program, const QStringList &arguments,
                              const QString &workingFolder) = 0;
};

// The service in use: the installed one, else the process-wide Qt service.
DialogService &dialogs();

// Installs `service` for the lifetime of the guard and restores the previous one after.
class ScopedDialogService
{
public:
    explicit ScopedDialogService(DialogService &service);
    ~ScopedDialogService();
    ScopedDialogService(const ScopedDialogService &) = delete;
    ScopedDialogService &operator=(const ScopedDialogService &) = delete;

private:
    DialogService *m_previous;
};

// Short forms through dialogs().
int messageBox(const QString &text, const QString &title, int flags, QWidget *parent = nullptr);
std::optional<QString> inputQuery(const QString &title, const QString &prompt, const QString &value,
                                  QWidget *parent = nullptr);
// Opens an http or https address in the browser. Anything else (files, programs, other
// schemes) is refused and returns false without reaching the desktop.
bool openWebLink(const QString &address);
bool isWebLink(const QString &address);
bool startProcess(const QString &program, const QStringList &arguments,
                  const QString &workingFolder = {});

// The service shown to the user: Qt dialogs with Turkish button texts.
class QtDialogService : public DialogService
{
public:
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
};

}  // namespace platform::ui
