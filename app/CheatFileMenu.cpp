#include "app/CheatFileMenu.h"

#include "app/CheatFileDialogs.h"
#include "cheatfiles/CheatFileStore.h"
#include "pipeline/WindowState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QRegularExpression>

namespace {

std::vector<std::uint32_t> ListingWords(const QString& listing)
{
    std::vector<std::uint32_t> words;
    for (const QString& token : listing.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        words.push_back(token.toUInt(nullptr, 16));
    return words;
}

QString ListingOf(const std::vector<std::uint32_t>& words)
{
    QString text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        text += QString::number(words[i], 16).toUpper().rightJustified(8, QLatin1Char('0'));
        text += i % 2 == 0 && i + 1 < words.size() ? QStringLiteral(" ") : QStringLiteral("\r\n");
    }
    return text;
}

}  // namespace

TCheatFileMenu::TCheatFileMenu(QPlainTextEdit& output, TWindowState& window, TPasteListing pasteListing)
    : m_output(output)
    , m_window(window)
    , m_pasteListing(std::move(pasteListing))
    , m_addCode(new QAction(QStringLiteral("Add Code to Cheat File…"), &output))
{
    m_addCode->setObjectName(QStringLiteral("EditAddCodeToCheatFile1"));
    m_addCode->setStatusTip(QStringLiteral("Put this code into a melonDS, DeSmuME, cheats.xml or usrcheat.dat file"));
    connect(&m_output, &QPlainTextEdit::textChanged, this, &TCheatFileMenu::UpdateAction);
    m_opening.setObjectName(QStringLiteral("CheatFileOpening"));
    connect(&m_opening, &TCheatFileReading::Finished, this, &TCheatFileMenu::PickCode);
    UpdateAction();
}

TCheatFileMenu::~TCheatFileMenu()
{
    if (m_writer)
        m_writer->wait();
}

void TCheatFileMenu::UpdateAction()
{
    m_addCode->setEnabled(!m_output.document()->isEmpty() && !m_writer);
}

void TCheatFileMenu::AddCodeToCheatFile()
{
    const std::vector<std::uint32_t> words = ListingWords(m_output.toPlainText());
    if (words.empty())
        return;
    TAddCodeRequest request;
    request.owner = m_output.window();
    request.directory = QDir::currentPath();
    const std::optional<TAddCodeChoice> choice = AskAddCode(request);
    if (!choice)
        return;
    TCheatCodeRequest code;
    code.GameId = choice->GameId;
    code.Crc = choice->Crc;
    code.Title = choice->Title;
    code.Folder = choice->Folder;
    code.Name = choice->Name;
    code.Words = words;
    auto update = std::make_shared<TCheatFileUpdate>();
    m_writer.reset(QThread::create([update, file = choice->File, code] { *update = PutCodeIntoCheatFile(file, code); }));
    connect(m_writer.get(), &QThread::finished, this, [this, update] {
        // finished comes just before the thread's end: it is waited for.
        m_writer->wait();
        m_writer.reset();
        UpdateAction();
        if (!update->Error.isEmpty())
            m_window.ShowErrorMessage(QStringLiteral("The code was not added. %1.").arg(update->Error));
        emit CheatFileWritten(update->Error);
    });
    UpdateAction();
    m_writer->start();
}

bool TCheatFileMenu::OpenCheatFile(const QString& path)
{
    // Assembly stays assembly, whatever its first lines look like.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("s") || suffix == QLatin1String("asm"))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !DetectCheatFormat(file.read(4096)))
        return false;
    // A database of 50 MB takes a while to read: the window stays alive.
    m_opening.Start(path);
    return true;
}

void TCheatFileMenu::PickCode(const TCheatFileRead& load)
{
    const QString path = m_opening.Path();
    if (!load->File) {
        m_window.ShowErrorMessage(QStringLiteral("Cannot open \"%1\". %2.").arg(QDir::toNativeSeparators(path), load->Error));
        return;
    }
    TPickCodeRequest request;
    request.owner = m_output.window();
    request.file = QDir::toNativeSeparators(path);
    // A database of thousands of games: the game first, then its codes.
    std::size_t gameIndex = 0;
    if (load->File->Games.size() > 1) {
        request.label = QStringLiteral("Game from %1:").arg(request.file);
        for (const TCheatGame& game : load->File->Games)
            request.codes << (game.Id + QLatin1Char(' ') + game.Title).trimmed();
        const std::optional<int> chosen = AskPickCode(request);
        if (!chosen)
            return;
        gameIndex = std::size_t(*chosen);
    }
    const TCheatGame game = ReadGameCodes(*load->File, gameIndex);
    if (game.Codes.empty()) {
        m_window.ShowErrorMessage(QStringLiteral("\"%1\" holds no code for %2.")
                                      .arg(request.file, game.Id.isEmpty() ? QStringLiteral("its game") : game.Id));
        return;
    }
    request.label = QStringLiteral("Code from %1:").arg(request.file);
    request.codes.clear();
    for (const TCheatCode& code : game.Codes)
        request.codes << (code.Folder.isEmpty() ? code.Name : code.Folder + QStringLiteral(" / ") + code.Name);
    const std::optional<int> chosen = AskPickCode(request);
    if (!chosen)
        return;
    const TCheatCode& code = game.Codes.at(std::size_t(*chosen));
    m_pasteListing(ListingOf(code.Words), QStringLiteral("The code \"%1\"").arg(code.Name));
}
