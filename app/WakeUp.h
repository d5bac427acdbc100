#pragma once

// Lets worker threads ask an object's own thread to come and look at state
// they share with it, without ever waiting for that thread.
//
// The event that carries a request is made on the receiver's thread before it
// is needed, so a worker neither allocates nor frees anything of Qt's: it only
// swaps two atomics and posts. Requests coalesce: while one is on its way,
// more add nothing, so the receiver must look at the whole shared state each
// time it is served.

#include <QEvent>

#include <atomic>

class QObject;

class TWakeUp {
public:
    // The type of the events that Request() posts to the receiver.
    static QEvent::Type EventType();

    // Create and destroy on the receiver's thread; it must outlive every
    // thread that may call Request().
    explicit TWakeUp(QObject* receiver);
    ~TWakeUp();

    TWakeUp(const TWakeUp&) = delete;
    TWakeUp& operator=(const TWakeUp&) = delete;

    // Any thread. Posts the prepared event unless one is already on its way.
    void Request();

    // The receiver's thread, on getting an EventType() event, before it reads
    // the shared state: prepares the next event and takes new requests again.
    void Served();

private:
    QObject* m_receiver;
    std::atomic<bool> m_pending{false};
    // Owned here until posted; Qt owns it from then on.
    std::atomic<QEvent*> m_prepared{nullptr};
};
