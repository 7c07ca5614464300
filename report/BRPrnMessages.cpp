/*
 * Delivers report-run messages. Post appends to one process-wide queue from any thread and, for
 * the first message since the last delivery, queues a single call of BRDeliverPostedMessages on
 * the application's event loop. Send and Detach share each link's mutex, so a delivery and a
 * detach never overlap. Receivers keep weak references to their links so they can cut them on
 * destruction, and BRRunAside keeps the GUI thread's loop turning while work runs on another
 * thread.
 */
#include "report/BRPrnMessages.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <future>

namespace {

struct PostedMessage {
    std::shared_ptr<TBRMessageLink> link;
    TBRMessage message;
};

struct PostQueue {
    std::mutex mutex;
    std::deque<PostedMessage> messages;
    // True while a delivery call is queued, so a burst of posts wakes the loop only once.
    bool wakePending = false;
};

PostQueue &postQueue()
{
    static PostQueue queue;
    return queue;
}

} // namespace

void TBRMessageLink::Post(const std::shared_ptr<TBRMessageLink> &link, const TBRMessage &message)
{
    if (!link)
        return;
    PostQueue &queue = postQueue();
    bool wake = false;
    {
        std::lock_guard lock(queue.mutex);
        queue.messages.push_back({link, message});
        if (!queue.wakePending) {
            queue.wakePending = true;
            wake = true;
        }
    }
    if (wake) {
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, &BRDeliverPostedMessages, Qt::QueuedConnection);
    }
}

void TBRMessageLink::Send(const TBRMessage &message)
{
    std::lock_guard lock(m_mutex);
    // Holding the recursive mutex across the handler makes Detach on another thread wait for a
    // running delivery. The same thread can still send or detach from inside the handler.
    if (m_receiver)
        m_receiver->HandleBRMessage(message);
}

TBRMessageReceiver *TBRMessageLink::Receiver() const
{
    std::lock_guard lock(m_mutex);
    return m_receiver;
}

void TBRMessageLink::Detach()
{
    std::lock_guard lock(m_mutex);
    m_receiver = nullptr;
}

TBRMessageReceiver::~TBRMessageReceiver() { DetachMessages(); }

std::shared_ptr<TBRMessageLink> TBRMessageReceiver::NewMessageLink()
{
    auto link = std::make_shared<TBRMessageLink>(this);
    std::lock_guard lock(m_linksMutex);
    // Expired links are pruned here, so the list holds only links that some sender may still keep.
    std::erase_if(m_links, [](const auto &weak) { return weak.expired(); });
    m_links.push_back(link);
    return link;
}

void TBRMessageReceiver::DetachMessages()
{
    std::vector<std::weak_ptr<TBRMessageLink>> links;
    {
        std::lock_guard lock(m_linksMutex);
        // Links are detached outside the list mutex, because each Detach may wait for a running
        // delivery.
        links.swap(m_links);
    }
    for (const auto &weak : links) {
        if (auto link = weak.lock())
            link->Detach();
    }
}

void BRDeliverPostedMessages()
{
    PostQueue &queue = postQueue();
    std::deque<PostedMessage> batch;
    {
        std::lock_guard lock(queue.mutex);
        // Swapping the batch out lets handlers post new messages, which schedule a fresh wake
        // because wakePending is reset here.
        batch.swap(queue.messages);
        queue.wakePending = false;
    }
    for (const PostedMessage &posted : batch)
        posted.link->Send(posted.message);
}

bool BRIsGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void BRProcessMessages()
{
    if (QCoreApplication::instance() && BRIsGuiThread())
        QCoreApplication::processEvents();
}

void BRRunAside(const std::function<void()> &work)
{
    if (!QCoreApplication::instance() || !BRIsGuiThread()) {
        work();
        return;
    }
    std::future<void> done = std::async(std::launch::async, work);
    // Polls every 10 ms, handling non-input events between checks.
    while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    done.get();
}
