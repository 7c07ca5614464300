/*
 * Each ShellTest runs in a fresh private root. SetUp ensures the application exists, points
 * KORVADEN_HOME at a temporary directory, builds and opens the keyed database there, and seeds one
 * user. It then creates the main window and the login box and hands the box to the window.
 * TearDown undoes this in reverse order: box, window, connection, environment. The scripted dialog
 * service is installed by members, so it covers construction and teardown too.
 */
#pragma once
// A private program root with an embedded database built from db/sqlite.sql, the login box
// and the main window, and a scripted dialog service. Shared by the shell's tests.
#include "app/Sifre.h"
#include "app/unAnaForm.h"
#include "app/unGirdiKutusu.h"
#include "platform/db/Connection.h"
#include "platform/sys/Paths.h"
#include "platform/sys/Settings.h"
#include "platform/ui/ErrorBox.h"
#include "platform/ui/ScriptedDialogs.h"

#include <QApplication>
#include <QDir>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

inline QApplication &shellApp()
{
    // QApplication keeps references to argc and argv for its whole life, so they must be statics
    // rather than locals.
    static int argc = 1;
    static char name[] = "test_app";
    static char *argv[] = {name, nullptr};
    // Never destroyed: tearing Qt down during static destruction is not safe.
    static QApplication *application = new QApplication(argc, argv);
    return *application;
}

inline QString schemaScript(const QString &name)
{
    QFile file(QStringLiteral(KORVADEN_SOURCE_DIR "/db/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Creates an empty keyed database file at `path` with the program's tables.
inline void createDatabase(const QString &path, const QString &key)
{
    // The database file may sit in a directory of the fresh root that does not exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    platform::db::ConnectionParams params;
    params.provider = platform::db::Provider::SQLite;
    params.filePath = path;
    params.password = key;
    params.create = true;
    platform::db::Connection conn;
    conn.open(params);
    conn.executeScript(schemaScript(QStringLiteral("sqlite.sql")));
}

class ShellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shellApp();
        ASSERT_TRUE(m_home.isValid());
        // The variable is changed before the database file and password are asked for, so they are
        // looked up with the private root in place.
        m_oldHome = qgetenv("KORVADEN_HOME");
        qputenv("KORVADEN_HOME", QFile::encodeName(m_home.path()));
        createDatabase(platform::sys::databaseFile(), platform::sys::databasePassword());
        m_db.open(dbParams());
        // The stored password is the SifreOzeti digest of the default, as the login box expects to
        // compare it.
        addUser(1, QStringLiteral("yonetici"), SifreOzeti(platform::sys::defaultAdminPassword()),
                QString(50, u'1'));
        m_ana = std::make_unique<TfrmAnaForm>();
        m_kutu = std::make_unique<TfrmGirdiKutusu>(*m_ana);
        m_ana->setGirdiKutusu(m_kutu.get());
    }

    void TearDown() override
    {
        // The box was built with a reference to the window, so it must go first.
        m_kutu.reset();
        m_ana.reset();
        m_db.close();
        // A null saved value is taken to mean the variable was absent before the test.
        if (m_oldHome.isNull())
            qunsetenv("KORVADEN_HOME");
        else
            qputenv("KORVADEN_HOME", m_oldHome);
    }

    static platform::db::ConnectionParams dbParams()
    {
        platform::db::ConnectionParams params;
        params.provider = platform::db::Provider::SQLite;
        params.filePath = platform::sys::databaseFile();
        params.password = platform::sys::databasePassword();
        return params;
    }

    void addUser(int no, const QString &name, const QString &stored, const QString &rights)
    {
        m_db.execute(QStringLiteral("INSERT INTO YETKI (ISLEM_NO, KUL_ADI, SIFRE, YETKI) "
                                    "VALUES (:NO, :AD, :SIFRE, :YETKI)"),
                     {no, name, stored, rights});
    }

    QString storedPassword(const QString &name)
    {
        return m_db.scalar(QStringLiteral("SELECT SIFRE FROM YETKI WHERE KUL_ADI = :AD"), {name}).toString();
    }

    // Shows the login box and logs in with the given name and password.
    void login(const QString &name, const QString &password)
    {
        if (!m_kutu->isVisible())
            m_kutu->show();
        m_kutu->edKul_Adi()->setText(name);
        m_kutu->edSifre()->setText(password);
        platform::ui::guarded([&] { m_kutu->btnTamamClick(); });
    }

    QString currentYear() const { return QString::number(QDate::currentDate().year()); }

    // Declared first so it is destroyed last, after everything that uses files under it.
    QTemporaryDir m_home;
    QByteArray m_oldHome;
    platform::db::Connection m_db;
    platform::ui::ScriptedDialogs m_dialogs;
    // Built after m_dialogs and destroyed before it, by declaration order, so the service never
    // outlives the object it points to.
    platform::ui::ScopedDialogService m_scope{m_dialogs};
    std::unique_ptr<TfrmAnaForm> m_ana;
    std::unique_ptr<TfrmGirdiKutusu> m_kutu;
};
