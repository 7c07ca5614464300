#pragma once
// The frame shared by the four master-data screens: one table of the main window's
// connection, a grid of its rows, data-bound boxes laid out in two columns, a navigator and
// the read-only editing discipline (read-only on showing and after every navigator action
// but insert and edit; a new row takes the next key). Each screen adds its boxes and its
// own rules. Shown modally and destroyed by the menu command that made it; the main window
// outlives it.
#include "app/Tanitim.h"
#include "platform/ui/DBNavigator.h"

#include "platform/ui/EnterAsTab.h"

#include <QDialog>
#include <QList>

#include <memory>

class QFormLayout;
class QHBoxLayout;
class QPushButton;
class TDegerKutusu;
class TfrmAnaForm;

namespace platform::db
{
class Table;
}
namespace platform::ui
{
class DBComboBox;
class DBEdit;
class DBGrid;
class DBMemo;
class DBRadioGroup;
} // namespace platform::ui

class TTanitimEkrani : public platform::ui::GuardedDialog
{
    Q_OBJECT
public:
    ~TTanitimEkrani() override;

    platform::db::Table &Tablo() const { return *m_tbl; }
    platform::ui::DBNavigator *Navigator() const { return m_nav; }
    platform::ui::DBGrid *Grid() const { return m_grid; }
    // A control of the screen by its object name ("DBEdADI", "btnCikis", ...).
    QWidget *Kontrol(const QString &name) const;

protected:
    // `tablo` and `anahtar` are the table and its key column (a key source of the schema).
    TTanitimEkrani(TfrmAnaForm &anaForm, const QString &tablo, const QString &anahtar, QWidget *parent);

    // Builds the grid (columns: field, title), the two box columns and the navigator.
    void ekraniKur(const QList<std::pair<QString, QString>> &gridKolonlari,
        const QList<platform::ui::DBNavigator::Button> &dugmeler);
    // Boxes bound to `alan`, added to box column `sutun` (0 or 1) with `baslik`.
    platform::ui::DBEdit *metinKutusu(int sutun, const QString &alan, const QString &baslik);
    TDegerKutusu *degerKutusu(int sutun, const QString &alan, const QString &baslik);
    platform::ui::DBComboBox *listeKutusu(
        int sutun, const QString &alan, const QString &baslik, const QStringList &liste);
    platform::ui::DBMemo *notKutusu(int sutun, const QString &alan, const QString &baslik);
    void satirEkle(int sutun, QWidget *widget);
    // The first data box added is the one a new or edited row is typed into.
    void ilkKutuOlabilir(QWidget *kutu);
    // The row of buttons beside the navigator; "Çıkış" closes the screen.
    QPushButton *dugme(const QString &name, const QString &caption);
    void cikisDugmesi();

    // Opens the table and makes every field read-only.
    void tabloyuAc();
    // The editing discipline after a navigator button acted.
    void navigatorSonrasi(platform::ui::DBNavigator::Button button);

    // Runs on every (non-spontaneous) showing.
    virtual void FormShow() = 0;
    void showEvent(QShowEvent *event) override;

    TfrmAnaForm &m_ana;
    QString m_tabloAdi;
    QString m_anahtar;
    std::unique_ptr<platform::db::Table> m_tbl;
    platform::ui::DBGrid *m_grid = nullptr;
    platform::ui::DBNavigator *m_nav = nullptr;
    QFormLayout *m_sutunlar[2] = { nullptr, nullptr };
    // Field and caption of every box, for the fields' display labels.
    QList<std::pair<QString, QString>> m_etiketler;
    QHBoxLayout *m_dugmeler = nullptr;
    QWidget *m_panel = nullptr;  // the whole client area
    QWidget *m_ilkKutu = nullptr;  // the first data box
};
