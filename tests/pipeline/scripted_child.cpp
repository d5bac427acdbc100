// A console program that does what its arguments say, in order, so that tests
// can drive a real child process byte by byte:
//   out:<hex>      write the bytes to standard output (unbuffered)
//   err:<hex>      write the bytes to standard error
//   lines:<n>      write n lines "line 000000\n" ... to standard output
//   sleep:<ms>     pause
//   waitfile:<p>   pause until the file p exists; after 30 s give up and
//                  end with exit code 95, so a test that never makes p fails
//                  instead of hanging
//   touch:<p>      create the file p
//   pid            write "pid:<process id>\n" to standard output
//   cwd            write "cwd:<working directory>\n" to standard output
//   stdin:<ms>     wait up to ms for standard input and report what came:
//                  "stdin:timeout\n", "stdin:eof\n" or "stdin:data\n"
//   abort          end by a signal
//   exit:<n>       end at once with exit code n (the default at the end is 0)
// Plain POSIX, no Qt, so nothing of the code under test runs in the child.

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

namespace {

void WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0)
            std::exit(90);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    std::exit(91);
}

std::string FromHex(std::string_view hex)
{
    if (hex.size() % 2 != 0)
        std::exit(91);
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(HexDigit(hex[i]) * 16 + HexDigit(hex[i + 1])));
    return bytes;
}

void Sleep(long ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void WriteLines(long count)
{
    std::string block;
    char line[32];
    for (long i = 0; i < count; ++i) {
        const int length = std::snprintf(line, sizeof line, "line %06ld\n", i);
        block.append(line, static_cast<std::size_t>(length));
        if (block.size() >= 4096) {
            WriteAll(STDOUT_FILENO, block);
            block.clear();
        }
    }
    WriteAll(STDOUT_FILENO, block);
}

void ReportStdin(long ms)
{
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&input, 1, static_cast<int>(ms));
    if (ready == 0) {
        WriteAll(STDOUT_FILENO, "stdin:timeout\n");
        return;
    }
    char byte = 0;
    const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
    WriteAll(STDOUT_FILENO, got > 0 ? "stdin:data\n" : "stdin:eof\n");
}

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view command(argv[i]);
        const std::size_t colon = command.find(':');
        const std::string_view verb = command.substr(0, colon);
        const std::string value(colon == std::string_view::npos ? std::string_view() : command.substr(colon + 1));
        if (verb == "out") {
            WriteAll(STDOUT_FILENO, FromHex(value));
        } else if (verb == "err") {
            WriteAll(STDERR_FILENO, FromHex(value));
        } else if (verb == "lines") {
            WriteLines(std::atol(value.c_str()));
        } else if (verb == "sleep") {
            Sleep(std::atol(value.c_str()));
        } else if (verb == "waitfile") {
            struct stat info {};
            constexpr int kGiveUpAfterPolls = 30000 / 5;
            for (int poll = 0; ::stat(value.c_str(), &info) != 0; ++poll) {
                if (poll == kGiveUpAfterPolls)
                    return 95;
                Sleep(5);
            }
        } else if (verb == "touch") {
            std::FILE* file = std::fopen(value.c_str(), "w");
            if (file == nullptr)
                return 92;
            std::fclose(file);
        } else if (verb == "pid") {
            WriteAll(STDOUT_FILENO, "pid:" + std::to_string(::getpid()) + "\n");
        } else if (verb == "cwd") {
            char path[PATH_MAX];
            if (::getcwd(path, sizeof path) == nullptr)
                return 93;
            WriteAll(STDOUT_FILENO, std::string("cwd:") + path + "\n");
        } else if (verb == "stdin") {
            ReportStdin(std::atol(value.c_str()));
        } else if (verb == "abort") {
            std::abort();
        } else if (verb == "exit") {
            return std::atoi(value.c_str());
        } else {
            return 94;
        }
    }
    return 0;
}
