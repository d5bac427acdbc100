#include "app/About.h"

#include "app/Application.h"
#include "app/DisplayFlush.h"
#include "ui_About.h"
#include "vendrel_version.h"

#include <QCloseEvent>
#include <QLabel>

TForm2::TForm2(QWidget* parent, TAboutFades fades)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , ui(std::make_unique<Ui::TForm2>())
    , m_fades(std::move(fades))
    , m_wakeUp(this)
    , m_alpha([this] { m_wakeUp.Request(); }, m_fades.onAlphaSet)
{
    ui->setupUi(this);
    ui->Label2->setText(QStringLiteral("Version: " VENDREL_DISPLAY_VERSION));
    // Each label is one line just as wide as its text, wherever its font comes from.
    for (QLabel* label : {ui->Label1, ui->Label2, ui->Label3, ui->Label4, ui->Label5})
        label->resize(label->sizeHint().width(), label->height());

    // Transparent until the first fade raises it, also when first shown.
    setWindowOpacity(0.0);

    m_closeLimit.setSingleShot(true);
    m_closeLimit.setInterval(m_fades.closeLimit);
    connect(&m_closeLimit, &QTimer::timeout, this, [this] { LeaveClosePending(); });

    // An error here goes to the standard error box; the window stays, at alpha 0.
    RunGuarded([this] { FormCreate(this); });
}

TForm2::~TForm2()
{
    StopFadeThreads();
}

void TForm2::FormCreate(QObject* /*sender*/)
{
    m_openFade = StartFadeThread();
}

void TForm2::FormCloseQuery(QObject* /*sender*/, bool& CanClose)
{
    switch (m_state) {
    case asOpen:
        CanClose = false;
        // Throws when the thread cannot be made; the window then stays open
        // and the next request tries again.
        m_closeFade = StartFadeThread();
        m_closeLimit.start();
        m_state = asClosePending;
        return;
    case asClosePending:
        CanClose = false;
        return;
    case asClosing:
        CanClose = true;
        return;
    }
}

void TForm2::reject()
{
}

bool TForm2::event(QEvent* event)
{
    if (event->type() == TWakeUp::EventType()) {
        FadesWokeUs();
        return true;
    }
    return QDialog::event(event);
}

void TForm2::closeEvent(QCloseEvent* event)
{
    bool canClose = false;
    RunGuarded([&] { FormCloseQuery(this, canClose); });
    event->setAccepted(canClose);
}

std::unique_ptr<fThread> TForm2::StartFadeThread()
{
    auto fade = std::make_unique<fThread>(m_alpha, [this] { m_wakeUp.Request(); }, m_fades.stepPause);
    fade->Start(m_fades.launch);
    return fade;
}

void TForm2::FadesWokeUs()
{
    m_wakeUp.Served();
    ApplyAlpha();
    if (m_state == asClosePending && m_closeFade->Finished())
        LeaveClosePending();
}

void TForm2::ApplyAlpha()
{
    const std::uint8_t alpha = m_alpha.Read();
    if (alpha == m_shownAlpha)
        return;
    m_shownAlpha = alpha;
    setWindowOpacity(alpha / 255.0);
    FlushWindowSystemRequests();
}

void TForm2::LeaveClosePending()
{
    if (m_state != asClosePending)
        return;
    m_state = asClosing;
    m_closeLimit.stop();
    StopFadeThreads();
    close();
}

void TForm2::StopFadeThreads()
{
    // Ask both first, so that neither waits through the other's last step.
    for (fThread* fade : {m_openFade.get(), m_closeFade.get()})
        if (fade)
            fade->Terminate();
    m_openFade.reset();
    m_closeFade.reset();
}
