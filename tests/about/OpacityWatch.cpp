#include "OpacityWatch.h"

#include <poll.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct TFreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T>
using TReply = std::unique_ptr<T, TFreeDeleter>;

constexpr char kOpacityAtom[] = "_NET_WM_WINDOW_OPACITY";

}  // namespace

TOpacityWatch::TOpacityWatch(std::uint32_t window)
    : m_window(window)
{
    m_connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_connection) != 0)
        return;

    const TReply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, std::uint16_t(sizeof kOpacityAtom - 1), kOpacityAtom), nullptr));
    if (!atom)
        return;
    m_atom = atom->atom;

    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    const TReply<xcb_generic_error_t> error(xcb_request_check(
        m_connection, xcb_change_window_attributes_checked(m_connection, m_window, XCB_CW_EVENT_MASK, &events)));
    if (error)
        return;

    // Selected before this read, so no change after it can be missed.
    m_initial = ReadValue();
    m_ok = true;
    m_thread = std::thread([this] { Run(); });
}

TOpacityWatch::~TOpacityWatch()
{
    m_stop.store(true);
    if (m_thread.joinable())
        m_thread.join();
    xcb_disconnect(m_connection);
}

std::vector<TOpacityChange> TOpacityWatch::Changes() const
{
    const std::lock_guard lock(m_mutex);
    return m_changes;
}

std::optional<std::uint32_t> TOpacityWatch::ReadValue()
{
    const TReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, m_window, m_atom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 4)
        return std::nullopt;
    std::uint32_t value = 0;
    std::memcpy(&value, xcb_get_property_value(reply.get()), sizeof value);
    return value;
}

void TOpacityWatch::Run()
{
    pollfd descriptor{xcb_get_file_descriptor(m_connection), POLLIN, 0};
    while (!m_stop.load() && xcb_connection_has_error(m_connection) == 0) {
        poll(&descriptor, 1, 10);
        while (const TReply<xcb_generic_event_t> event{xcb_poll_for_event(m_connection)}) {
            switch (event->response_type & 0x7F) {
            case XCB_PROPERTY_NOTIFY: {
                const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
                if (notify->window != m_window || notify->atom != m_atom)
                    break;
                std::optional<std::uint32_t> value;
                if (notify->state == XCB_PROPERTY_NEW_VALUE)
                    value = ReadValue();
                const std::lock_guard lock(m_mutex);
                m_changes.push_back({notify->time, value});
                break;
            }
            case XCB_DESTROY_NOTIFY:
                if (reinterpret_cast<const xcb_destroy_notify_event_t*>(event.get())->window == m_window)
                    m_destroyed.store(true);
                break;
            default:
                break;
            }
        }
    }
}
