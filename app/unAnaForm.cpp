/*
 * Builds the main window and carries out the commands that it owns itself. The constructor ties
 * the three scratch queries to the one connection, reads the profile and screen size, builds the
 * menu, lets the command modules attach their screens by caption, builds the label panel and
 * starts the one-second clock. The login box hands over state through setCalismaYili and
 * setKullanici. YetkiAtamalari then enables each menu command by its position in the permission
 * text, so menu order and permission order must match. Maintenance and backup depend on the
 * profile's database kind, and exit is routed through the login box.
 */
#include "app/unAnaForm.h"

#include "report_output/BRExport.h"
#include "report_output/BRPDFFilt.h"
#include "report_output/BRWebFilt.h"

#include "app/Bakim.h"
#include "app/Baglanti.h"
#include "app/IsBekleme.h"
#include "app/TanitimKomutlari.h"
#include "app/unCariIslem.h"
#include "app/unStokIslemRapor.h"
#include "app/unCariRaporlar.h"
#include "app/unIrsaliyeFatura.h"
#include "app/Yetkiler.h"
#include "app/unGirdiKutusu.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/gdi/Picture.h"
#include "platform/sys/Paths.h"
#include "platform/sys/Settings.h"
#include "platform/text/Regional.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorBox.h"

#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QScreen>
#include <QTime>
#include <QTimer>

#include <atomic>
#include <cmath>

namespace {

// Base title; FormShow appends the working year to it on every show the program requests.
const QString kBaslik = QStringLiteral("Kuv Fırın Programı v2.1");

// Paths shown in messages use the platform's separators, so on Windows "/" becomes "\".
QString yerelYol(const QString &path) { return QDir::toNativeSeparators(path); }

}  // namespace

QString UrunWebAdresi() { return QStringLiteral("https://korvaden.example/"); }

// Members are built in their declaration order in the class, which puts m_conn before the queries
// that bind to *m_conn; moving the queries' declarations above it would dereference m_conn before
// it exists.
TfrmAnaForm::TfrmAnaForm(const QString &profilKodu, QWidget *parent)
    : QMainWindow(parent)
    , m_conn(std::make_unique<platform::db::Connection>())
    , m_sqlTemp(std::make_unique<platform::db::Query>(*m_conn))
    , m_qryTemp(std::make_unique<platform::db::Query>(*m_conn))
    , m_qryDegisken(std::make_unique<platform::db::Query>(*m_conn))
    , m_excelFilter(std::make_unique<TBRExcelFilter>())
    , m_rtfFilter(std::make_unique<TBRRTFFilter>())
    , m_textFilter(std::make_unique<TBRTextFilter>())
    , m_htmlFilter(std::make_unique<TBRHTMLFilter>())
    , m_pdfFilter(std::make_unique<TBRPDFFilter>())
{
    setObjectName(QStringLiteral("frmAnaForm"));
    setWindowTitle(kBaslik);
    m_sqlTemp->setObjectName(QStringLiteral("SqlTemp"));
    m_qryTemp->setObjectName(QStringLiteral("QryTemp"));
    m_qryDegisken->setObjectName(QStringLiteral("QryDegisken"));
    // The windows repaint and the clock ticks while a statement waits for the server.
    m_conn->setWhileWaiting(SunucuBeklenirken);

    // FormCreate: the profile, then the screen size for centring captions.
    m_profil = MusteriFabrikalari(profilKodu.isNull() ? DerlemeProfilKodu() : profilKodu);
    // A full copy of the database left by an interrupted compaction goes at once.
    if (m_profil.VeritabaniTuru == u"MSACCESS")
        EskiKopyayiSil(platform::sys::databaseFile());
    // Without a primary screen both sizes stay 0, so placeLabels centres on x = 0 and puts the
    // clock 175 pixels above the window's top.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        m_ekranGenisligi = screen->geometry().width();
        m_ekranYuksekligi = screen->geometry().height();
        // The window is shown maximised; this is its size where nothing maximises it.
        setGeometry(screen->availableGeometry());
    }

    // The menu must exist before the modules bind their commands, because KomutuBagla finds each
    // action by caption and silently binds nothing when the caption is absent.
    buildMenu();
    TanitimKomutlariniBagla(*this);
    GunlukHareketKomutunuBagla(*this);
    StokKomutlariniBagla(*this);
    GunlukRaporKomutunuBagla(*this);
    IrsaliyeFaturaKomutunuBagla(*this);
    buildPanel();

    m_timerSaat = new QTimer(this);
    m_timerSaat->setObjectName(QStringLiteral("TimerSaat"));
    m_timerSaat->setInterval(1000);
    connect(m_timerSaat, &QTimer::timeout, this, &TfrmAnaForm::TimerSaatTimer);
    m_timerSaat->start();
    // Called once now so the clock shows the time before the first tick a second later; it needs
    // m_sTxtSaat from buildPanel.
    TimerSaatTimer();
}

TfrmAnaForm::~TfrmAnaForm() = default;

// An unknown caption binds nothing and reports nothing. Binding the same caption twice adds a
// second connection, so one click would run the command twice.
void TfrmAnaForm::KomutuBagla(const QString &caption, void (*command)(TfrmAnaForm &))
{
    if (QAction *action = Komut(caption))
        connect(action, &QAction::triggered, this,
                [this, command] { platform::ui::guarded([&] { command(*this); }, this); });
}

// A null handler leaves the action with no slot: it shows and can be enabled but does nothing. An
// empty key sequence sets no shortcut.
QAction *TfrmAnaForm::addCommand(QMenu *menu, const QString &caption, const QKeySequence &shortcut,
                                 void (TfrmAnaForm::*handler)())
{
    QAction *action = menu->addAction(caption);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    if (handler)
        connect(action, &QAction::triggered, this, [this, handler] {
            platform::ui::guarded([&] { (this->*handler)(); }, this);
        });
    return action;
}

void TfrmAnaForm::buildMenu()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("AnaMenu"));
    // An empty sequence, which addCommand treats as no shortcut.
    const QKeySequence none;

    // Commands whose screens come with later work stay in the menu with no effect.
    QMenu *tanitim = bar->addMenu(QStringLiteral("&Tanıtımlar"));
    // The order of addCommand calls across all menus fixes each command's permission position:
    // Cari Hesap Tanıtımı is 1, Ürün Tanıtımı 2, Günlük Hareketler 5, Yedekleme Yap 10, Kullanıcı
    // Yetkilendirme 14, Hakkinda 18.
    addCommand(tanitim, QStringLiteral("Cari Hesap Tanıtımı"), QKeySequence(Qt::Key_F1), nullptr);
    tanitim->addSeparator();
    addCommand(tanitim, QStringLiteral("Ürün Tanıtımı"), QKeySequence(Qt::CTRL | Qt::Key_U), nullptr);
    tanitim->addSeparator();
    addCommand(tanitim, QStringLiteral("Araç Tanıtımı"), QKeySequence(Qt::CTRL | Qt::Key_A), nullptr);
    tanitim->addSeparator();
    addCommand(tanitim, QStringLiteral("Fırın Tanıtımı"), QKeySequence(Qt::CTRL | Qt::Key_F), nullptr);

    QMenu *gunluk = bar->addMenu(QStringLiteral("Günlük İşlemler"));
    addCommand(gunluk, QStringLiteral("Günlük Hareketler"), QKeySequence(Qt::Key_F2), nullptr);
    gunluk->addSeparator();
    addCommand(gunluk, QStringLiteral("Günlük Raporlar"), QKeySequence(Qt::Key_F3), nullptr);

    QMenu *irsaliye = bar->addMenu(QStringLiteral("İrsaliye Fatura"));
    addCommand(irsaliye, QStringLiteral("İrsaliye ve Fatura İşlemleri"), none, nullptr);
    // The menu is hidden but stays in m_menuler, so its one command keeps position 7 and is still
    // enabled or disabled by the permission text.
    irsaliye->menuAction()->setVisible(false);

    QMenu *stok = bar->addMenu(QStringLiteral("Stok İşlemleri"));
    addCommand(stok, QStringLiteral("Stok Giriş-Çıkış İşlemleri"), none, nullptr);
    stok->addSeparator();
    addCommand(stok, QStringLiteral("Stok İşlem Raporları"), none, nullptr);

    QMenu *sistem = bar->addMenu(QStringLiteral("Sistem"));
    addCommand(sistem, QStringLiteral("Yedekleme Yap"), none, &TfrmAnaForm::YedeklemeYap1Click);
    sistem->addSeparator();
    addCommand(sistem, QStringLiteral("Kullanıcı Değiştir"), none, &TfrmAnaForm::KullaniciDegistir1Click);
    sistem->addSeparator();
    addCommand(sistem, QStringLiteral("Çalışma Yılı Değiştir"), none,
               &TfrmAnaForm::CalismaYiliDegistirClick);
    sistem->addSeparator();
    addCommand(sistem, QStringLiteral("Programa Bakım Yap"), none,
               &TfrmAnaForm::VeritabaniBakimiYap1Click);
    sistem->addSeparator();
    addCommand(sistem, QStringLiteral("Kullanıcı Yetkilendirme"), none,
               &TfrmAnaForm::KullaniciYetkilendirme1Click);
    sistem->addSeparator();
    addCommand(sistem, QStringLiteral("Default Değer Atama"), none, nullptr);
    sistem->addSeparator();
    addCommand(sistem, QStringLiteral("Veritabanı Güncelle"), none,
               &TfrmAnaForm::VeritabaniGuncelle1Click);
    sistem->addSeparator();
    addCommand(sistem, QStringLiteral("Yeni Çalışma Yılı Aç"), none, nullptr);

    QMenu *yardim = bar->addMenu(QStringLiteral("Yardım"));
    addCommand(yardim, QStringLiteral("Hakkinda"), none, &TfrmAnaForm::Hakkinda1Click);

    // Çıkış sits on the bar itself, outside m_menuler, so no permission position governs it and it
    // stays enabled for every user.
    m_cikis = bar->addAction(QStringLiteral("Çıkış"));
    connect(m_cikis, &QAction::triggered, this, [this] {
        platform::ui::guarded([&] { CikisClick(); }, this);
    });

    // MenuKomutlari walks this list in this order; a menu added elsewhere would get no permission
    // positions.
    m_menuler = {tanitim, gunluk, irsaliye, stok, sistem, yardim};
}

// The labels have no layout; placeLabels positions each one by absolute coordinates.
void TfrmAnaForm::buildPanel()
{
    m_panAnaForm = new QWidget(this);
    m_panAnaForm->setObjectName(QStringLiteral("PanAnaForm"));
    setCentralWidget(m_panAnaForm);

    m_imgAnaForm1 = new QLabel(m_panAnaForm);
    m_imgAnaForm1->setObjectName(QStringLiteral("ImgAnaForm1"));
    m_imgAnaForm1->setScaledContents(true);
    // The filter turns a double click on the picture into ImgAnaForm1DblClick.
    m_imgAnaForm1->installEventFilter(this);

    const auto label = [this](const char *name, int pointSize, bool bold) {
        auto *l = new QLabel(m_panAnaForm);
        l->setObjectName(QString::fromLatin1(name));
        l->setAlignment(Qt::AlignCenter);
        QFont f = l->font();
        f.setPointSize(pointSize);
        f.setBold(bold);
        l->setFont(f);
        return l;
    };
    m_labBaslik = label("LabBaslik", 20, true);
    m_labBaslik->setText(QStringLiteral("KUV FIRIN PROGRAMI\nFırın İşletmeleri Ön Büro Programı"));
    m_labFIRMA_ADI = label("LabFIRMA_ADI", 16, true);
    m_labADRESI = label("LabADRESI", 12, false);
    m_labCalismaYili = label("LabCalismaYili", 12, true);
    m_lbKoruntevas = label("LbKoruntevas", 10, false);
    m_lbKoruntevas->setText(UrunWebAdresi());
    m_lbKoruntevas->setCursor(Qt::PointingHandCursor);
    m_lbKoruntevas->installEventFilter(this);
    m_labFIRMAKODU = label("LabFIRMAKODU", 10, false);
    m_labFIRMAKODU->hide();
    m_sTxtTarih = label("STxtTarih", 12, false);
    m_sTxtSaat = label("STxtSaat", 12, true);
}

// findChild searches all descendants recursively and returns the first widget with that name, or
// null when there is none.
QWidget *TfrmAnaForm::Kontrol(const QString &name) const
{
    return findChild<QWidget *>(name);
}

// m_adlar feeds both DBBaglantisi and the server backup's connection settings.
void TfrmAnaForm::BilgisayarAdiniBul() { m_adlar = ::BilgisayarAdiniBul(); }

void TfrmAnaForm::DBBaglantisi()
{
    // The box stands over the login box (or this window) when it is on screen.
    ::DBBaglantisi(*m_conn, m_profil, m_adlar,
                   [this](const QString &baslik, const QString &mesaj, const std::function<void()> &is) {
                       // During the first login the main window is hidden and the login box
                       // visible, so the wait box stands over the login box; if the chosen window
                       // is hidden too, the box gets no parent.
                       QWidget *ust = m_girdiKutusu && m_girdiKutusu->isVisible()
                           ? static_cast<QWidget *>(m_girdiKutusu)
                           : this;
                       BekleyerekYap(baslik, mesaj, is, ust->isVisible() ? ust : nullptr);
                   });
}

void TfrmAnaForm::setCalismaYili(const QString &yil) { m_calismaYili = yil; }

void TfrmAnaForm::CalismaYiliEtiketi(const QString &text) { m_labCalismaYili->setText(text); }

// The row's text is stored as given; YetkiAtamalari later replaces it with the text in force.
void TfrmAnaForm::setKullanici(const QString &adi, const QString &yetkiler)
{
    m_kullaniciAdi = adi;
    m_yetkiler = yetkiler;
}

// Besides real separators, any action whose text is "-" is dropped, so it would take no permission
// position.
QList<QAction *> TfrmAnaForm::MenuKomutlari() const
{
    QList<QAction *> komutlar;
    for (const QMenu *menu : m_menuler)
        for (QAction *action : menu->actions())
            if (!action->isSeparator() && action->text() != u"-")
                komutlar << action;
    return komutlar;
}

// A linear search over the menu commands on each call, returning the first exact match, so
// captions must be unique and spelled exactly as in buildMenu, Turkish letters included.
QAction *TfrmAnaForm::Komut(const QString &caption) const
{
    for (QAction *action : MenuKomutlari())
        if (action->text() == caption)
            return action;
    return nullptr;
}

// The administrator override is written back into m_yetkiler, so Yetkiler() afterwards returns
// fifty '1' for the administrator.
void TfrmAnaForm::YetkiAtamalari()
{
    m_yetkiler = GecerliYetkiler(m_kullaniciAdi, m_yetkiler);
    // Command k gets YetkiVar(text, k); for example "1010" enables commands 1 and 3 and disables
    // 2, 4 and every later one, since positions past the end read as refused.
    int k = 1;
    for (QAction *action : MenuKomutlari())
        action->setEnabled(YetkiVar(m_yetkiler, k++));
}

void TfrmAnaForm::ArkaResmiYukle(const QString &path)
{
    // A picture larger than this is not a background; a file that does not decode leaves none.
    constexpr qint64 kEnBuyukResim = 64LL * 1024 * 1024;
    // Cleared first so that every failing path leaves no picture and the label's old picture is
    // removed.
    m_arkaResim = QPixmap();
    QFile file(path);
    // A file that will not open, or that is over 64 MiB, is never read.
    if (file.open(QIODevice::ReadOnly) && file.size() <= kEnBuyukResim) {
        const QImage image = platform::gdi::decodeJpeg(file.readAll());
        if (!image.isNull())
            m_arkaResim = QPixmap::fromImage(image);
    }
    m_imgAnaForm1->setPixmap(m_arkaResim);
}

// Only a show the program requests runs FormShow; a show sent by the window system, such as
// un-minimising, does not, so the date label keeps the day of the last requested show.
void TfrmAnaForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfrmAnaForm::FormShow()
{
    m_labCalismaYili->setText(QStringLiteral("  Çalışma Yılı : ") + m_calismaYili + QStringLiteral("  "));
    setWindowTitle(kBaslik + QStringLiteral(" - Çalışma Yılı : ") + m_calismaYili);
    m_labFIRMA_ADI->setText(m_profil.FirmaAdi);
    m_labADRESI->setText(m_profil.Adres + QStringLiteral("\n") + m_profil.Ilce + QStringLiteral(" - ")
                         + m_profil.Il);
    const QDate bugun = QDate::currentDate();
    const platform::text::Regional regional;
    // dayOfWeek gives 1 for Monday up to 7 for Sunday, and % 7 turns Sunday into 0, so the lookup
    // takes index 0 as Sunday.
    m_sTxtTarih->setText(QStringLiteral("Bugün ") + bugun.toString(regional.shortDateFormat)
                         + QStringLiteral(" ") + regional.longDayNames[bugun.dayOfWeek() % 7]);
    // Runs after the texts are set, because adjustSize in placeLabels sizes each label to its new
    // text.
    placeLabels();
}

void TfrmAnaForm::placeLabels()
{
    // Labels are centred on the screen width read at start, not on the window: with width 1366 the
    // centre is 683, and a label 301 wide gets x = 683 - lround(150.5) = 532.
    const int yarim = static_cast<int>(std::lround(m_ekranGenisligi / 2));
    for (QLabel *l : {m_labBaslik, m_labFIRMA_ADI, m_labADRESI, m_labFIRMAKODU, m_sTxtSaat,
                      m_sTxtTarih, m_labCalismaYili, m_lbKoruntevas}) {
        l->adjustSize();
        l->move(yarim - static_cast<int>(std::lround(l->width() / 2.0)), l->y());
    }
    // Only the title is shifted 6 pixels right and pinned 20 pixels from the top; each other label
    // is stacked below the one before it.
    m_labBaslik->move(m_labBaslik->x() + 6, 20);
    m_labFIRMA_ADI->move(m_labFIRMA_ADI->x(), m_labBaslik->y() + m_labBaslik->height() + 30);
    m_labADRESI->move(m_labADRESI->x(), m_labFIRMA_ADI->y() + m_labFIRMA_ADI->height() + 10);
    m_labFIRMAKODU->move(m_labFIRMAKODU->x(), m_labFIRMA_ADI->y() + 80);
    // The clock is 175 pixels above the screen's height: with 768 it sits at y 593, the date at
    // 620, the year at 648 and the link at 673.
    m_sTxtSaat->move(m_sTxtSaat->x(), static_cast<int>(std::lround(m_ekranYuksekligi - 175)));
    m_sTxtTarih->move(m_sTxtTarih->x(), m_sTxtSaat->y() + 27);
    m_labCalismaYili->move(m_labCalismaYili->x(), m_sTxtTarih->y() + 28);
    m_lbKoruntevas->move(m_lbKoruntevas->x(), m_labCalismaYili->y() + 25);
}

void TfrmAnaForm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // The picture fills the whole panel and is lowered beneath the labels so they stay visible and
    // clickable over it.
    m_imgAnaForm1->setGeometry(m_panAnaForm->rect());
    m_imgAnaForm1->lower();
}

void TfrmAnaForm::TimerSaatTimer()
{
    const platform::text::Regional regional;
    m_sTxtSaat->setText(QStringLiteral("Saat ") + QTime::currentTime().toString(regional.longTimeFormat));
}

bool TfrmAnaForm::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true consumes the event, so only a press on the link label and a double click on
    // the picture are taken over; all other events pass on.
    if (watched == m_lbKoruntevas && event->type() == QEvent::MouseButtonPress) {
        platform::ui::guarded([&] { LbKoruntevasClick(); }, this);
        return true;
    }
    if (watched == m_imgAnaForm1 && event->type() == QEvent::MouseButtonDblClick) {
        platform::ui::guarded([&] { ImgAnaForm1DblClick(); }, this);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmAnaForm::LbKoruntevasClick() { platform::ui::openWebLink(UrunWebAdresi()); }

void TfrmAnaForm::Hakkinda1Click() { platform::ui::openWebLink(UrunWebAdresi()); }

// Only tells the user where the picture must be placed; loading it is done by ArkaResmiYukle.
void TfrmAnaForm::ImgAnaForm1DblClick()
{
    const QString resim = yerelYol(platform::sys::backgroundPicture());
    platform::ui::messageBox(
        QStringLiteral("Lütfen Dikkat!  Arka Zemin Resmini Değiştirmek İsterseniz. %1 Klasörünün "
                       "İçerisinde, JPEG Formatında %2 Adında Resim Dosyasi Olmalıdır. Yani  %3  "
                       "Dosyası Bulunmalıdır.")
            .arg(yerelYol(platform::sys::rootFolder()), QFileInfo(resim).fileName(), resim),
        QStringLiteral(" %1  dosyası bulunmalıdır.").arg(resim), platform::ui::MbIconInformation,
        this);
}

// True only when the answer is Yes.
bool TfrmAnaForm::cikisSorusu()
{
    return platform::ui::messageBox(
               QStringLiteral("Lütfen Dikkat! Düzenli Olarak CD Yazıcıya Veya Diğer Yedekleme Ünitesine "
                              "(Data Kartuş, Flash Bellek vb.) Yedekleme Yapınız. Şimdi Programdan "
                              "Çıkmak İstiyor musunuz?"),
               QStringLiteral("Çıkış Sorgusu"), platform::ui::MbYesNo | platform::ui::MbIconQuestion,
               this)
           == platform::ui::IdYes;
}

// Yes closes nothing here itself; the login box's ProgramiKapat does it, and with no login box
// set, Yes does nothing.
void TfrmAnaForm::CikisClick()
{
    if (cikisSorusu() && m_girdiKutusu)
        m_girdiKutusu->ProgramiKapat();
}

void TfrmAnaForm::closeEvent(QCloseEvent *event)
{
    // Once the program is ending, the window closes without asking again.
    if (m_programBitiyor) {
        event->accept();
        return;
    }
    // Closing the window directly asks the same question; "Hayır" keeps it open.
    platform::ui::guarded([&] { CikisClick(); }, this);
    if (m_programBitiyor)
        event->accept();
    else
        event->ignore();
}

void TfrmAnaForm::KullaniciDegistir1Click()
{
    if (m_girdiKutusu)
        m_girdiKutusu->YenidenGiris();
}

// Changing the working year goes through the same re-login as changing the user.
void TfrmAnaForm::CalismaYiliDegistirClick() { KullaniciDegistir1Click(); }

void TfrmAnaForm::KullaniciYetkilendirme1Click()
{
    // A second check by user name alone, beside the permission position 14 that enables the
    // command.
    if (m_kullaniciAdi != YoneticiAdi()) {
        platform::ui::messageBox(
            QStringLiteral("Lütfen Dikkat! Yetkiniz Yok. Kullanıcı Yetkilendirme İşlemleri İçin "
                           "\"yonetici\" Adlı Kullanıcı İle Programa Giriş Yapılması Gerekiyor."),
            QStringLiteral("Yetkisiz Kullanıcı"), platform::ui::MbIconStop, this);
        return;
    }
    if (m_girdiKutusu)
        m_girdiKutusu->KullaniciYonetimi();
}

bool TfrmAnaForm::VeritabaniniSikistir()
{
    // The connection is closed first and stays closed on success; both callers reopen it with
    // DBBaglantisi.
    m_conn->close();
    const TBakimSonucu sonuc = funcVTBakimi(platform::sys::databaseFile(), platform::sys::databasePassword());
    if (sonuc.basarili)
        return true;
    // There is no outside program to fall back to: the failure is reported, never the
    // success box. The file is as it was, so the connection opens on it again; were that
    // to fail too, its error reaches the default error box.
    platform::ui::messageBox(QStringLiteral("Lütfen Dikkat! Hata. Veri Tabanı Bakımı Yapılamadı.\n")
                                 + sonuc.hata,
                             QStringLiteral("Hata"), platform::ui::MbIconStop, this);
    DBBaglantisi();
    return false;
}

void TfrmAnaForm::VeritabaniBakimiYap1Click()
{
    // For any kind other than "MSACCESS" the command does nothing and shows nothing.
    if (m_profil.VeritabaniTuru != u"MSACCESS" || !VeritabaniniSikistir())
        return;
    platform::ui::messageBox(QStringLiteral(" Veri Tabanı Bakım İşlemi Başarılı Olarak Tamamlanmıştır. "),
                             QStringLiteral("Bakım"), platform::ui::MbIconInformation, this);
    // Reopened only after the success box is dismissed.
    DBBaglantisi();
}

void TfrmAnaForm::VeritabaniGuncelle1Click()
{
    // The same compaction with no success box; on failure VeritabaniniSikistir has already shown
    // the error and reopened the connection.
    if (m_profil.VeritabaniTuru == u"MSACCESS" && VeritabaniniSikistir())
        DBBaglantisi();
}

// The dump runs on a thread of its own while a progress box with "Vazgeç" is shown: the
// windows keep repainting and a stalled client can be stopped. A failure thrown by the
// thread (the backup folder) is thrown again here.
TBakimSonucu TfrmAnaForm::YedekleIlerlemeIle(const TYedekAyarlari &ayarlar)
{
    // The work receives iptal as a pointer; Vazgeç only sets it and changes the label, and the box
    // stays until the work ends.
    std::atomic<bool> iptal {false};
    TBakimSonucu sonuc;
    // A range of 0 to 0 shows a busy indicator instead of a percentage.
    QProgressDialog kutu(QStringLiteral("Yedek alınıyor, lütfen bekleyiniz..."), QStringLiteral("Vazgeç"), 0, 0,
                         this);
    kutu.setObjectName(QStringLiteral("YedeklemeIlerleme"));
    kutu.setWindowTitle(QStringLiteral("Yedekleme Yap"));
    kutu.setWindowModality(Qt::ApplicationModal);
    // Without these, pressing Vazgeç would reset and hide the box, and the "durduruluyor" text
    // would never be seen.
    kutu.setAutoClose(false);
    kutu.setAutoReset(false);
    connect(&kutu, &QProgressDialog::canceled, &kutu, [&] {
        iptal = true;
        kutu.setLabelText(QStringLiteral("Yedekleme durduruluyor..."));
    });
    // sonuc is written inside the waited work and read only after KutuylaBekle returns.
    KutuylaBekle(kutu, [&] { sonuc = SunucuYedekle(ayarlar, &iptal); });
    return sonuc;
}

void TfrmAnaForm::YedeklemeYap1Click()
{
    const QString kok = yerelYol(platform::sys::rootFolder());
    // The embedded kind gets instructions for copying the folder by hand; a kind other than
    // "MSACCESS" or "SQLSERVER" gets nothing at all.
    if (m_profil.VeritabaniTuru == u"MSACCESS") {
        platform::ui::messageBox(
            QStringLiteral("Lütfen Dikkat! Kuv Fırın Programı Yedek Alma İşlemi CD Yazıcı ile "
                           "Yapılmaktadır. Bilgisayarınızda  %1  Adlı Klasörün Tamamını CD Yazıcı ile "
                           "CD ye Kaydedin. Veya Diğer Yedekleme Ünitesine (Data Kartuş, Flash Bellek "
                           "vb.) Kaydedin. ")
                .arg(kok),
            QStringLiteral("CD Yazıcı ile Yedek Alınız."), platform::ui::MbIconInformation, this);
        return;
    }
    if (m_profil.VeritabaniTuru != u"SQLSERVER")
        return;

    // The backup uses the same server settings, from the same profile and computer names, that the
    // live connection is built from.
    const platform::db::ConnectionParams params = SunucuBaglantiBilgisi(m_profil, m_adlar);
    TYedekAyarlari ayarlar;
    ayarlar.sunucu = params.host;
    ayarlar.port = params.port;
    ayarlar.kullanici = params.user;
    ayarlar.sifre = params.password;
    ayarlar.veritabani = m_profil.VeritabaniAdi;
    ayarlar.klasor = platform::sys::backupFolder();

    const TBakimSonucu sonuc = YedekleIlerlemeIle(ayarlar);
    // On failure only the error box is shown; the instructions about the .BAK file appear only
    // after a successful dump.
    if (!sonuc.basarili) {
        platform::ui::messageBox(QStringLiteral("Lütfen Dikkat! Yedekleme Yapılamadı.\n") + sonuc.hata,
                                 QStringLiteral("Hata"), platform::ui::MbIconStop, this);
        return;
    }
    const QString klasor = yerelYol(platform::sys::backupFolder());
    platform::ui::messageBox(
        QStringLiteral("Lütfen Dikkat! Bilgisayarınızdaki  %1  Adlı Klasörü Açın ve ").arg(klasor)
            + m_profil.VeritabaniAdi + QStringLiteral(".BAK Adlı Dosyanın ")
            + QStringLiteral("Tarih ve Saat Bilgisini Kontrol Edin. Bilgiler Bu Güne Ait ise  ")
            + kok + QStringLiteral("  Adlı Klasörün Tamamını CD Yazıcı ile ")
            + QStringLiteral("CD ye Kaydedin. Veya Diğer Yedekleme Ünitesine (Data Kartuş, Flash "
                             "Bellek vb.) Kaydedin. ")
            + QStringLiteral("Eğer Dosyanın Tarih ve Saat Bilgileri, Bu Güne Ait Değilse, Mutlaka "
                             "Sistem Yöneticiniz ")
            + QStringLiteral("ile Görüşün."),
        QStringLiteral("CD Yazıcı ile Yedek Alınız."), platform::ui::MbIconInformation, this);
}
