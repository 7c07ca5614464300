#pragma once
// Messages of a report run (1024 progress, 1025 pages available, 1026 print, 1028 preview
// closed) and their safe delivery. A sender attaches a receiver through a TBRMessageLink;
// a posted message is queued from any thread and delivered later on the GUI thread, a sent
// one at once on the caller's thread. Delivery happens only while the link is attached: a
// link is cut when its sender lets go of the receiver or when the receiver is destroyed
// (waiting for a delivery that is running on another thread), so a message never reaches a
// receiver that detached or died.
#include <QtGlobal>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TBRPrinter;

constexpr int BR_PROGRESS = 1024;      // WParam: percent done
constexpr int BR_PAGEAVAILABLE = 1025; // WParam: pages available
constexpr int BR_PRINT = 1026;         // print the report again, straight to the printer
constexpr int BR_CLOSEPREVIEW = 1028;  // LParam: the printer object whose preview closed

struct TBRMessage {
    int Msg = 0;
    int WParam = 0;
    TBRPrinter *LParam = nullptr; // identifies the sender; never owned
};

class TBRMessageReceiver;

class TBRMessageLink
{
public:
    explicit TBRMessageLink(TBRMessageReceiver *receiver) : m_receiver(receiver) {}
    TBRMessageLink(const TBRMessageLink &) = delete;
    TBRMessageLink &operator=(const TBRMessageLink &) = delete;

    // Queues the message for the GUI thread (any thread).
    static void Post(const std::shared_ptr<TBRMessageLink> &link, const TBRMessage &message);
    // Delivers the message now on the calling thread.
    void Send(const TBRMessage &message);
    // The receiver while attached, else null.
    TBRMessageReceiver *Receiver() const;
    // Cuts the link; returns once no delivery through it is running.
    void Detach();

private:
    mutable std::recursive_mutex m_mutex;
    TBRMessageReceiver *m_receiver;
};

// Base of everything that receives report-run messages. A derived class whose handler uses
// its own members calls DetachMessages() first in its destructor.
class TBRMessageReceiver
{
public:
    TBRMessageReceiver() = default;
    virtual ~TBRMessageReceiver();
    TBRMessageReceiver(const TBRMessageReceiver &) = delete;
    TBRMessageReceiver &operator=(const TBRMessageReceiver &) = delete;

    // A new link to this receiver, for a sender that attaches it.
    std::shared_ptr<TBRMessageLink> NewMessageLink();

    // Called on the GUI thread for posted messages, on the sender's thread for sent ones.
    virtual void HandleBRMessage(const TBRMessage &message) = 0;

protected:
    // Cuts every link to this receiver.
    void DetachMessages();

private:
    std::mutex m_linksMutex;
    std::vector<std::weak_ptr<TBRMessageLink>> m_links;
};

// Delivers every queued message (GUI thread). The queue wakes the application's event loop
// by itself; tests without an event loop call this directly.
void BRDeliverPostedMessages();
// Whether the calling thread is the GUI thread (true when no application object exists).
bool BRIsGuiThread();
// Lets the GUI thread handle pending events; does nothing on other threads.
void BRProcessMessages();
// Runs work on a thread of its own; a GUI thread meanwhile goes on with its timers and
// painting (user input waits, so that nothing is started twice). Elsewhere work runs on
// the calling thread. An exception of work reaches the caller.
void BRRunAside(const std::function<void()> &work);
