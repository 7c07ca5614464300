#include "platform/sys/Paths.h"
#include "platform/sys/Process.h"
#include "platform/sys/Settings.h"
#include "platform/sys/SystemNames.h"
#include "platform/sys/TempFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace platform::sys;

TEST(Paths, FollowTheRootFolderSetting)
{
    qputenv("KORVADEN_HOME", "/srv/firin/");
    EXPECT_EQ(rootFolder(), QStringLiteral("/srv/firin"));
    EXPECT_EQ(databaseFile(), QStringLiteral("/srv/firin/DATA/KORVADEN.MDB"));
    EXPECT_EQ(serverNameFile(), QStringLiteral("/srv/firin/DATA/SERVER.TXT"));
    EXPECT_EQ(backupFolder(), QStringLiteral("/srv/firin/YEDEK"));
    qunsetenv("KORVADEN_HOME");
    EXPECT_EQ(rootFolder(), QDir::homePath() + QStringLiteral("/KORVADEN"));
}

TEST(Settings, DefaultsAndOverrides)
{
    qunsetenv("KORVADEN_DB_PASSWORD");
    EXPECT_EQ(databasePassword().size(), 20);
    EXPECT_EQ(databasePassword().at(0), QChar(0x00DE));
    qputenv("KORVADEN_ADMIN_PASSWORD", "gizli");
    EXPECT_EQ(defaultAdminPassword(), QStringLiteral("gizli"));
    qunsetenv("KORVADEN_ADMIN_PASSWORD");
    EXPECT_EQ(defaultAdminPassword(), QStringLiteral("735029"));
}

TEST(SystemNames, AreCutToTheirLengths)
{
    EXPECT_LE(computerName().size(), 15);
    qputenv("USER", "abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(userName(), QStringLiteral("abcdefghijklmnopqrst"));
}

TEST(TempFile, IsPrivateAndGoneAfterwards)
{
    QString path;
    {
        auto temp = TempFile::create(QStringLiteral("korv"));
        ASSERT_TRUE(temp);
        path = temp->path();
        struct stat st {};
        ASSERT_EQ(stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(temp->file().write("abc"), 3);
        temp->file().seek(0);
        EXPECT_EQ(temp->file().readAll(), QByteArray("abc"));
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(Process, ArgumentsAreNotInterpretedByAShell)
{
    ProcessResult r = runProcess(QStringLiteral("/bin/echo"), {QStringLiteral("a;b $HOME")});
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.standardOutput, QByteArray("a;b $HOME\n"));

    QProcessEnvironment env;
    env.insert(QStringLiteral("KORV_SECRET"), QStringLiteral("s3"));
    r = runProcess(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf %s \"$KORV_SECRET\"; exit 3")}, env);
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.standardOutput, QByteArray("s3"));

    EXPECT_FALSE(runProcess(QStringLiteral("/no/such/program"), {}).started);
}

TEST(Process, PrivateFilesAreCreatedForTheOwnerOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const mode_t old = ::umask(022);   // a usual umask: without the option the file is 0644
    struct Case
    {
        const char *name;
        bool privateFiles;
        mode_t expected;
    };
    for (const Case &c : {Case{"private", true, 0600}, Case{"inherited umask", false, 0644}}) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QString::fromLatin1(c.name));
        ProcessOptions options;
        options.privateFiles = c.privateFiles;
        ASSERT_TRUE(runProcess(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo x > \"$0\""), file},
                               options)
                        .ok());
        struct stat st {};
        ASSERT_EQ(stat(QFile::encodeName(file).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.expected);
    }
    ::umask(old);
}

TEST(Process, CancelStopsAStalledChild)
{
    std::atomic<bool> cancel {false};
    ProcessOptions options;
    options.cancel = &cancel;
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancel = true;
    });
    const ProcessResult r = runProcess(QStringLiteral("/bin/sleep"), {QStringLiteral("60")}, options);
    canceller.join();
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(r.ok());
}
