#include "cli/CliRunner.h"

#include "cli/CliWindowState.h"
#include "pipeline/CompilePipeline.h"
#include "vendrel_version.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <algorithm>
#include <exception>
#include <optional>

namespace {

const QString kStandardInputName = QStringLiteral("-");

QString NormaliseLineEnds(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

std::optional<QByteArray> ReadInput(const QString& name, QIODevice& input, TCliWindowState& state)
{
    if (name == kStandardInputName) {
        if (!input.isReadable()) {
            state.PrintMessage(QStringLiteral("cannot read standard input"));
            return std::nullopt;
        }
        return input.readAll();
    }
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        state.PrintMessage(QStringLiteral("cannot read \"%1\": %2").arg(name, file.errorString()));
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        state.PrintMessage(QStringLiteral("cannot read \"%1\": %2").arg(name, file.errorString()));
        return std::nullopt;
    }
    return bytes;
}

// One compile, to its end. Returns the listing, or nothing when the assembler
// reported an error or the compile failed (the reason is on standard error).
std::optional<QString> Compile(TCompilePipeline& pipeline, TCliWindowState& state, const QString& source,
                               bool strict)
{
    state.SetSourceText(source);
    state.SetOutputText(QString());
    const qsizetype messagesBefore = state.Messages().size();

    try {
        CompileToEnd(pipeline, state);
    } catch (const std::exception& error) {
        state.PrintMessage(QString::fromLocal8Bit(error.what()));
        return std::nullopt;
    }
    state.FlushErrorLines();

    // A listing is never empty; an empty Output is the assembler's error.
    if (state.Messages().size() != messagesBefore || state.OutputText().isEmpty())
        return std::nullopt;
    if (strict && pipeline.CodeCheckFindings() > 0) {
        state.PrintMessage(QStringLiteral("--strict: the code checks warned, so no listing"));
        return std::nullopt;
    }
    return state.OutputText();
}

class TOutputWriter {
public:
    explicit TOutputWriter(QIODevice& output)
        : m_output(output)
    {
    }

    void Title(const QString& name)
    {
        // One empty line between one file's part and the next title.
        if (m_written)
            Write(m_endsWithBreak ? "\n" : "\n\n");
        Write(QStringLiteral("==> %1 <==\n").arg(name).toLocal8Bit());
    }

    void Listing(const QString& listing, bool raw)
    {
        QByteArray bytes = listing.toLatin1();
        if (!raw) {
            bytes.replace("\r\n", "\n");
            bytes.append('\n');
        }
        Write(bytes);
    }

private:
    void Write(const QByteArray& bytes)
    {
        if (bytes.isEmpty())
            return;
        m_output.write(bytes);
        m_written = true;
        m_endsWithBreak = bytes.endsWith('\n');
    }

    QIODevice& m_output;
    bool m_written = false;
    bool m_endsWithBreak = false;
};

}  // namespace

int RunCli(const TCliArguments& arguments, QIODevice& input, QIODevice& output, QIODevice& errors)
{
    if (!arguments.Error.isEmpty()) {
        errors.write(QStringLiteral("vendrel-cli: %1\n%2Try 'vendrel-cli --help' for more information.\n")
                         .arg(arguments.Error, CliUsage())
                         .toLocal8Bit());
        return int(TCliStatus::UsageError);
    }
    switch (arguments.Action) {
    case TCliArguments::TAction::Help:
        output.write(CliHelp().toLocal8Bit());
        return int(TCliStatus::Listed);
    case TCliArguments::TAction::Version:
        output.write("vendrel-cli " VENDREL_DISPLAY_VERSION "\n");
        return int(TCliStatus::Listed);
    case TCliArguments::TAction::Compile:
        break;
    }

    TCliWindowState state(errors);
    state.SetSelectedCodeStyle(arguments.Style);
    TCompilePipeline pipeline(state);
    if (arguments.MaxSize)
        pipeline.SetImageSizeLimit(*arguments.MaxSize);
    TOutputWriter writer(output);

    const QStringList files = arguments.Files.isEmpty() ? QStringList{kStandardInputName} : arguments.Files;
    int worst = int(TCliStatus::Listed);
    for (const QString& name : files) {
        const std::optional<QByteArray> bytes = ReadInput(name, input, state);
        if (!bytes) {
            worst = std::max(worst, int(TCliStatus::UsageError));
            continue;
        }
        if (files.size() > 1)
            writer.Title(name == kStandardInputName ? QStringLiteral("standard input") : name);
        // `.include` and `.incbin` find files beside the input first.
        QStringList includeDirectories{QDir::currentPath()};
        if (name != kStandardInputName)
            includeDirectories.prepend(QFileInfo(name).absolutePath());
        pipeline.SetIncludeDirectories(includeDirectories);
        const std::optional<QString> listing = Compile(pipeline, state, NormaliseLineEnds(QString::fromLocal8Bit(*bytes)),
                                                       arguments.Strict);
        if (!listing) {
            worst = std::max(worst, int(TCliStatus::CompileFailed));
            continue;
        }
        writer.Listing(*listing, arguments.Raw);
    }
    return worst;
}
