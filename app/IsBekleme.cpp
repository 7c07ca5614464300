#include "app/IsBekleme.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>

#include <exception>
#include <memory>

QString BeklemeKutusuAdi()
{
    return QStringLiteral("BeklemeKutusu");
}

void BekleyerekYap(
    const QString &baslik, const QString &mesaj, const std::function<void()> &is, QWidget *parent)
{
    std::exception_ptr hata;
    QProgressDialog kutu(mesaj, QString(), 0, 0, parent);
    kutu.setObjectName(BeklemeKutusuAdi());
    kutu.setWindowTitle(baslik);
    kutu.setWindowModality(Qt::ApplicationModal);
    kutu.setCancelButton(nullptr);
    kutu.setAutoClose(false);
    kutu.setAutoReset(false);
    std::unique_ptr<QThread> isParcacigi(QThread::create([&] {
        try {
            is();
        } catch (...) {
            hata = std::current_exception();
        }
    }));
    QEventLoop bekle;
    QObject::connect(isParcacigi.get(), &QThread::finished, &bekle, &QEventLoop::quit);
    isParcacigi->start();
    kutu.show();
    bekle.exec();
    isParcacigi->wait();
    kutu.hide();
    if (hata)
        std::rethrow_exception(hata);
}
