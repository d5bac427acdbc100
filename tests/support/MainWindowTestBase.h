#pragma once

// What the suites of the main window share on top of TGuiTestBase: the window
// made and shown for each test, in a fresh current directory when the suite
// asks for one, and its controls found by object name.

#include "GuiTestBase.h"

#include "app/MainForm.h"

#include <QString>
#include <QStringList>

#include <memory>

class QPlainTextEdit;
class QPushButton;
class QTemporaryDir;

class TMainWindowTestBase : public TGuiTestBase {
    Q_OBJECT

protected:
    TMainWindowTestBase();
    ~TMainWindowTestBase() override;

    enum TCurrentDirectory {
        cdKept,   // the window works in the current directory as it is
        cdFresh,  // an empty one of its own, which a compile must leave empty
    };

    // For init(): message boxes captured, the current directory as asked, and
    // the main window shown and active. False when any of it failed.
    bool OpenMainWindow(TCurrentDirectory directory = cdKept);
    // For cleanup(): the window closed, the earlier current directory back and
    // the boxes released. What is left in a fresh current directory.
    QStringList CloseMainWindow();

    template <typename T>
    T* Child(const QString& name) const
    {
        return m_form->findChild<T*>(name);
    }
    template <typename T>
    T* Child(const char* name) const
    {
        return Child<T>(QString::fromLatin1(name));
    }
    QPlainTextEdit* Input() const;
    QPushButton* Convert() const;

    std::unique_ptr<TForm1> m_form;

private:
    std::unique_ptr<QTemporaryDir> m_currentDir;
    QString m_previousDir;
};
