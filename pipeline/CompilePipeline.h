#pragma once

// One compile, in two halves:
//   ConvertClick            disable Compile, stage the tools, empty Errors,
//                           write src.s, start the assembler under capture;
//   onterminatedDosCommand  (when the assembler has ended and its last line is
//                           in Errors) run objcopy, remove the work files, list
//                           the image or empty Output, enable Compile.
// Both run on the UI thread against a TWindowState.
//
// The work files live in a directory of this object's own (mode 0700, under
// the system's temporary location), made at the first compile and removed
// with the object, so a compile never touches the current directory and two
// running programs never meet.

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QDir;
class QTemporaryDir;
class TDosCommand;
class TToolResources;
class TWindowState;

class TCompilePipeline : public QObject {
    Q_OBJECT

public:
    explicit TCompilePipeline(TWindowState& window, QObject* parent = nullptr);
    // An assembler still running is killed, then the work directory removed.
    ~TCompilePipeline() override;

    // Errors that leave it (a tool that cannot be staged: TStagingError) come
    // after Compile has been enabled again; the caller shows them.
    void ConvertClick();
    void onterminatedDosCommand(QObject* sender);

    TDosCommand& DosCommand1();

    // Where the tool images come from; the ones built into the program unless
    // replaced.
    void SetToolResources(std::shared_ptr<const TToolResources> resources);

    // The private work directory; empty until a compile has made it.
    QString WorkDirectory() const;

    // The code checks run with every compile unless switched off here.
    void SetCodeChecksEnabled(bool enabled) { m_codeChecksEnabled = enabled; }
    // Findings of the code checks added to Errors by the last compile.
    qsizetype CodeCheckFindings() const { return m_codeCheckFindings; }

private:
    std::optional<QDir> PrepareWorkDirectory();

    TWindowState& m_window;
    std::shared_ptr<const TToolResources> m_resources;
    std::unique_ptr<QTemporaryDir> m_workDir;
    std::unique_ptr<TDosCommand> m_dosCommand;
    bool m_codeChecksEnabled = true;
    qsizetype m_codeCheckFindings = 0;
};
