// How long the programs take from a cold start, each against its yardstick in
// the same run, as interleaved pairs (the yardstick, then the program):
//  (a) vendrel-cli on a two-line source with the default style and options,
//      the whole process from its start to its exit, against what a user
//      would otherwise type: arm-none-eabi-as, arm-none-eabi-objcopy -O binary
//      and xxd -p, one process after the other on the same source
//      (target: at most 1.5 times as long);
//  (b) the window (vendrel) against a bare Qt window of the same size
//      (bench_bare_window), each on a private X server (Xvfb) with the xcb
//      platform: from the start of the process until its window, asked to
//      close (WM_DELETE_WINDOW) the moment the server has mapped it, is
//      unmapped again. The close request queues behind the expose event that
//      the map sent, so the window has been painted by then; the program's
//      exit is not counted (target: at most 1.1 times as long);
//  (c) for reference, no target: the bare window with one caption in the
//      main window's font (bench_bare_window --caption) against the bare
//      window, measured the same way. What the first text of any window
//      costs on this system (the font configuration, the first font, its
//      glyphs), and so the least a window that shows text can come to in (b).
// Every process is a real one (posix_spawn) on real files. The figure is the
// median of the pairs' ratios: counter x_yardstick, with counter target; the
// last lines print both. Wall-clock time throughout.
// BENCH_VENDREL_CLI and BENCH_VENDREL name other builds of the two programs
// to measure instead of this build's (an older build, for a before-and-after).

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#ifdef BENCH_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <utility>

extern char** environ;

namespace {

using TClock = std::chrono::steady_clock;

constexpr int kWarmUpPairs = 3;

double Seconds(TClock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// This process's environment with `changes` applied ("NAME=value" set,
// "NAME" removed).
std::vector<std::string> Environment(const std::vector<std::string>& changes)
{
    std::vector<std::string> result;
    const auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        if (std::none_of(changes.begin(), changes.end(),
                         [&](const std::string& change) { return nameOf(change) == nameOf(text); }))
            result.push_back(text);
    }
    for (const std::string& change : changes)
        if (change.find('=') != std::string::npos)
            result.push_back(change);
    return result;
}

std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& text : strings)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Starts `argv` with standard input from the null device and standard output
// and error into it, or standard output into `outputFd` when that is not -1.
// The process id, or -1.
pid_t Spawn(std::vector<std::string> argv, std::vector<std::string> environment, int outputFd = -1)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (outputFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::vector<char*> arguments = Pointers(argv);
    const std::vector<char*> variables = Pointers(environment);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, arguments[0], &actions, nullptr, arguments.data(), variables.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

// Waits for `pid`; true when it exited with status 0.
bool Succeeded(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs each program in turn, each after the one before has ended; nothing
// when one cannot be started or fails, else how long the whole took.
std::optional<TClock::duration> RunInTurn(const std::vector<std::vector<std::string>>& programs,
                                          const std::vector<std::string>& environment)
{
    const TClock::time_point start = TClock::now();
    for (const std::vector<std::string>& argv : programs) {
        const pid_t pid = Spawn(argv, environment);
        if (pid < 0 || !Succeeded(pid))
            return std::nullopt;
    }
    return TClock::now() - start;
}

// Standard output of `argv`, or nothing when it fails.
std::optional<std::string> OutputOf(const std::vector<std::string>& argv)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return std::nullopt;
    const pid_t pid = Spawn(argv, Environment({}), pipeFds[1]);
    ::close(pipeFds[1]);
    std::string output;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<std::size_t>(got));
    ::close(pipeFds[0]);
    if (pid < 0 || !Succeeded(pid))
        return std::nullopt;
    return output;
}

// This build's program unless the environment variable `variable` names another.
std::string ProgramOrOverride(const char* built, const char* variable)
{
    const char* other = std::getenv(variable);
    return other != nullptr && *other != '\0' ? std::string(other) : std::string(built);
}

std::string Installed(const char* name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name)).toStdString();
}

struct TFigure {
    double Ratio = 0;
    double Target = 0;
};
std::map<std::string, TFigure> g_figures;

// Counters and the printed line of one figure from its pairs.
void Report(benchmark::State& state, const std::string& text, double target, const std::vector<double>& programTimes,
            const std::vector<double>& yardstickTimes)
{
    std::vector<double> ratios;
    for (std::size_t i = 0; i < programTimes.size() && i < yardstickTimes.size(); ++i)
        if (yardstickTimes[i] > 0)
            ratios.push_back(programTimes[i] / yardstickTimes[i]);
    const double ratio = Median(ratios);
    state.counters["x_yardstick"] = ratio;
    state.counters["target"] = target;
    state.counters["program_ms"] = Median(programTimes) * 1000;
    state.counters["yardstick_ms"] = Median(yardstickTimes) * 1000;
    g_figures[text] = {ratio, target};
}

// (a) ------------------------------------------------------------------------

void BM_CliColdRun(benchmark::State& state)
{
    const std::string as = Installed("arm-none-eabi-as");
    const std::string objcopy = Installed("arm-none-eabi-objcopy");
    const std::string xxd = Installed("xxd");
    if (as.empty() || objcopy.empty() || xxd.empty()) {
        state.SkipWithError("arm-none-eabi-as, arm-none-eabi-objcopy or xxd not found (scripts/setup.sh)");
        return;
    }
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const std::string source = folder + "/two.s";
    {
        FILE* file = std::fopen(source.c_str(), "w");
        if (file == nullptr || std::fputs("mov r0, r1\nbx lr\n", file) < 0 || std::fclose(file) != 0) {
            state.SkipWithError("the source cannot be written");
            return;
        }
    }
    const std::string object = folder + "/s.o";
    const std::string image = folder + "/s.bin";
    const std::vector<std::vector<std::string>> yardstick{
        {as, "-o", object, source}, {objcopy, "-O", "binary", object, image}, {xxd, "-p", image}};
    const std::vector<std::vector<std::string>> cli{{ProgramOrOverride(VENDREL_CLI_PATH, "BENCH_VENDREL_CLI"), source}};
    const std::vector<std::string> environment = Environment({});

    // Both give the code: the run measured is a run that works.
    const std::optional<std::string> listing = OutputOf(cli.front());
    if (!RunInTurn({yardstick[0], yardstick[1]}, environment) || !listing
        || listing->find("E1A00001") == std::string::npos || OutputOf(yardstick[2]) != "0100a0e11eff2fe1\n") {
        state.SkipWithError("vendrel-cli or the yardstick does not give the code");
        return;
    }

    std::vector<double> cliTimes;
    std::vector<double> yardstickTimes;
    int pair = 0;
    for (auto _ : state) {
        do {
            const std::optional<TClock::duration> bare = RunInTurn(yardstick, environment);
            const std::optional<TClock::duration> run = RunInTurn(cli, environment);
            if (!bare || !run) {
                state.SkipWithError("a run failed");
                return;
            }
            if (pair++ >= kWarmUpPairs) {
                yardstickTimes.push_back(Seconds(*bare));
                cliTimes.push_back(Seconds(*run));
                state.SetIterationTime(Seconds(*run));
            }
        } while (pair <= kWarmUpPairs);
    }
    Report(state, "vendrel-cli cold run on a two-line file / as + objcopy + xxd -p", 1.5, cliTimes, yardstickTimes);
}
BENCHMARK(BM_CliColdRun)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(31);

// (b) ------------------------------------------------------------------------

#ifdef BENCH_HAVE_XCB

// An Xvfb of this benchmark's own, on a display number it picks itself.
class TPrivateXServer {
public:
    TPrivateXServer()
    {
        const std::string xvfb = Installed("Xvfb");
        int pipeFds[2];
        if (xvfb.empty() || ::pipe2(pipeFds, O_CLOEXEC) != 0)
            return;
        m_pid = Spawn({xvfb, "-displayfd", "1", "-screen", "0", "1100x700x24", "-nolisten", "tcp"}, Environment({}),
                      pipeFds[1]);
        ::close(pipeFds[1]);
        std::string number;
        char c = 0;
        while (m_pid > 0 && ::read(pipeFds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(pipeFds[0]);
        if (number.empty())
            return;
        m_display = ":" + number;
        m_connection = xcb_connect(m_display.c_str(), nullptr);
        if (xcb_connection_has_error(m_connection) != 0)
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        m_protocols = Atom("WM_PROTOCOLS");
        m_deleteWindow = Atom("WM_DELETE_WINDOW");
        m_ready = m_protocols != XCB_NONE && m_deleteWindow != XCB_NONE;
    }

    ~TPrivateXServer()
    {
        if (m_connection != nullptr)
            xcb_disconnect(m_connection);
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    TPrivateXServer(const TPrivateXServer&) = delete;
    TPrivateXServer& operator=(const TPrivateXServer&) = delete;

    bool Ready() const { return m_ready; }

    struct TStart {
        TClock::duration Took{};
        std::uint16_t Width = 0;  // of the window mapped
        std::uint16_t Height = 0;
    };

    // Starts `argv` on this display and asks its first mapped top-level
    // window to close the moment it is mapped: how long from the start until
    // that window is unmapped. Nothing when the program ended first, or did
    // not exit cleanly afterwards.
    std::optional<TStart> StartAndClose(const std::vector<std::string>& argv, bool readSize)
    {
        const std::vector<std::string> environment =
            Environment({"DISPLAY=" + m_display, "QT_QPA_PLATFORM=xcb", "WAYLAND_DISPLAY"});
        const TClock::time_point start = TClock::now();
        const pid_t pid = Spawn(argv, environment);
        if (pid < 0)
            return std::nullopt;
        TStart result;
        xcb_window_t window = XCB_NONE;
        xcb_get_geometry_cookie_t geometry{};
        bool unmapped = false;
        while (!unmapped) {
            xcb_generic_event_t* event = xcb_poll_for_event(m_connection);
            if (event == nullptr) {
                if (xcb_connection_has_error(m_connection) != 0 || ::waitpid(pid, nullptr, WNOHANG) == pid) {
                    return std::nullopt;
                }
                pollfd ready{xcb_get_file_descriptor(m_connection), POLLIN, 0};
                ::poll(&ready, 1, 100);
                continue;
            }
            const std::uint8_t type = event->response_type & 0x7F;
            if (type == XCB_MAP_NOTIFY && window == XCB_NONE) {
                const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
                if (map->event == m_root && map->override_redirect == 0) {
                    window = map->window;
                    // Asked before the close request: the window is still there to answer.
                    if (readSize)
                        geometry = xcb_get_geometry(m_connection, window);
                    AskToClose(window);
                }
            } else if (type == XCB_UNMAP_NOTIFY && window != XCB_NONE) {
                const auto* unmap = reinterpret_cast<const xcb_unmap_notify_event_t*>(event);
                if (unmap->window == window) {
                    result.Took = TClock::now() - start;
                    unmapped = true;
                }
            }
            std::free(event);
        }
        if (readSize) {
            if (xcb_get_geometry_reply_t* reply = xcb_get_geometry_reply(m_connection, geometry, nullptr)) {
                result.Width = reply->width;
                result.Height = reply->height;
                std::free(reply);
            }
        }
        if (!Succeeded(pid)) {
            return std::nullopt;
        }
        return result;
    }

private:
    xcb_atom_t Atom(const char* name)
    {
        const xcb_intern_atom_cookie_t cookie =
            xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(m_connection, cookie, nullptr);
        const xcb_atom_t atom = reply != nullptr ? reply->atom : XCB_NONE;
        std::free(reply);
        return atom;
    }

    // What a window manager sends when the user closes a window.
    void AskToClose(xcb_window_t window)
    {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = m_protocols;
        message.data.data32[0] = m_deleteWindow;
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(m_connection);
    }

    pid_t m_pid = -1;
    std::string m_display;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_NONE;
    xcb_atom_t m_protocols = XCB_NONE;
    xcb_atom_t m_deleteWindow = XCB_NONE;
    bool m_ready = false;
};

// Interleaved pairs on one private X server: `bare` then `window`, each
// until its window is painted and unmapped; reported as `text`.
void MeasureWindowPairs(benchmark::State& state, TPrivateXServer& server, const std::vector<std::string>& window,
                        const std::vector<std::string>& bare, const std::string& text, double target)
{
    std::vector<double> windowTimes;
    std::vector<double> bareTimes;
    int pair = 0;
    for (auto _ : state) {
        do {
            const std::optional<TPrivateXServer::TStart> yardstick = server.StartAndClose(bare, false);
            const std::optional<TPrivateXServer::TStart> run = server.StartAndClose(window, false);
            if (!yardstick || !run) {
                state.SkipWithError("a window did not start, show and close");
                return;
            }
            if (pair++ >= kWarmUpPairs) {
                bareTimes.push_back(Seconds(yardstick->Took));
                windowTimes.push_back(Seconds(run->Took));
                state.SetIterationTime(Seconds(run->Took));
            }
        } while (pair <= kWarmUpPairs);
    }
    Report(state, text, target, windowTimes, bareTimes);
}

// The main window's size, read from the X server: the bare window's. Nothing
// (and the benchmark skipped) when the window does not start.
std::optional<std::pair<std::uint16_t, std::uint16_t>> MainWindowSize(benchmark::State& state,
                                                                        TPrivateXServer& server)
{
    if (!server.Ready()) {
        state.SkipWithError("no private X server (Xvfb; scripts/setup.sh installs it)");
        return std::nullopt;
    }
    const std::optional<TPrivateXServer::TStart> first =
        server.StartAndClose({ProgramOrOverride(VENDREL_WINDOW_PATH, "BENCH_VENDREL")}, true);
    if (!first || first->Width == 0) {
        state.SkipWithError("the window did not start, show and close");
        return std::nullopt;
    }
    return std::make_pair(first->Width, first->Height);
}

std::string SizeText(const std::pair<std::uint16_t, std::uint16_t>& size)
{
    return std::to_string(size.first) + " x " + std::to_string(size.second);
}

void BM_WindowColdStart(benchmark::State& state)
{
    TPrivateXServer server;
    const auto size = MainWindowSize(state, server);
    if (!size)
        return;
    MeasureWindowPairs(state, server, {ProgramOrOverride(VENDREL_WINDOW_PATH, "BENCH_VENDREL")},
                       {BENCH_BARE_WINDOW_PATH, std::to_string(size->first), std::to_string(size->second)},
                       "window cold start until painted / a bare Qt window of " + SizeText(*size), 1.1);
}

void BM_CaptionedWindowColdStart(benchmark::State& state)
{
    TPrivateXServer server;
    const auto size = MainWindowSize(state, server);
    if (!size)
        return;
    const std::vector<std::string> bare{BENCH_BARE_WINDOW_PATH, std::to_string(size->first),
                                        std::to_string(size->second)};
    std::vector<std::string> captioned = bare;
    captioned.emplace_back("--caption");
    MeasureWindowPairs(state, server, captioned, bare,
                       "reference: the bare window with one caption / the bare window of " + SizeText(*size), 0);
}
#else
void BM_WindowColdStart(benchmark::State& state)
{
    state.SkipWithError("built without libxcb (libxcb1-dev; scripts/setup.sh installs it)");
}

void BM_CaptionedWindowColdStart(benchmark::State& state)
{
    BM_WindowColdStart(state);
}
#endif
BENCHMARK(BM_WindowColdStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_CaptionedWindowColdStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, nullptr, [] {
        for (const auto& [name, figure] : g_figures) {
            if (figure.Target > 0)
                std::printf("%s = %.2f x (target <= %.2f)\n", name.c_str(), figure.Ratio, figure.Target);
            else
                std::printf("%s = %.2f x\n", name.c_str(), figure.Ratio);
        }
    });
}
