#include "app/WakeUp.h"

#include <QCoreApplication>

QEvent::Type TWakeUp::EventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

TWakeUp::TWakeUp(QObject* receiver)
    : m_receiver(receiver)
    , m_prepared(new QEvent(EventType()))
{
}

TWakeUp::~TWakeUp()
{
    // A posted event that was never delivered is deleted by Qt with the receiver.
    delete m_prepared.load();
}

void TWakeUp::Request()
{
    // Whoever turns pending on owns the prepared event; it is there, because
    // Served() puts the next one in place before it turns pending off.
    if (!m_pending.exchange(true))
        QCoreApplication::postEvent(m_receiver, m_prepared.exchange(nullptr));
}

void TWakeUp::Served()
{
    // The event being delivered is Qt's to delete; this one is for the next
    // request (and replaces any left by a second call for one delivery).
    delete m_prepared.exchange(new QEvent(EventType()));
    m_pending.store(false);
}
