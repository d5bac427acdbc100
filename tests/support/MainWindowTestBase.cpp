#include "MainWindowTestBase.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

TMainWindowTestBase::TMainWindowTestBase() = default;

TMainWindowTestBase::~TMainWindowTestBase() = default;

bool TMainWindowTestBase::OpenMainWindow(TCurrentDirectory directory)
{
    CaptureMessageBoxes();
    if (directory == cdFresh) {
        m_currentDir = std::make_unique<QTemporaryDir>();
        m_previousDir = QDir::currentPath();
        if (!m_currentDir->isValid() || !QDir::setCurrent(m_currentDir->path()))
            return false;
    }
    m_form = std::make_unique<TForm1>();
    return ShowActive(*m_form);
}

QStringList TMainWindowTestBase::CloseMainWindow()
{
    m_form.reset();
    QStringList left;
    if (m_currentDir) {
        QDir::setCurrent(m_previousDir);
        left = QDir(m_currentDir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        m_currentDir.reset();
    }
    ReleaseMessageBoxes();
    return left;
}

QPlainTextEdit* TMainWindowTestBase::Input() const
{
    return Child<QPlainTextEdit>(QStringLiteral("Input"));
}

QPushButton* TMainWindowTestBase::Convert() const
{
    return Child<QPushButton>(QStringLiteral("Convert"));
}
