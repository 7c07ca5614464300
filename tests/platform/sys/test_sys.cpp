#include "platform/sys/OutputFiles.h"
#include "platform/sys/Paths.h"
#include "platform/sys/Process.h"
#include "platform/sys/Settings.h"
#include "platform/sys/SystemNames.h"
#include "platform/sys/TempFile.h"

#include <QDir>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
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

namespace {

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(yok)");
}

QStringList filesIn(const QTemporaryDir &dir)
{
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

TEST(OutputFiles, TargetsChangeOnlyWhenCommitted)
{
    struct Case {
        const char *name;
        bool commit;
    } const cases[] = {{"committed", true}, {"discarded", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString page = dir.filePath(QStringLiteral("rapor.htm"));
        const QString picture = dir.filePath(QStringLiteral("rapor_Logo.jpg"));
        {
            QFile old(page);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("eski");
        }
        QFile::setPermissions(page, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        {
            OutputFiles files;
            QString error;
            QFile *file = files.open(page, &error);
            ASSERT_NE(file, nullptr) << error.toStdString();
            file->write("yeni sayfa");
            ASSERT_TRUE(files.add(picture, "resim", &error)) << error.toStdString();
            file->write(" sonu");
            // Until the commit the targets are as they were; the new bytes lie beside them.
            EXPECT_EQ(contentOf(page), "eski");
            EXPECT_FALSE(QFile::exists(picture));
            EXPECT_EQ(filesIn(dir).size(), 3);
            if (c.commit) {
                EXPECT_TRUE(files.commit(&error)) << error.toStdString();
            }
        }
        if (c.commit) {
            EXPECT_EQ(contentOf(page), "yeni sayfa sonu");
            EXPECT_EQ(contentOf(picture), "resim");
            EXPECT_EQ(QFile::permissions(page) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                      QFileDevice::Permissions()); // kept from the replaced file
            EXPECT_TRUE(QFile::permissions(picture) & QFileDevice::ReadOther); // a new file
            EXPECT_EQ(filesIn(dir), (QStringList{QStringLiteral("rapor.htm"), QStringLiteral("rapor_Logo.jpg")}));
        } else {
            EXPECT_EQ(contentOf(page), "eski");
            EXPECT_EQ(filesIn(dir), QStringList{QStringLiteral("rapor.htm")});
        }
    }
}

TEST(OutputFiles, MissingFolderIsAClearError)
{
    OutputFiles files;
    QString error;
    EXPECT_EQ(files.open(QStringLiteral("/nonexistent-folder/rapor.pdf"), &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(files.add(QStringLiteral("/nonexistent-folder/a.jpg"), "x", &error));
    EXPECT_EQ(files.open(QString(), &error), nullptr);
    EXPECT_TRUE(files.commit(&error)); // nothing to rename
}

TEST(OutputFiles, ScratchFileIsPrivateNamelessAndBesideItsTarget)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("rapor.pdf"));
    QString error;
    std::unique_ptr<QFile> scratch = OutputFiles::scratch(target, &error);
    ASSERT_NE(scratch, nullptr) << error.toStdString();
    struct stat file {}, folder {};
    ASSERT_EQ(fstat(scratch->handle(), &file), 0);
    ASSERT_EQ(stat(QFile::encodeName(dir.path()).constData(), &folder), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(file.st_nlink, 0u);          // no name: it goes with its descriptor
    EXPECT_EQ(file.st_dev, folder.st_dev); // on the target's file system, not in /tmp
    EXPECT_TRUE(filesIn(dir).isEmpty());
    EXPECT_EQ(scratch->write("sayfa 1; sayfa 2"), 16);
    ASSERT_TRUE(scratch->seek(6));
    EXPECT_EQ(scratch->read(4), QByteArray("1; s"));

    EXPECT_EQ(OutputFiles::scratch(QStringLiteral("/nonexistent-folder/rapor.pdf"), &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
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

// Children get only the secrets they are handed, whether the program has already taken the
// secrets out of its environment or not.
TEST(Process, ChildrenInheritNoSecretOnlyWhatTheyAreHanded)
{
    struct Secrets
    {
        QStringList names = platform::sys::secretVariables();
        QList<QByteArray> old;
        Secrets()
        {
            for (const QString &n : names) {
                old.append(qgetenv(n.toLatin1().constData()));
                qputenv(n.toLatin1().constData(), "gizli-" + n.toLatin1());
            }
        }
        ~Secrets()
        {
            for (qsizetype i = 0; i < names.size(); ++i) {
                if (old[i].isNull())
                    qunsetenv(names[i].toLatin1().constData());
                else
                    qputenv(names[i].toLatin1().constData(), old[i]);
            }
        }
    } secrets;
    ASSERT_EQ(secrets.names.size(), 3);
    QProcessEnvironment handed;
    handed.insert(QStringLiteral("PGPASSWORD"), QStringLiteral("verilen"));
    const platform::sys::ProcessResult run = platform::sys::runProcess(QStringLiteral("env"), {}, handed);
    ASSERT_TRUE(run.ok());
    EXPECT_TRUE(run.standardOutput.contains("PGPASSWORD=verilen\n"));
    EXPECT_FALSE(run.standardOutput.contains("gizli-")) << run.standardOutput.constData();
    EXPECT_TRUE(run.standardOutput.contains("PATH="));   // the rest of the environment stays
}

// At start the program takes the secrets out of its environment (a browser or any other
// child it starts through the system inherits none) and keeps reading them from memory; a
// crash leaves no core file. Checked in a child process, since both change the process.
TEST(Settings, SecretsLeaveTheEnvironmentAndCoreDumpsAreOff)
{
    EXPECT_EXIT(
        {
            qputenv("KORVADEN_DB_PASSWORD", "dosya-anahtari");
            qunsetenv("KORVADEN_SERVER_PASSWORD");
            platform::sys::disableCoreDumps();
            platform::sys::takeSecretsFromEnvironment();
            rlimit core{};
            ::getrlimit(RLIMIT_CORE, &core);
            const bool ok = !qEnvironmentVariableIsSet("KORVADEN_DB_PASSWORD") && ::getenv("KORVADEN_DB_PASSWORD") == nullptr
                            && platform::sys::databasePassword() == u"dosya-anahtari"
                            && platform::sys::serverPassword() == u"Lomav3851Tek"   // the default
                            && core.rlim_cur == 0 && core.rlim_max == 0 && ::prctl(PR_GET_DUMPABLE) == 0;
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
