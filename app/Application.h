#pragma once

#include <QApplication>

#include <exception>
#include <utility>

inline constexpr char kApplicationTitle[] = "Vendrel";

// The application object. It is the one place where an error that escapes an
// event handler is shown: in the standard error box, a modal box owned by the
// active window and captioned with the application title. The program goes on.
class TApplication : public QApplication {
    Q_OBJECT

public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The box's text: the message, with "." appended when it is not empty and
    // its last character's code is above that of ".".
    static QString StandardErrorText(const QString& message);

    static void ShowStandardError(const std::exception& error);
    static void ShowStandardError(const QString& message);
};

// Runs a handler and routes whatever it throws to the standard error box, so
// no exception has to cross Qt's own frames.
template <typename Handler>
void RunGuarded(Handler&& handler)
{
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
        TApplication::ShowStandardError(error);
    }
}

// Wraps a handler for connect(): every call runs guarded.
template <typename Handler>
auto Guarded(Handler handler)
{
    return [handler = std::move(handler)](auto&&...) mutable { RunGuarded(handler); };
}
