/*
 * Routes every question to the user and every hand-off to the desktop through dialogs(). That
 * returns the service installed by the newest ScopedDialogService, or else a function-local
 * QtDialogService. The guards save and restore the previous pointer, so they must end in reverse
 * order. The flag word is split into its nibbles by messageButtons, defaultMessageResult and
 * boxIcon, and QtDialogService::messageBox turns those into QMessageBox buttons, the default and
 * escape buttons, and the returned result.
 */
#include "platform/ui/Dialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QUrl>

namespace platform::ui {

namespace {

DialogService *g_installed = nullptr;

QString buttonText(int result)
{
    switch (result) {
    case IdYes: return QStringLiteral("Evet");
    case IdNo: return QStringLiteral("Hayır");
    case IdCancel: return QStringLiteral("Vazgeç");
    default: return QStringLiteral("Tamam");
    }
}

QMessageBox::ButtonRole buttonRole(int result)
{
    switch (result) {
    case IdYes: return QMessageBox::YesRole;
    case IdNo: return QMessageBox::NoRole;
    case IdCancel: return QMessageBox::RejectRole;
    default: return QMessageBox::AcceptRole;
    }
}

QMessageBox::Icon boxIcon(int flags)
{
    // The second nibble picks the icon: 36 & 0xF0 gives 0x20, a question. Unknown values show no
    // icon.
    switch (flags & 0xF0) {
    case MbIconStop: return QMessageBox::Critical;
    case MbIconQuestion: return QMessageBox::Question;
    case MbIconWarning: return QMessageBox::Warning;
    case MbIconInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

}  // namespace

QList<int> messageButtons(int flags)
{
    // The low nibble picks the buttons: 36 & 0xF gives 4, yes/no. Values 2 and above 4 get only
    // OK.
    switch (flags & 0xF) {
    case MbOkCancel: return {IdOk, IdCancel};
    case MbYesNoCancel: return {IdYes, IdNo, IdCancel};
    case MbYesNo: return {IdYes, IdNo};
    default: return {IdOk};
    }
}

int defaultMessageResult(int flags)
{
    const QList<int> buttons = messageButtons(flags);
    // Bits 8 to 11 give the default button's position. 292 (0x124) gives index 1, IdNo. An index
    // past the end, such as 0x200 with yes/no, falls back to the first button.
    const int index = (flags & 0xF00) >> 8;
    return buttons.value(index, buttons.first());
}

DialogService &dialogs()
{
    if (g_installed)
        return *g_installed;
    // It is created on first use, and only when no service is installed.
    static QtDialogService qtService;
    return qtService;
}

ScopedDialogService::ScopedDialogService(DialogService &service)
    : m_previous(g_installed)
{
    // Restoring m_previous in the destructor lets guards nest, each undoing only its own install.
    g_installed = &service;
}

ScopedDialogService::~ScopedDialogService() { g_installed = m_previous; }

int messageBox(const QString &text, const QString &title, int flags, QWidget *parent)
{
    return dialogs().messageBox(parent, MessageRequest{text, title, flags});
}

std::optional<QString> inputQuery(const QString &title, const QString &prompt, const QString &value,
                                  QWidget *parent)
{
    return dialogs().inputQuery(parent, title, prompt, value);
}

bool isWebLink(const QString &address)
{
    // StrictMode rejects malformed text. The scheme check ignores case, and an address without a
    // host, such as "http:x", is refused.
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

bool openWebLink(const QString &address)
{
    if (!isWebLink(address))
        return false;
    // The address is parsed again with the same mode used by isWebLink.
    return dialogs().openUrl(QUrl(address, QUrl::StrictMode));
}

bool startProcess(const QString &program, const QStringList &arguments, const QString &workingFolder)
{
    return dialogs().startProcess(program, arguments, workingFolder);
}

int QtDialogService::messageBox(QWidget *parent, const MessageRequest &request)
{
    QMessageBox box(parent);
    box.setWindowTitle(request.title);
    box.setText(request.text);
    box.setIcon(boxIcon(request.flags));
    if (!request.details.isEmpty())
        box.setDetailedText(request.details);
    const QList<int> buttons = messageButtons(request.flags);
    const int defaultResult = defaultMessageResult(request.flags);
    QHash<QAbstractButton *, int> results;
    for (int result : buttons) {
        // Buttons are added in the flag word's order, and each pointer is mapped to its result for
        // the lookup after exec().
        QPushButton *button = box.addButton(buttonText(result), buttonRole(result));
        results.insert(button, result);
        if (result == defaultResult)
            box.setDefaultButton(button);
        // The escape button is Cancel when present, or a lone OK; yes/no boxes get no escape
        // button.
        if (result == IdCancel || (buttons.size() == 1))
            box.setEscapeButton(button);
    }
    // exec()'s return value is ignored: the answer comes from the clicked button.
    box.exec();
    // Closing a box without a cancel button answers with its last button ("Hayır").
    return results.value(box.clickedButton(), buttons.contains(IdCancel) ? IdCancel : buttons.last());
}

std::optional<QString> QtDialogService::inputQuery(QWidget *parent, const QString &title,
                                                   const QString &prompt, const QString &value)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(value);
    dialog.setOkButtonText(QStringLiteral("Tamam"));
    dialog.setCancelButtonText(QStringLiteral("Vazgeç"));
    // Cancel gives nullopt, which callers can tell apart from an accepted empty text.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

QString QtDialogService::openFileName(QWidget *parent, const QString &title, const QString &folder,
                                      const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, title, folder, filter);
}

QString QtDialogService::saveFileName(QWidget *parent, const QString &title, const QString &folder,
                                      const QString &filter, QString *selectedFilter)
{
    return QFileDialog::getSaveFileName(parent, title, folder, filter, selectedFilter);
}

bool QtDialogService::openUrl(const QUrl &url) { return QDesktopServices::openUrl(url); }

bool QtDialogService::startProcess(const QString &program, const QStringList &arguments,
                                   const QString &workingFolder)
{
    // The argument vector is passed as a list; it returns false when the program could not be
    // started.
    return QProcess::startDetached(program, arguments, workingFolder);
}

}  // namespace platform::ui
