/*
 * Shows print progress in a small dialog that stays on top, and its Cancel button cancels the
 * shared printer object. The engine sends messages to HandleBRMessage, which reads the printer's
 * percentage and redraws. BRRegisterProgressForm installs a maker that makes each new form a child
 * of the window opening it and wraps it in a hold, so the engine's object can outlive the form.
 * BRProgressFormOf gets the form back from either kind of window.
 */
#include "report_output/BRPrgres.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

TBRProgressForm::TBRProgressForm(std::shared_ptr<TBRPrinter> printer, const QString &caption, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint)
    , m_printer(std::move(printer))
    , m_info(new QLabel(this))
    , m_gauge(new QProgressBar(this))
    , m_cancelButton(new QPushButton(QStringLiteral("Cancel"), this))
{
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Printing progress") : caption);
    setFixedSize(149, 97);
    m_info->setAlignment(Qt::AlignCenter);
    m_info->setGeometry(8, 8, 133, 16);
    m_gauge->setGeometry(8, 30, 133, 18);
    m_gauge->setRange(0, 100);
    m_gauge->setValue(0);
    m_gauge->setTextVisible(false);
    m_cancelButton->setGeometry(37, 60, 75, 25);
    // The button only forwards the cancel to the printer and does not close the form itself.
    connect(m_cancelButton, &QPushButton::clicked, this, [this] {
        if (m_printer)
            m_printer->Cancel();
    });
}

TBRProgressForm::~TBRProgressForm() { DetachMessages(); }

void TBRProgressForm::ShowProgressWindow()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
    show();
}

void TBRProgressForm::HandleBRMessage(const TBRMessage &message)
{
    if (message.Msg != BR_PROGRESS || !m_printer)
        return;
    const int progress = m_printer->Progress();
    // Only multiples of 5 redraw: at 37 nothing changes, at 40 the bar and label show 40. The
    // processEvents below then lets a pending Cancel click reach the form while printing goes on.
    if (progress % 5 != 0)
        return;
    m_gauge->setValue(progress);
    m_info->setText(QString::number(progress) + QStringLiteral("% ") + QStringLiteral(" Completed"));
    QCoreApplication::processEvents();
}

namespace {

// The engine's hold on a form that its opening window owns as a child.
class ProgressFormHold : public TBRProgressWindow
{
public:
    explicit ProgressFormHold(TBRProgressForm *form) : m_form(form) { }
    ~ProgressFormHold() override
    {
        DetachMessages();
        delete m_form.data();
    }
    void ShowProgressWindow() override
    {
        if (m_form)
            m_form->ShowProgressWindow();
    }
    void HandleBRMessage(const TBRMessage &message) override
    {
        if (m_form)
            m_form->HandleBRMessage(message);
    }
    TBRProgressForm *Form() const { return m_form.data(); }

private:
    // QPointer turns null when the opening window deletes the form as its child. Every member
    // checks it first, and the destructor's delete of null does nothing.
    QPointer<TBRProgressForm> m_form;
};

} // namespace

void BRRegisterProgressForm()
{
    BRSetProgressWindowClass([](const std::shared_ptr<TBRPrinter> &printer, const QString &caption) {
        QWidget *opener = QApplication::activeModalWidget();
        // With neither a modal nor an active window the form has no parent, and only the hold
        // deletes it.
        if (!opener)
            opener = QApplication::activeWindow();
        return std::make_unique<ProgressFormHold>(new TBRProgressForm(printer, caption, opener));
    });
}

TBRProgressForm *BRProgressFormOf(TBRProgressWindow *window)
{
    // The hold is checked first because it is what the registered maker returns. A form registered
    // directly is found by the second cast.
    if (auto *hold = dynamic_cast<ProgressFormHold *>(window))
        return hold->Form();
    return dynamic_cast<TBRProgressForm *>(window);
}
