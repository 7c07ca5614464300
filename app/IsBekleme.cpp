/*
 * Runs a piece of work on a separate thread while the GUI thread turns a local event loop behind a
 * modal progress box, and hands any exception from the work back to the caller. BekleyerekYap
 * builds the box and passes it to KutuylaBekle. SunucuBeklenirken serves the same aim for database
 * waits by pumping events without user input.
 */
#include "app/IsBekleme.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>

#include <exception>
#include <memory>

namespace
{

// A progress box that neither Escape nor its window's close button takes away: the work
// goes on, and the windows behind it must stay out of reach until it ends.
class KapanmayanKutu : public QProgressDialog
{
public:
    using QProgressDialog::QProgressDialog;
    // Escape reaches reject(); the empty body keeps the box open.
    void reject() override { }

protected:
    void closeEvent(QCloseEvent *event) override { event->ignore(); }
};

} // namespace

QString BeklemeKutusuAdi()
{
    return QStringLiteral("BeklemeKutusu");
}

void BekleyerekYap(
    const QString &baslik, const QString &mesaj, const std::function<void()> &is, QWidget *parent)
{
    // A range of 0 to 0 makes the box a busy indicator rather than a percentage.
    KapanmayanKutu kutu(mesaj, QString(), 0, 0, parent);
    kutu.setObjectName(BeklemeKutusuAdi());
    kutu.setWindowTitle(baslik);
    kutu.setWindowModality(Qt::ApplicationModal);
    kutu.setCancelButton(nullptr);
    kutu.setAutoClose(false);
    kutu.setAutoReset(false);
    KutuylaBekle(kutu, is);
}

void SunucuBeklenirken()
{
    const QCoreApplication *uygulama = QCoreApplication::instance();
    if (uygulama && QThread::currentThread() == uygulama->thread())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void KutuylaBekle(QProgressDialog &kutu, const std::function<void()> &is)
{
    std::exception_ptr hata;
    std::unique_ptr<QThread> isParcacigi(QThread::create([&] {
        try {
            is();
        } catch (...) {
            hata = std::current_exception();
        }
    }));
    QEventLoop bekle;
    // This is connected before start(), and finished is queued to this thread, so an early end is
    // still seen once exec() runs.
    QObject::connect(isParcacigi.get(), &QThread::finished, &bekle, &QEventLoop::quit);
    isParcacigi->start();
    kutu.show();
    bekle.exec();
    // wait() makes sure the thread has left before isParcacigi destroys it and before hata is
    // read.
    isParcacigi->wait();
    kutu.hide();
    if (hata)
        std::rethrow_exception(hata);
}
