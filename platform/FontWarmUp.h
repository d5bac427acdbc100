#pragma once

// The first text a window shows makes the system read its whole font
// configuration: on Linux, fontconfig parses every file of /etc/fonts and
// loads its caches, a few milliseconds and the largest single cost of the
// main window's first paint. None of it depends on the window or on the
// display, so it can run on a thread of its own while the application object
// connects to the display, and the window finds it done.
//
// Where the system has no such configuration, this does nothing.

#include <thread>

class TFontWarmUp {
public:
    // Starts reading at once.
    TFontWarmUp();
    // Waits for the reading to end, if it has not yet been waited for.
    ~TFontWarmUp();

    TFontWarmUp(const TFontWarmUp&) = delete;
    TFontWarmUp& operator=(const TFontWarmUp&) = delete;

    // Waits for the reading to end. To be called before anything asks for a
    // font: a second reader would read it all again rather than wait.
    void Wait();

private:
    std::thread m_reader;
};
