#include "platform/sys/OutputFiles.h"
#include "platform/sys/Paths.h"
#include "platform/sys/Process.h"
#include "platform/sys/Settings.h"
#include "platform/sys/SystemNames.h"
#include "platform/sys/TempFile.h"
#include "tests/ScopedEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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

// A scratch file shows no name in the temporary folder at any time, so that a crash cannot
// leave it there; the process alone reaches it again through its path.
TEST(TempFile, IsPrivateAndHasNoNameInTheTemporaryFolder)
{
    QTemporaryDir temp;
    const ScopedEnv tmpdir("TMPDIR", QFile::encodeName(temp.path()));
    const QString folder = QDir::tempPath();
    {
        auto file = TempFile::create(QStringLiteral("korv"));
        ASSERT_TRUE(file);
        EXPECT_TRUE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                        .isEmpty());
        struct stat st {}, dir {};
        ASSERT_EQ(stat(QFile::encodeName(file->path()).constData(), &st), 0);
        ASSERT_EQ(stat(QFile::encodeName(folder).constData(), &dir), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(st.st_nlink, 0u);
        EXPECT_EQ(st.st_dev, dir.st_dev); // made in the temporary folder
        EXPECT_EQ(file->file().write("abc"), 3);
        ASSERT_TRUE(file->file().flush());
        file->file().seek(0);
        EXPECT_EQ(file->file().readAll(), QByteArray("abc"));
        QFile again(file->path());
        ASSERT_TRUE(again.open(QIODevice::ReadOnly));
        EXPECT_EQ(again.readAll(), QByteArray("abc"));
    }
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
            QIODevice *file = files.open(page, &error);
            ASSERT_NE(file, nullptr) << error.toStdString();
            file->write("yeni sayfa");
            ASSERT_TRUE(files.add(picture, "resim", &error)) << error.toStdString();
            file->write(" sonu");
            // Until the commit the targets are as they were; the new bytes lie beside them in
            // files without a name, which a crash could not leave behind.
            EXPECT_EQ(contentOf(page), "eski");
            EXPECT_FALSE(QFile::exists(picture));
            EXPECT_EQ(filesIn(dir), QStringList{QStringLiteral("rapor.htm")});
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

// A new file takes 0666 less the umask, as any program's; a replaced file keeps its mode.
TEST(OutputFiles, NewFilesTakeTheUmask)
{
    struct Case {
        mode_t umask;
        mode_t expected;
    } const cases[] = {{022, 0644}, {027, 0640}, {077, 0600}, {002, 0664}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.umask);
        QTemporaryDir dir;
        const mode_t kept = ::umask(c.umask);
        OutputFiles files;
        QString error;
        ASSERT_NE(files.open(dir.filePath(QStringLiteral("yeni.pdf")), &error), nullptr);
        ASSERT_TRUE(files.add(dir.filePath(QStringLiteral("resim.jpg")), "x", &error));
        EXPECT_TRUE(files.commit(&error)) << error.toStdString();
        ::umask(kept);
        for (const char *name : {"yeni.pdf", "resim.jpg"}) {
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(dir.filePath(QString::fromLatin1(name))).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, c.expected) << name;
        }
    }
}

// A file nobody may write, or one in a folder the user may not write, is refused with the
// reason and kept as it was.
TEST(OutputFiles, ReadOnlyTargetIsRefusedAndKept)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("korunan.pdf"));
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("korunan");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0444), 0);
    OutputFiles files;
    QString error;
    EXPECT_EQ(files.open(target, &error), nullptr);
    EXPECT_EQ(error, QStringLiteral("Dosya salt okunur"));
    error.clear();
    EXPECT_FALSE(files.add(target, "yeni", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(files.commit(&error));
    EXPECT_EQ(contentOf(target), "korunan");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    EXPECT_EQ(filesIn(dir), QStringList{QStringLiteral("korunan.pdf")});
}

// Hidden files of this computer's writers that no longer run go at the next write into
// their folder; those of a writer that still runs stay, and so do another computer's (a
// shared folder), whose process ids mean nothing here.
TEST(OutputFiles, StaleFilesOfEndedWritersOfThisComputerAreRemoved)
{
    QTemporaryDir dir;
    // A process id that no process has: a child that has ended and been waited for.
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);
    const QString host = OutputFiles::hostTag(QSysInfo::machineHostName());
    const QString other = host == QStringLiteral("kasa2") ? QStringLiteral("kasa3") : QStringLiteral("kasa2");
    const QStringList stale {QStringLiteral(".rapor.htm.yazim-%1-%2-0badf00d").arg(host).arg(ended),
                             QStringLiteral(".rapor2.htm.yazim-%1-%2-12345678").arg(host).arg(ended),
                             // left by earlier versions, without the computer's name
                             QStringLiteral(".rapor.htm.yazim-%1-0badf00d").arg(ended),
                             QStringLiteral(".rapor.htm.yazim-Ab12Cd")};
    const QStringList kept {QStringLiteral(".rapor.htm.yazim-%1-%2-00000001").arg(host).arg(::getpid()),
                            QStringLiteral(".rapor.htm.yazim-%1-00000002").arg(::getpid()),
                            QStringLiteral(".rapor.htm.yazim-%1-%2-00000003").arg(other).arg(ended),
                            QStringLiteral(".rapor.htm.yazim-%1-%2-00000004").arg(other).arg(::getpid()),
                            QStringLiteral("rapor.htm")};
    for (const QString &name : stale + kept) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    OutputFiles files;
    QString error;
    ASSERT_NE(files.open(dir.filePath(QStringLiteral("rapor.htm")), &error), nullptr);
    QStringList expected = kept;
    expected.sort();
    EXPECT_EQ(filesIn(dir), expected);
    files.discard();
}

// The computer's name in a hidden name: short, and only characters that every file system
// takes and that cannot be mistaken for the separators around it.
TEST(OutputFiles, HostTagIsShortAndSafeInAFileName)
{
    const struct {
        const char *host;
        const char *tag;
    } cases[] = {
        {"kasa", "kasa"},
        {"Kasa-PC2", "Kasa_PC2"},
        {"firin.sube.local", "firin_sube_local"},
        {"fırın/../şube", "f_r_n_____ube"},
        {"", "adsiz"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OutputFiles::hostTag(QString::fromUtf8(c.host)), QString::fromLatin1(c.tag)) << c.host;
    // Long names alike keep apart.
    const QString a = OutputFiles::hostTag(QStringLiteral("muhasebe-bilgisayari-ust-kat-1"));
    const QString b = OutputFiles::hostTag(QStringLiteral("muhasebe-bilgisayari-ust-kat-2"));
    EXPECT_LE(a.size(), 24);
    EXPECT_TRUE(a.startsWith(QStringLiteral("muhasebe_bilgi"))) << a.toStdString();
    EXPECT_NE(a, b);
    EXPECT_EQ(a, OutputFiles::hostTag(QStringLiteral("muhasebe-bilgisayari-ust-kat-1")));
}

// Every error number is given in Turkish: those the table knows in its words, any other
// with its number.
TEST(OutputFiles, ReasonsAreInTurkish)
{
    EXPECT_EQ(OutputFiles::reason(ENOSPC), QStringLiteral("Diskte yer kalmadı"));
    EXPECT_EQ(OutputFiles::reason(ESTALE), QStringLiteral("Ağ üzerindeki dosyaya artık ulaşılamıyor"));
    EXPECT_EQ(OutputFiles::reason(EDOM), QStringLiteral("Sistem hatası (kod %1)").arg(EDOM));
}

TEST(OutputFiles, ScratchFileIsPrivateNamelessAndBesideItsTarget)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("rapor.pdf"));
    QString error;
    std::unique_ptr<QIODevice> scratch = OutputFiles::scratch(target, &error);
    ASSERT_NE(scratch, nullptr) << error.toStdString();
    // Its descriptor: the one open file in the folder.
    int fd = -1;
    for (const QString &entry : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char link[4096] = {};
        const QByteArray path = "/proc/self/fd/" + entry.toLatin1();
        if (::readlink(path.constData(), link, sizeof link - 1) > 0
            && QFile::decodeName(link).startsWith(dir.path() + u'/'))
            fd = entry.toInt();
    }
    ASSERT_GE(fd, 0);
    struct stat file {}, folder {};
    ASSERT_EQ(fstat(fd, &file), 0);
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

namespace {

// Takes a given number of bytes, then fails as a full disk does.
class SmallDevice : public QIODevice
{
public:
    explicit SmallDevice(qint64 room)
        : m_room(room)
    {
        open(QIODevice::WriteOnly);
    }
    qint64 taken = 0;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 size) override
    {
        if (taken + size > m_room) {
            setErrorString(OutputFiles::reason(ENOSPC));
            return -1;
        }
        taken += size;
        return size;
    }

private:
    qint64 m_room;
};

} // namespace

// A child's output can go straight into a file as it comes; a file that takes no more stops
// the child with the reason, however much it would still write.
TEST(Process, OutputGoesIntoAFileAsItComes)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("yedek.BAK"));
    OutputFiles files;
    QString error;
    ProcessOptions options;
    options.standardOutput = files.open(target, &error, OutputFiles::Access::OwnerOnly);
    ASSERT_NE(options.standardOutput, nullptr) << error.toStdString();
    const ProcessResult r = runProcess(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("head -c 3000000 /dev/zero")}, options);
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.standardOutput.isEmpty());
    ASSERT_TRUE(files.commit(&error)) << error.toStdString();
    EXPECT_EQ(QFileInfo(target).size(), 3000000);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    SmallDevice full(200000);
    options.standardOutput = &full;
    const ProcessResult endless = runProcess(QStringLiteral("/bin/cat"), {QStringLiteral("/dev/zero")}, options);
    EXPECT_FALSE(endless.ok());
    EXPECT_EQ(endless.outputError, QStringLiteral("Diskte yer kalmadı"));
    EXPECT_LE(full.taken, 200000);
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
