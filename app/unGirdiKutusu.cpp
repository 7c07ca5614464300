/*
 * One top-level window holds two panels: a login panel with fixed positions, and a user
 * administration panel over the YETKI table with a grid, a navigator, name and password editors
 * and a menu permission checklist. FormShow prepares the first login, YenidenGiris re-shows the
 * login for another user, and KullaniciYonetimi switches to the administration panel. m_kapanis
 * decides whether Vazgeç or closing the window ends the program (Kapat) or only hides it (Gizle),
 * and bitir signals the end only once. A successful login sets the main window's year, title, user
 * and permissions; each failure uses up one of the remaining tries, and the program ends when none
 * are left. Table events keep the checklist and password box matched to the current row and check
 * a row before it is saved.
 */
#include "app/unGirdiKutusu.h"

#include "app/Anahtar.h"
#include "app/Giris.h"
#include "app/Sifre.h"
#include "app/TanitimKontrolleri.h"
#include "app/Yetkiler.h"
#include "app/unAnaForm.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Table.h"
#include "platform/sys/Paths.h"
#include "platform/sys/Settings.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/EnterAsTab.h"
#include "platform/ui/ErrorBox.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

using platform::db::DataSet;
using platform::ui::DBNavigator;

namespace {

// Converts a Latin-1 field or table name into the QString the table API expects.
QString alan(const char *name) { return QString::fromLatin1(name); }

}  // namespace

TfrmGirdiKutusu::TfrmGirdiKutusu(TfrmAnaForm &anaForm, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint
                          | Qt::WindowTitleHint)
    , m_ana(anaForm)
    , m_tblKullanici(std::make_unique<platform::db::Table>(anaForm.ConnKorvadenMdb()))
{
    setObjectName(QStringLiteral("frmGirdiKutusu"));
    setWindowTitle(QStringLiteral("Yetki Kontrolu"));
    m_tblKullanici->setObjectName(QStringLiteral("tblKullanici"));
    m_tblKullanici->setTableName(QStringLiteral("YETKI"));
    // The key shown on insert is a proposal; the save takes the next one inside its own
    // transaction.
    m_tblKullanici->setNewKey(alan("ISLEM_NO"),
                              [this] { return PKeySonNoyuGetir(m_ana.SqlTemp(), alan("YETKI"), alan("ISLEM_NO")); });
    buildLoginPanel();
    buildAdminPanel();
    resize(358, 266);
}

TfrmGirdiKutusu::~TfrmGirdiKutusu()
{
    // The controls bound to the table go before it.
    delete m_panYetkiler;
}

void TfrmGirdiKutusu::buildLoginPanel()
{
    m_panGirdiKutusu = new QWidget(this);
    m_panGirdiKutusu->setObjectName(QStringLiteral("PanGirdiKutusu"));
    // The login panel uses absolute positions rather than a layout, which is why FormShow and
    // YenidenGiris set the window to a fixed size.
    m_panGirdiKutusu->setGeometry(1, 0, 300, 220);

    const auto label = [this](const QString &text, int top) {
        auto *l = new QLabel(text, m_panGirdiKutusu);
        l->setGeometry(10, top, 95, 24);
        return l;
    };
    label(QStringLiteral("Kullanıcı Adı :"), 15);
    label(QStringLiteral("Şifre :"), 45);
    label(QStringLiteral("Çalışma Yılı :"), 75);
    label(QStringLiteral("Fırın Adı :"), 105);

    // The name box starts with the administrator's name.
    m_edKulAdi = new QLineEdit(QStringLiteral("yonetici"), m_panGirdiKutusu);
    m_edKulAdi->setObjectName(QStringLiteral("edKul_Adi"));
    m_edKulAdi->setGeometry(105, 15, 180, 24);
    m_edKulAdi->setMaxLength(15);
    platform::ui::enterMovesFocus(m_edKulAdi);

    m_edSifre = new QLineEdit(m_panGirdiKutusu);
    m_edSifre->setObjectName(QStringLiteral("edSifre"));
    m_edSifre->setGeometry(105, 45, 180, 24);
    m_edSifre->setEchoMode(QLineEdit::Password);
    // Enter in the password box logs in directly; in the other login boxes, Enter moves focus.
    connect(m_edSifre, &QLineEdit::returnPressed, this,
            [this] { platform::ui::guarded([this] { btnTamamClick(); }, this); });

    m_edCalismaYili = new QLineEdit(m_panGirdiKutusu);
    m_edCalismaYili->setObjectName(QStringLiteral("edCalismaYili"));
    m_edCalismaYili->setGeometry(105, 75, 60, 24);
    m_edCalismaYili->setMaxLength(4);
    // The filter lets eventFilter check the year when this box loses focus.
    m_edCalismaYili->installEventFilter(this);
    platform::ui::enterMovesFocus(m_edCalismaYili);

    m_cmBxFirinAdi = new QComboBox(m_panGirdiKutusu);
    m_cmBxFirinAdi->setObjectName(QStringLiteral("CmBxFirinAdi"));
    m_cmBxFirinAdi->setGeometry(95, 105, 200, 24);

    m_btnTamam = new QPushButton(QStringLiteral("Tamam"), m_panGirdiKutusu);
    m_btnTamam->setObjectName(QStringLiteral("btnTamam"));
    m_btnTamam->setGeometry(55, 145, 90, 28);
    connect(m_btnTamam, &QPushButton::clicked, this,
            [this] { platform::ui::guarded([this] { btnTamamClick(); }, this); });

    m_btnVazgec = new QPushButton(QStringLiteral("Vazgeç"), m_panGirdiKutusu);
    m_btnVazgec->setObjectName(QStringLiteral("btnVazgec"));
    m_btnVazgec->setGeometry(160, 145, 90, 28);
    connect(m_btnVazgec, &QPushButton::clicked, this,
            [this] { platform::ui::guarded([this] { btnVazgecClick(); }, this); });

    m_labKalanHak = new QLabel(m_panGirdiKutusu);
    m_labKalanHak->setObjectName(QStringLiteral("LabKalanHak"));
    m_labKalanHak->setGeometry(10, 185, 280, 24);
    m_labKalanHak->setAlignment(Qt::AlignCenter);

    setTabOrder(m_edKulAdi, m_edSifre);
    setTabOrder(m_edSifre, m_edCalismaYili);
    setTabOrder(m_edCalismaYili, m_cmBxFirinAdi);
    setTabOrder(m_cmBxFirinAdi, m_btnTamam);
    setTabOrder(m_btnTamam, m_btnVazgec);
}

void TfrmGirdiKutusu::buildAdminPanel()
{
    m_panYetkiler = new QWidget(this);
    m_panYetkiler->setObjectName(QStringLiteral("PanYetkiler"));
    auto *layout = new QGridLayout(m_panYetkiler);

    m_grid = new platform::ui::DBGrid(m_panYetkiler);
    m_grid->setObjectName(QStringLiteral("KullaniciDBGrid"));
    // Of the four columns, only KUL_ADI has a caption.
    m_grid->setDataSet(m_tblKullanici.get(),
                       {{alan("ISLEM_NO"), QString(), true},
                        {alan("KUL_ADI"), QStringLiteral("Kullanıcı Adı"), false},
                        {alan("SIFRE"), QString(), true},
                        {alan("YETKI"), QString(), true}});
    connect(m_grid, &platform::ui::DBGrid::cellClick, this,
            [this] { platform::ui::guarded([this] { KullaniciDBGridCellClick(); }, this); });

    m_nav = new DBNavigator(m_panYetkiler);
    m_nav->setObjectName(QStringLiteral("DBNavKullanici"));
    m_nav->setDataSet(m_tblKullanici.get());
    // There are no Prior or Next buttons; rows are moved through the grid.
    m_nav->setVisibleButtons({DBNavigator::Insert, DBNavigator::Delete, DBNavigator::Edit,
                              DBNavigator::Post, DBNavigator::Cancel, DBNavigator::Refresh});
    m_nav->onClick = [this](DBNavigator::Button b) { DBNavKullaniciClick(b); };

    m_edYetkiKulAdi = new platform::ui::DBEdit(m_panYetkiler);
    m_edYetkiKulAdi->setObjectName(QStringLiteral("edYetkiKulAdi"));
    m_edYetkiKulAdi->setDataField(m_tblKullanici.get(), alan("KUL_ADI"));

    // The stored password is never shown: the box starts empty and what is typed there
    // replaces the stored hash when the row is saved.
    m_edYetkiSifre = new QLineEdit(m_panYetkiler);
    m_edYetkiSifre->setObjectName(QStringLiteral("edYetkiSifre"));
    m_edYetkiSifre->setMaxLength(64);
    // Masked while typed too: a password on screen is read over the clerk's shoulder.
    m_edYetkiSifre->setEchoMode(QLineEdit::Password);

    m_chkLst = new platform::ui::CheckList(m_panYetkiler);
    m_chkLst->setObjectName(QStringLiteral("ChkLstMenuItems"));

    m_btnYetkiCikis = new QPushButton(QStringLiteral("Çıkış"), m_panYetkiler);
    m_btnYetkiCikis->setObjectName(QStringLiteral("btnYetkiCikis"));
    connect(m_btnYetkiCikis, &QPushButton::clicked, this,
            [this] { platform::ui::guarded([this] { btnYetkiCikisClick(); }, this); });

    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("Kullanıcı Adı :"), m_panYetkiler), 0, 0);
    fields->addWidget(m_edYetkiKulAdi, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Şifre :"), m_panYetkiler), 1, 0);
    fields->addWidget(m_edYetkiSifre, 1, 1);

    layout->addWidget(m_grid, 0, 0, 3, 1);
    layout->addLayout(fields, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("Yetkili Olduğu Menüler :"), m_panYetkiler), 1, 1);
    layout->addWidget(m_chkLst, 2, 1);
    layout->addWidget(m_nav, 3, 0);
    layout->addWidget(m_btnYetkiCikis, 3, 1, Qt::AlignRight);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 2);

    platform::db::DataSetEvents &ev = m_tblKullanici->events();
    // Each hook receives the dataset but works on m_tblKullanici directly.
    ev.beforeInsert = [this](DataSet &) { tblKullaniciBeforeInsert(); };
    ev.beforePost = [this](DataSet &) { tblKullaniciBeforePost(); };
    ev.beforeDelete = [this](DataSet &) { tblKullaniciBeforeDelete(); };
    // Clearing the password box after a save or cancel keeps a typed password from being applied
    // to the next row saved.
    ev.afterPost = [this](DataSet &) { m_edYetkiSifre->clear(); };
    ev.afterCancel = [this](DataSet &) { m_edYetkiSifre->clear(); };
    // The permission list follows the current user however the row changes (arrow keys,
    // clicks, the navigator), so Post never saves another user's ticks.
    ev.afterScroll = [this](DataSet &) { KullaniciDBGridCellClick(); };

    // A user being added or changed is not lost by "Çıkış", Escape or the window's close.
    GirisiKoru(
        this,
        [this] {
            // The protection applies only while the administration panel is shown and a row is
            // being inserted or edited.
            const DataSet::State durum = m_tblKullanici->state();
            return m_panYetkiler->isVisible()
                   && (durum == DataSet::State::Insert || durum == DataSet::State::Edit);
        },
        [this] { m_nav->click(DBNavigator::Cancel); });

    // The administration panel starts hidden, with its editors disabled until Insert or Edit.
    m_panYetkiler->hide();
    alanlariAc(false);
}

// ---- showing the box

void TfrmGirdiKutusu::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, so only a show made by the program runs
    // FormShow.
    if (!event->spontaneous())
        platform::ui::guarded([this] { FormShow(); }, this);
}

void TfrmGirdiKutusu::FormShow()
{
    m_ana.BilgisayarAdiniBul();
    // The notice needs both conditions: the profile marks a first installation, and the trial
    // login with the default password succeeds.
    if (m_ana.Profil().IlkKurulum == u"EVET" && YoneticiVarsayilanSifrede()) {
        // Anyone at the box reads the notice: it names only the published password, never
        // one the installation chose.
        const QString sifre = platform::sys::defaultAdminPasswordIsPublished()
                                  ? QStringLiteral("Default Şifresi ") + platform::sys::defaultAdminPassword()
                                        + QStringLiteral(" dır.")
                                  : QStringLiteral("Şifresi Kurulumda Verilen İlk Şifredir.");
        platform::ui::messageBox(
            QStringLiteral("Lütfen Dikkat! yonetici Adlı Kullanıcının ") + sifre
                + QStringLiteral(" Bu Şifreyi Sistem Menusu Altındaki Kullanıcı Yetkilendirme "
                                 "Bölümünden Değiştirebilirsiniz..."),
            QStringLiteral("Bilgi"), platform::ui::MbIconInformation, this);
    }
    // At the first login, Vazgeç and closing the window end the program.
    m_kapanis = TKapanis::Kapat;
    m_panGirdiKutusu->show();
    m_panYetkiler->hide();
    setFixedSize(358, 266);
    m_panGirdiKutusu->move(1, 0);
    m_cmBxFirinAdi->clear();
    m_cmBxFirinAdi->setFixedWidth(200);
    // The bakery box holds only the firm name from the profile, cut to 20 characters.
    m_cmBxFirinAdi->addItem(m_ana.Profil().FirmaAdi.left(20));
    m_cmBxFirinAdi->setCurrentIndex(0);
    m_edKulAdi->setFocus();
    // The year box starts with the first four characters of the profile's current year.
    m_edCalismaYili->setText(m_ana.Profil().BuYil.left(4));
}

bool TfrmGirdiKutusu::YoneticiVarsayilanSifrede()
{
    // The notice names the default password only while "yonetici" still has it. When the
    // database cannot be reached yet, no notice is given: the login reports that error.
    try {
        m_ana.DBBaglantisi();
        return KullaniciGirisi(m_ana.SqlTemp(), YoneticiAdi(), platform::sys::defaultAdminPassword())
            .basarili;
    } catch (const std::exception &) {
        return false;
    }
}

bool TfrmGirdiKutusu::YonetimPaneliAcik() const { return m_panYetkiler->isVisible(); }

bool TfrmGirdiKutusu::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edCalismaYili && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // A focus loss caused by switching windows or opening a popup is ignored, so the message
        // box shown by edCalismaYiliExit does not trigger the check again. Nothing is checked
        // while the window is hidden.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && isVisible())
            platform::ui::guarded([this] { edCalismaYiliExit(); }, this);
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmGirdiKutusu::edCalismaYiliExit()
{
    const QString buYil = m_ana.Profil().BuYil;
    // A valid year returns at once. Otherwise the warning is shown and the box is reset to the
    // profile's year.
    if (CalismaYiliGecerli(m_edCalismaYili->text(), CalismaYiliSayisi(buYil)))
        return;
    platform::ui::messageBox(
        QStringLiteral("Lütfen Dikkat! Hatalı Çalışma Yılı Girildi. Çalışma Yılı 2007 Yılından Küçük "
                       "Olamaz veya ")
            + buYil + QStringLiteral(" Yılından Büyük Olamaz."),
        QStringLiteral("Hatalı Çalışma Yılı"), platform::ui::MbIconStop, this);
    m_edCalismaYili->setText(buYil.left(4));
}

// ---- login

void TfrmGirdiKutusu::btnTamamClick()
{
    // A year typed and confirmed at once is checked as if the box had been left.
    if (!CalismaYiliGecerli(m_edCalismaYili->text(), CalismaYiliSayisi(m_ana.Profil().BuYil))) {
        // Shows the warning and resets the year; the login is not attempted.
        edCalismaYiliExit();
        return;
    }
    // The year is stored in the main window before the connection is opened.
    const QString yil = m_edCalismaYili->text();
    m_ana.setCalismaYili(yil);
    m_ana.DBBaglantisi();
    const TGirisSonucu sonuc = KullaniciGirisi(m_ana.SqlTemp(), m_edKulAdi->text(), m_edSifre->text());
    if (!sonuc.basarili) {
        // Each failed attempt lowers the count and shows it. For example, with 3 tries left, a
        // wrong password shows "Kalan Hakkınız = 2", and when the count reaches 0 the program
        // ends.
        --m_kalanHak;
        m_labKalanHak->setText(QStringLiteral("Kalan Hakkınız = ") + QString::number(m_kalanHak));
        m_edKulAdi->setFocus();
        if (m_kalanHak <= 0)
            ProgramiKapat();
        return;
    }
    m_ana.setCalismaYili(yil);
    m_ana.setWindowTitle(QStringLiteral("Fırın Programı v 2.1 - Çalışma Yılı : ") + yil);
    m_ana.CalismaYiliEtiketi(QStringLiteral(" Çalışma Yılı : ") + yil + QStringLiteral(" "));
    m_ana.setKullanici(sonuc.kullaniciAdi, sonuc.yetki);
    // YetkiAtamalari runs after setKullanici, so it sees the user and permissions just logged in.
    m_ana.YetkiAtamalari();
    // The password is cleared before the box hides, so it is not left in the hidden window.
    m_edSifre->clear();
    hide();
    const QString resim = platform::sys::backgroundPicture();
    // The background picture is loaded only when its file exists.
    if (QFileInfo::exists(resim))
        m_ana.ArkaResmiYukle(resim);
    // Only the first login shows the main window maximised; after a re-login it is already
    // visible.
    if (!m_ana.isVisible())
        m_ana.showMaximized();
}

void TfrmGirdiKutusu::btnVazgecClick()
{
    // Kapat ends the program; Gizle, set by YenidenGiris, only hides the box.
    if (m_kapanis == TKapanis::Kapat)
        ProgramiKapat();
    else
        hide();
}

void TfrmGirdiKutusu::ProgramiKapat()
{
    // Kapat is forced so that the close() below is accepted by closeEvent instead of being turned
    // into a hide.
    m_kapanis = TKapanis::Kapat;
    bitir();
    close();
}

void TfrmGirdiKutusu::bitir()
{
    // ProgramiKapat calls this and then close(), and closeEvent calls it again, so this flag
    // limits programSonu to a single emit.
    if (m_programBitti)
        return;
    m_programBitti = true;
    m_ana.setProgramBitiyor();
    emit programSonu();
}

void TfrmGirdiKutusu::closeEvent(QCloseEvent *event)
{
    // In Gizle mode, closing the window only hides it, until the program has ended.
    if (m_kapanis == TKapanis::Gizle && !m_programBitti) {
        event->ignore();
        hide();
        return;
    }
    event->accept();
    bitir();
}

void TfrmGirdiKutusu::YenidenGiris()
{
    show();
    m_panGirdiKutusu->show();
    m_panYetkiler->hide();
    // A re-login uses a smaller fixed size than the first login, centred on the primary screen,
    // with the panel at the window's corner.
    setFixedSize(305, 225);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    m_panGirdiKutusu->move(0, 0);
    m_kapanis = TKapanis::Gizle;
    // The name box starts with the current user's name, so switching users means overwriting it.
    m_edKulAdi->setText(m_ana.KullaniciAdi());
    m_edSifre->clear();
    m_edKulAdi->setFocus();
    raise();
    activateWindow();
}

// ---- user administration

void TfrmGirdiKutusu::KullaniciYonetimi()
{
    show();
    const QRect ana = m_ana.geometry();
    // Lifts the fixed size set by FormShow or YenidenGiris so that the window can take the size
    // below.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The size follows the main window with a floor. For example, a 1280x800 main window gives
    // 925x570 at its left+200, top+120, while an 800x600 one gives max(445, 560)=560 by max(370,
    // 380)=380.
    setGeometry(ana.left() + 200, ana.top() + 120, std::max(ana.width() - 355, 560),
                std::max(ana.height() - 230, 380));
    m_panGirdiKutusu->hide();
    m_panYetkiler->setGeometry(7, 5, width() - 14, height() - 10);
    m_panYetkiler->show();
    // Closing and reopening reloads the rows, so users changed since the last visit appear.
    m_tblKullanici->close();
    m_tblKullanici->open();
    m_edYetkiSifre->clear();
    // An empty table gives an empty permission string, so no item is checked.
    m_duzenlenenYetki = m_tblKullanici->isEmpty()
                            ? QString()
                            : m_tblKullanici->fieldByName(alan("YETKI")).asString();
    YetkiYerlestir();
    alanlariAc(false);
    raise();
    activateWindow();
}

void TfrmGirdiKutusu::YetkiYerlestir()
{
    QStringList captions;
    // The checklist items are the main window's menu command captions, in order.
    for (const QAction *action : m_ana.MenuKomutlari())
        captions << action->text();
    m_chkLst->setItems(captions);
    // Permissions are numbered from 1 while checklist indexes start at 0. For example, the third
    // command is permission k=3 and checklist item 2.
    for (int k = 1; k <= captions.size(); ++k)
        m_chkLst->setChecked(k - 1, YetkiVar(m_duzenlenenYetki, k));
}

QString TfrmGirdiKutusu::AtananYetkiler()
{
    // The ticked items are turned into the stored string, which is also kept as the permission
    // being edited.
    m_duzenlenenYetki = YetkiDizisi(m_chkLst->checkedList());
    return m_duzenlenenYetki;
}

void TfrmGirdiKutusu::alanlariAc(bool acik)
{
    m_edYetkiKulAdi->setEnabled(acik);
    m_edYetkiSifre->setEnabled(acik);
    m_chkLst->setEnabled(acik);
}

void TfrmGirdiKutusu::KullaniciDBGridCellClick()
{
    // Runs only while browsing, so a scroll during an insert or edit does not overwrite the ticks
    // being edited.
    if (m_tblKullanici->state() != DataSet::State::Browse)
        return;
    // While browsing, the checklist only shows the row's permissions and cannot be changed.
    m_chkLst->setEnabled(false);
    m_duzenlenenYetki = m_tblKullanici->fieldByName(alan("YETKI")).asString();
    YetkiYerlestir();
}

void TfrmGirdiKutusu::DBNavKullaniciClick(int button)
{
    // After Insert, the new row's key is refreshed with the value PKeySonNoyuGetir returns now.
    if (button == DBNavigator::Insert && m_tblKullanici->state() == DataSet::State::Insert)
        m_tblKullanici->fieldByName(alan("ISLEM_NO"))
            .setAsInteger(PKeySonNoyuGetir(m_ana.SqlTemp(), alan("YETKI"), alan("ISLEM_NO")));
    if (button == DBNavigator::Insert || button == DBNavigator::Edit) {
        // If Insert or Edit did not leave Browse, the editors stay disabled.
        const bool editing = m_tblKullanici->state() != DataSet::State::Browse;
        if (m_tblKullanici->state() == DataSet::State::Edit) {
            m_duzenlenenYetki = m_tblKullanici->fieldByName(alan("YETKI")).asString();
            YetkiYerlestir();
        }
        alanlariAc(editing);
        m_edYetkiSifre->clear();
        // For the administrator's row, the name and permissions are locked; only the password box
        // stays enabled.
        if (m_tblKullanici->fieldByName(alan("KUL_ADI")).asString() == YoneticiAdi()) {
            m_edYetkiKulAdi->setEnabled(false);
            m_chkLst->setEnabled(false);
        }
        // The button just pressed is disabled now: the row is typed into its first box.
        (m_edYetkiKulAdi->isEnabled() ? m_edYetkiKulAdi : m_edYetkiSifre)->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Any other button disables the editors and reloads the ticks from the current row, if there
    // is one.
    alanlariAc(false);
    if (m_tblKullanici->isActive() && !m_tblKullanici->isEmpty())
        m_duzenlenenYetki = m_tblKullanici->fieldByName(alan("YETKI")).asString();
    YetkiYerlestir();
    // If the pressed button is now disabled, as with Post or Cancel after leaving edit mode, focus
    // moves to the grid so it does not rest on a disabled widget.
    if (QWidget *basilan = m_nav->button(static_cast<DBNavigator::Button>(button)); basilan && !basilan->isEnabled())
        m_grid->setFocus(Qt::OtherFocusReason);
}

void TfrmGirdiKutusu::tblKullaniciBeforeInsert()
{
    // Moving to the last row raises afterScroll while still browsing. That reloads the ticks for
    // the last row, which the loop then clears, so the new row's stored permission string starts
    // empty.
    m_tblKullanici->last();
    for (int i = 0; i < m_chkLst->count(); ++i)
        m_chkLst->setChecked(i, false);
    AtananYetkiler();
}

void TfrmGirdiKutusu::tblKullaniciBeforePost()
{
    platform::db::Table &tbl = *m_tblKullanici;
    const bool yeni = tbl.state() == DataSet::State::Insert;
    const QString ad = tbl.fieldByName(alan("KUL_ADI")).asString().trimmed();
    // Each failed check shows its warning and aborts the save.
    const auto reddet = [this](const QString &text) {
        platform::ui::messageBox(text, QStringLiteral("Kullanıcı Yetkilendirme"),
                                 platform::ui::MbIconWarning, this);
        platform::db::abortOperation();
    };
    if (ad.isEmpty())
        reddet(QStringLiteral("Lütfen Dikkat! Kullanıcı Adı Boş Olamaz."));
    const int islemNo = tbl.fieldByName(alan("ISLEM_NO")).asInteger();
    // islemNo excludes the row itself, so resaving a user under its own name passes the check.
    if (KullaniciAdiBaskasinda(m_ana.QryDegisken(), ad, islemNo))
        reddet(QStringLiteral("Lütfen Dikkat! Bu Kullanıcı Adı Zaten Kullanılıyor."));
    const QString sifre = m_edYetkiSifre->text();
    // An empty password is accepted only when editing, and it keeps the stored hash.
    if (sifre.isEmpty() && yeni)
        reddet(QStringLiteral("Lütfen Dikkat! Yeni Kullanıcı İçin Şifre Giriniz."));

    // The trimmed name is written back, so names that differ only by surrounding spaces are saved
    // alike.
    tbl.fieldByName(alan("KUL_ADI")).setAsString(ad);
    // The administrator's row keeps its permissions: it is allowed everything anyway.
    if (ad != YoneticiAdi())
        tbl.fieldByName(alan("YETKI")).setAsString(AtananYetkiler());
    else if (yeni)
        tbl.fieldByName(alan("YETKI")).setAsString(TumYetkiler());
    // Only a typed password changes SIFRE, and it is stored as its SifreOzeti digest, not as the
    // text.
    if (!sifre.isEmpty())
        tbl.fieldByName(alan("SIFRE")).setAsString(SifreOzeti(sifre));
}

void TfrmGirdiKutusu::tblKullaniciBeforeDelete()
{
    // Deleting the administrator's row is always aborted.
    if (m_tblKullanici->fieldByName(alan("KUL_ADI")).asString() == YoneticiAdi())
        platform::db::abortOperation();
}

void TfrmGirdiKutusu::btnYetkiCikisClick()
{
    // The window hides only when platform::ui::mayLeaveEdit allows it.
    if (platform::ui::mayLeaveEdit(this))
        hide();
}
