#include "platform/sys/Process.h"

#include "platform/sys/Settings.h"

#include <QDeadlineTimer>
#include <QFile>

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The child is started with fork() and execvpe(): between the two it only moves its pipes,
// sets its umask and reports a failed exec, all async-signal-safe. (A spawn that shares the
// parent's memory until exec, as Qt's process class does, runs instrumented code of the
// parent in the child, which misleads the thread checker about the parent's locks.)

namespace platform::sys {

namespace {

// The bytes of a list of texts and the null-terminated pointer array execvpe wants.
struct CStrings
{
    explicit CStrings(const QStringList &texts)
    {
        for (const QString &text : texts)
            bytes.push_back(QFile::encodeName(text));
        for (const QByteArray &b : bytes)
            pointers.push_back(const_cast<char *>(b.constData()));
        pointers.push_back(nullptr);
    }
    std::vector<QByteArray> bytes;
    std::vector<char *> pointers;
};

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Reads what is there (at most until into holds limit bytes, when limit is given); false at
// the end of the stream.
bool drain(int fd, QByteArray &into, qsizetype limit = -1)
{
    char buffer[65536];
    while (limit < 0 || into.size() < limit) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
}

}  // namespace

ProcessResult runProcess(const QString &program, const QStringList &arguments, const ProcessOptions &options)
{
    // A child inherits no secret of the installation; it gets those it is handed.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &secret : secretVariables())
        env.remove(secret);
    for (const QString &key : options.environment.keys())
        env.insert(key, options.environment.value(key));
    const CStrings argv(QStringList{program} + arguments);
    const CStrings envp(env.toStringList());

    ProcessResult result;
    int out[2] = {-1, -1}, err[2] = {-1, -1}, status[2] = {-1, -1};
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0 || ::pipe2(status, O_CLOEXEC) != 0) {
        for (int *fd : {&out[0], &out[1], &err[0], &err[1], &status[0], &status[1]})
            closeFd(*fd);
        return result;
    }
    const bool privateFiles = options.privateFiles;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The program starts with no signal blocked or ignored by this process's threads.
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (devNull >= 0)
            ::dup2(devNull, STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        if (privateFiles)
            ::umask(077);
        ::execvpe(argv.pointers[0], argv.pointers.data(), envp.pointers.data());
        const int error = errno;
        (void)!::write(status[1], &error, sizeof error);
        ::_exit(127);
    }
    closeFd(out[1]);
    closeFd(err[1]);
    closeFd(status[1]);
    if (pid < 0) {
        for (int *fd : {&out[0], &err[0], &status[0]})
            closeFd(*fd);
        return result;
    }
    // The status pipe closes on a good exec and carries errno on a failed one.
    int execError = 0;
    ssize_t got;
    do
        got = ::read(status[0], &execError, sizeof execError);
    while (got < 0 && errno == EINTR);
    closeFd(status[0]);
    result.started = got == 0;

    ::fcntl(out[0], F_SETFL, O_NONBLOCK);
    ::fcntl(err[0], F_SETFL, O_NONBLOCK);
    const QDeadlineTimer deadline(options.timeoutMs);
    bool stopped = false;
    bool reaped = false;
    int wstatus = 0;
    while (!reaped) {
        if ((options.cancel && options.cancel->load()) || deadline.hasExpired()) {
            result.cancelled = options.cancel && options.cancel->load();
            stopped = true;
            ::kill(pid, SIGKILL);
            break;
        }
        pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
        const bool reading = out[0] >= 0 || err[0] >= 0;
        const qint64 left = deadline.remainingTime();   // -1: no time limit
        const int limit = reading ? 200 : 10;
        ::poll(fds, 2, (left < 0 || left > limit) ? limit : int(left));
        reaped = ::waitpid(pid, &wstatus, WNOHANG) == pid;
        // After the exit, what is still in the pipes is read once; a grandchild that keeps
        // them open is not waited for.
        if (out[0] >= 0 && options.standardOutput) {
            QByteArray chunk;
            const bool open = drain(out[0], chunk, 1 << 20);
            if (options.standardOutput->write(chunk) != chunk.size()) {
                result.outputError = options.standardOutput->errorString();
                stopped = true;
                ::kill(pid, SIGKILL);
                break;
            }
            if (!open)
                closeFd(out[0]);
        } else if (out[0] >= 0 && !drain(out[0], result.standardOutput)) {
            closeFd(out[0]);
        }
        if (err[0] >= 0 && !drain(err[0], result.standardError))
            closeFd(err[0]);
    }
    closeFd(out[0]);
    closeFd(err[0]);
    if (!reaped) {
        while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
        }
    }
    if (result.started && !stopped && WIFEXITED(wstatus)) {
        result.finished = true;
        result.exitCode = WEXITSTATUS(wstatus);
    } else if (result.started && !stopped && WIFSIGNALED(wstatus)) {
        result.signal = WTERMSIG(wstatus);
    }
    return result;
}

ProcessResult runProcess(const QString &program, const QStringList &arguments,
                         const QProcessEnvironment &environment, int timeoutMs)
{
    ProcessOptions options;
    options.environment = environment;
    options.timeoutMs = timeoutMs;
    return runProcess(program, arguments, options);
}

}  // namespace platform::sys
