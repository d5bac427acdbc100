#pragma once

// The About window's fades run on worker threads of their own. A fade thread
// shares exactly two things with the UI thread: the window's alpha value and
// its own stop request, both atomic. It never waits for the UI thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

// A window's alpha value: 0 is fully transparent, 255 opaque.
class TFadeAlpha {
public:
    // Asks the window's thread to bring its on-screen opacity to Read(). Runs on
    // the fade thread, so it must only post the request, never wait for it; the
    // window shows whatever value is stored when it gets to the request.
    using TShowRequest = std::function<void()>;
    // Sees every value that is set, on the thread that sets it, just before the
    // value is stored; so the order of the calls is the order of the stores.
    using TSetObserver = std::function<void(std::uint8_t)>;

    explicit TFadeAlpha(TShowRequest requestShow, TSetObserver observer = {});

    std::uint8_t Read() const noexcept { return m_value.load(); }

    // Stores the value and asks for it to be shown.
    void Set(std::uint8_t value);

private:
    std::atomic<std::uint8_t> m_value{0};
    TShowRequest m_requestShow;
    TSetObserver m_observer;
};

// Creates the operating-system thread that runs body. Throws std::system_error
// when the system cannot create it.
using TThreadLauncher = std::function<std::thread(std::function<void()> body)>;

std::thread LaunchThread(std::function<void()> body);

class fThread;

// What a fade does after each step. The program pauses 2 ms, so that a fade of
// 256 steps takes just over half a second; tests pass no pause, or one that
// holds a fade at a chosen step until they let it go or the fade is asked to
// stop.
using TFadeStepPause = std::function<void(const fThread& fade)>;

void PauseBetweenFadeSteps(const fThread& fade);

// One fade of an About window. It is created suspended: nothing runs until
// Start(). The alpha value it finds when it starts chooses the direction: 0
// fades in, anything else fades out.
class fThread {
public:
    // onEnded runs on the fade thread as its very last action; the window uses
    // it to learn that the fade is over.
    fThread(TFadeAlpha& alpha, std::function<void()> onEnded, TFadeStepPause pause = PauseBetweenFadeSteps);
    // Asks the thread to stop and waits for it, so no fade outlives its owner.
    ~fThread();

    fThread(const fThread&) = delete;
    fThread& operator=(const fThread&) = delete;

    // Starts the thread; once only. Throws std::runtime_error "Thread creation
    // error: <the system's text>" when the thread cannot be created; the object
    // then stays suspended.
    void Start(const TThreadLauncher& launch);

    void Terminate() noexcept { m_terminated.store(true); }
    bool Terminated() const noexcept { return m_terminated.load(); }
    // True once the fade is over. It is set before onEnded runs, so whoever
    // onEnded notifies finds it set.
    bool Finished() const noexcept { return m_finished.load(); }
    // Returns when the thread has ended; at once if it never started.
    void WaitFor();

private:
    void Execute();
    void FadeIn();
    void FadeOut();

    TFadeAlpha& m_alpha;
    std::function<void()> m_onEnded;
    TFadeStepPause m_pause;
    std::atomic<bool> m_terminated{false};
    std::atomic<bool> m_finished{false};
    std::thread m_thread;
};
