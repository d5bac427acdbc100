#pragma once

#include "app/WakeUp.h"
#include "app/fadeThread.h"

#include <QDialog>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace Ui {
class TForm2;
}

// What may be changed about an About window's fades; the program takes the
// defaults, tests replace them.
struct TAboutFades {
    // Makes the operating-system thread of each fade.
    TThreadLauncher launch = LaunchThread;
    // How long the window waits for its fade out before it closes anyway.
    std::chrono::milliseconds closeLimit{10000};
    // Sees every alpha value the fades set, in order, on the fade thread.
    TFadeAlpha::TSetObserver onAlphaSet;
    // What each fade does after each of its steps.
    TFadeStepPause stepPause = PauseBetweenFadeSteps;
};

// The About window: version and credits. It is made for one showing: create
// it, exec() it, destroy it. It fades in as it opens and out before it closes;
// the fades run on fThread workers, and the window is never closed or destroyed
// while one of them runs.
class TForm2 : public QDialog {
    Q_OBJECT

public:
    enum TCloseState { asOpen, asClosePending, asClosing };

    explicit TForm2(QWidget* parent, TAboutFades fades = {});
    ~TForm2() override;

    TCloseState CloseState() const { return m_state; }
    std::uint8_t AlphaValue() const { return m_alpha.Read(); }

    void FormCreate(QObject* sender);
    void FormCloseQuery(QObject* sender, bool& CanClose);

    // Esc is not a way to close this window; only a close request is.
    void reject() override;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // A fade thread has set the alpha value or ended.
    void FadesWokeUs();
    void ApplyAlpha();

    std::unique_ptr<fThread> StartFadeThread();
    void LeaveClosePending();
    void StopFadeThreads();

    std::unique_ptr<Ui::TForm2> ui;
    TAboutFades m_fades;
    TWakeUp m_wakeUp;
    TFadeAlpha m_alpha;
    std::uint8_t m_shownAlpha = 0;
    TCloseState m_state = asOpen;
    // Runs from the first close request; its start is when that request came.
    QTimer m_closeLimit;
    // Declared last, so that they are stopped and waited for before anything
    // they use goes away.
    std::unique_ptr<fThread> m_openFade;
    std::unique_ptr<fThread> m_closeFade;
};
