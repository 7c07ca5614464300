// Peak memory of compiling long expressions, each size in a process of its own (forked), so
// that nothing else shares the peak:
//   build/bench/bench_expr_memory [largest size in KB, default 3200]
// Prints, per shape and size, the growth of the peak resident memory over the peak before the
// compilation and that growth per character of the text. Target: linear in the text, the
// same bytes per character (under a hundred) at every size; a compiler that copies the rest
// of the text at every level takes gigabytes at 800 KB.
#include "report/BRExpr.h"

#include <QString>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

double peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss); // kilobytes on Linux
}

struct Shape {
    const char *name;
    std::function<QString(qsizetype)> text; // an expression of about that many characters
};

QString repeatTo(const QString &piece, qsizetype size, const QString &head = QString(), const QString &tail = QString())
{
    QString s = head;
    s.reserve(size + tail.size() + piece.size());
    while (s.size() + tail.size() < size)
        s += piece;
    return s + tail;
}

const Shape kShapes[] = {
    // A long sum: far deeper than the bounds, answered "too complex".
    {"sum chain", [](qsizetype n) { return repeatTo(u"+1"_qs, n, u"1"_qs); }},
    // A difference chain: every right side has its signs exchanged.
    {"difference chain", [](qsizetype n) { return repeatTo(u"-1"_qs, n, u"1"_qs); }},
    // Parentheses to the nesting bound around a long sum.
    {"nested sum", [](qsizetype n) { return repeatTo(u"+1"_qs, n, QString(250, u'(') + u"1"_qs, QString(250, u')')); }},
    // A call with very many arguments: a flat expression that compiles whole (one element
    // per argument).
    {"many arguments", [](qsizetype n) { return repeatTo(u",(2*3)"_qs, n, u"MAX(1"_qs, u")"_qs); }},
    // One long string literal.
    {"long string", [](qsizetype n) { return repeatTo(u"x"_qs, n - 1, u"'"_qs, u"'"_qs); }},
};

} // namespace

int main(int argc, char **argv)
{
    const qsizetype largestKb = argc > 1 ? std::atoll(argv[1]) : 3200;
    std::printf("%-18s %10s %14s %16s\n", "shape", "text_KB", "peak_growth_MB", "bytes_per_char");
    for (const Shape &shape : kShapes) {
        for (qsizetype kb = 200; kb <= largestKb; kb *= 2) {
            std::fflush(stdout);
            const pid_t child = fork();
            if (child == 0) {
                const QString text = shape.text(kb * 1024);
                const double before = peakKilobytes();
                TBREvaluator evaluator;
                evaluator.SetCountsGlobal(false);
                evaluator.Prepare(text);
                const TBREvResult result = evaluator.Value();
                const double growth = peakKilobytes() - before;
                std::printf("%-18s %10lld %14.1f %16.1f  %s\n", shape.name, static_cast<long long>(kb), growth / 1024.0,
                            growth * 1024.0 / double(text.size()),
                            result.isError() ? qPrintable(result.stringValue.left(40)) : "compiled");
                std::fflush(stdout);
                _exit(0);
            }
            int status = 0;
            waitpid(child, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                std::printf("%-18s %10lld  the compilation failed (status %d)\n", shape.name, static_cast<long long>(kb),
                            status);
        }
    }
    return 0;
}
