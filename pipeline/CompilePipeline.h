#pragma once

// One compile, in two halves:
//   ConvertClick            disable Compile, stage the tools, empty Errors,
//                           write src.s, start the assembler under capture;
//   onterminatedDosCommand  (when the assembler has ended and its last line is
//                           in Errors) run objcopy, remove the work files, list
//                           the image or empty Output, enable Compile.
// Both run on the UI thread against a TWindowState.

#include <QObject>

class TWindowState;
class TDosCommand;

class TCompilePipeline : public QObject {
    Q_OBJECT

public:
    explicit TCompilePipeline(TWindowState& window, QObject* parent = nullptr);
    ~TCompilePipeline() override;

    void ConvertClick();
    void onterminatedDosCommand(QObject* sender);

    TDosCommand& DosCommand1();
};
