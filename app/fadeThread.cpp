#include "app/fadeThread.h"

#include <chrono>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

namespace {

using namespace std::chrono_literals;

// 256 steps of 2 ms make a fade of just over half a second.
constexpr auto kStepPause = 2ms;
// How long FadeOut rests between two looks at the alpha value while it waits
// for a fade in to finish; the wait must not burn a core.
constexpr auto kWaitPause = 1ms;

}  // namespace

TFadeAlpha::TFadeAlpha(TShowRequest requestShow, TSetObserver observer)
    : m_requestShow(std::move(requestShow))
    , m_observer(std::move(observer))
{
}

void PauseBetweenFadeSteps(const fThread& /*fade*/)
{
    std::this_thread::sleep_for(kStepPause);
}

void TFadeAlpha::Set(std::uint8_t value)
{
    if (m_observer)
        m_observer(value);
    m_value.store(value);
    m_requestShow();
}

std::thread LaunchThread(std::function<void()> body)
{
    return std::thread(std::move(body));
}

fThread::fThread(TFadeAlpha& alpha, std::function<void()> onEnded, TFadeStepPause pause)
    : m_alpha(alpha)
    , m_onEnded(std::move(onEnded))
    , m_pause(std::move(pause))
{
}

fThread::~fThread()
{
    Terminate();
    WaitFor();
}

void fThread::Start(const TThreadLauncher& launch)
{
    if (m_thread.joinable())
        throw std::logic_error("fThread::Start: already started");
    try {
        m_thread = launch([this] {
            Execute();
            m_finished.store(true);
            if (m_onEnded)
                m_onEnded();
        });
    } catch (const std::system_error& error) {
        throw std::runtime_error("Thread creation error: " + error.code().message());
    }
}

void fThread::WaitFor()
{
    if (m_thread.joinable())
        m_thread.join();
}

void fThread::Execute()
{
    while (!Terminated()) {
        if (m_alpha.Read() != 0)
            FadeOut();
        else
            FadeIn();
        Terminate();
    }
}

void fThread::FadeIn()
{
    for (int v = 0; v <= 255; ++v) {
        if (Terminated())
            return;
        m_alpha.Set(static_cast<std::uint8_t>(v));
        if (m_pause)
            m_pause(*this);
    }
}

void fThread::FadeOut()
{
    while (m_alpha.Read() != 255) {
        if (Terminated())
            return;
        std::this_thread::sleep_for(kWaitPause);
    }
    for (int v = 255; v >= 0; --v) {
        if (Terminated())
            return;
        m_alpha.Set(static_cast<std::uint8_t>(v));
        if (m_pause)
            m_pause(*this);
    }
}
