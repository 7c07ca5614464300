#include "report/BRStack.h"

#include <cstdint>
#include <exception>
#include <system_error>

namespace
{

// The running thread's stack: its lowest and highest address, read once per thread.
struct StackBounds {
    std::uintptr_t low = 0;
    std::uintptr_t high = 0;
};

StackBounds readBounds()
{
    StackBounds bounds;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return bounds;
    void *address = nullptr;
    std::size_t size = 0;
    if (pthread_attr_getstack(&attr, &address, &size) == 0) {
        bounds.low = reinterpret_cast<std::uintptr_t>(address);
        bounds.high = bounds.low + size;
    }
    pthread_attr_destroy(&attr);
    return bounds;
}

thread_local const StackBounds t_bounds = readBounds();
thread_local std::uintptr_t t_deepest = UINTPTR_MAX;

} // namespace

// Not inlined: the frame address read here is the one of the caller's callee, so it lies
// below every frame of the caller.
__attribute__((noinline)) bool BRStackHasRoom()
{
    // The frame address, not the address of a local: sanitizers may move locals off the stack.
    const auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    if (frame < t_deepest)
        t_deepest = frame;
    if (t_bounds.low == 0)
        return true; // bounds unknown: the depth bounds alone apply
    return frame > t_bounds.low && frame - t_bounds.low > kBRStackReserve;
}

std::size_t BRDeepestStackUse()
{
    if (t_bounds.high == 0 || t_deepest == UINTPTR_MAX)
        return 0;
    return t_bounds.high - t_deepest;
}

void BRResetStackDepth()
{
    t_deepest = UINTPTR_MAX;
}

BRReportThread::BRReportThread(std::function<void()> fn, std::size_t stackSize)
    : m_fn(std::move(fn))
{
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, stackSize);
    const auto run = [](void *self) -> void * {
        static_cast<BRReportThread *>(self)->m_fn();
        return nullptr;
    };
    m_joinable = true;
    const int error = pthread_create(&m_thread, &attr, run, this);
    pthread_attr_destroy(&attr);
    if (error != 0) {
        m_joinable = false;
        throw std::system_error(error, std::generic_category(), "pthread_create");
    }
}

BRReportThread::~BRReportThread()
{
    // A thread cannot wait for itself; destroying it from inside fn is a fault, as it is for
    // a joinable std::thread.
    if (isCurrent())
        std::terminate();
    join();
}

void BRReportThread::join()
{
    if (!m_joinable)
        return;
    pthread_join(m_thread, nullptr);
    m_joinable = false;
}

bool BRReportThread::isCurrent() const
{
    return m_joinable && pthread_equal(pthread_self(), m_thread);
}
