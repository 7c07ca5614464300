#pragma once
// The stack of the running thread, for the recursive parts of the engine (the expression
// compiler and evaluator): a report runs on a thread with a known stack size, and every
// recursion level asks whether the thread still has room before it goes deeper.
#include <QtGlobal>

#include <pthread.h>

#include <cstddef>
#include <functional>

// Stack of the report-building thread. The expression depth bounds need less than half of
// it in every build (measured per level by the tests); sanitizer builds have larger frames.
// GCC names its sanitizers by macros, Clang answers __has_feature.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KORVADEN_SANITIZED_STACK 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(KORVADEN_SANITIZED_STACK)
inline constexpr std::size_t kBRReportStackSize = 64u << 20;
#else
inline constexpr std::size_t kBRReportStackSize = 16u << 20;
#endif

// Stack kept free below the deepest recursion level for the calls it makes.
inline constexpr std::size_t kBRStackReserve = 256u << 10;

// Whether the running thread has more than kBRStackReserve bytes of stack left below the
// caller's frame.
bool BRStackHasRoom();

// The deepest point the running thread's stack reached at a BRStackHasRoom call since the
// last BRResetStackDepth, in bytes from the top of the stack (for measurements).
std::size_t BRDeepestStackUse();
void BRResetStackDepth();

// A thread with a stack of the given size (the report thread's by default), running fn.
// Destroying it waits for fn to end.
class BRReportThread
{
public:
    explicit BRReportThread(std::function<void()> fn, std::size_t stackSize = kBRReportStackSize);
    ~BRReportThread();
    Q_DISABLE_COPY_MOVE(BRReportThread)

    // Waits for fn to end (once; later calls return at once).
    void join();
    // Whether the caller runs on this thread.
    bool isCurrent() const;

private:
    std::function<void()> m_fn;
    pthread_t m_thread {};
    bool m_joinable = false;
};
