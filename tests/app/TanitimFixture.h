#pragma once
// The main window on a fresh database of each kind (SQLite file, PostgreSQL database) with a
// scripted dialog service, for the master-data screens and the search picker.
#include "app/unAnaForm.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/ui/ScriptedDialogs.h"
#include "tests/app/ShellFixture.h"
#include "tests/platform/db/TestDatabase.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVariant>

#include <memory>

// Types `text` into `widget` key by key, as the keyboard would (Turkish letters included).
inline void typeInto(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

class TanitimTest : public testdb::BothDatabases
{
protected:
    void SetUp() override
    {
        shellApp();
        testdb::BothDatabases::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_ana = std::make_unique<TfrmAnaForm>(QStringLiteral("VARSAYILAN"));
        m_ana->ConnKorvadenMdb().open(m_db->params());
    }

    void TearDown() override
    {
        m_ana.reset();
        testdb::BothDatabases::TearDown();
    }

    QString firma() const { return m_ana->Profil().FirmaAdi; }

    int count(const QString &table)
    {
        return conn().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
    }

    void addAccount(int no, const QVariant &adi, const QVariant &soyadi, const QVariant &tipi = {},
        const QVariant &unvani = QStringLiteral("Ünvan"))
    {
        conn().execute(QStringLiteral("INSERT INTO KISI (KISI_NO, ADI, SOYADI, TIPI, UNVANI) "
                                      "VALUES (:NO, :ADI, :SOYADI, :TIPI, :UNVANI)"),
            { no, adi, soyadi, tipi, unvani });
    }

    static QString text(const char16_t *s) { return QString::fromUtf16(s); }

    platform::ui::ScriptedDialogs m_dialogs;
    platform::ui::ScopedDialogService m_scope { m_dialogs };
    std::unique_ptr<TfrmAnaForm> m_ana;
};
