#include "app/CheatFileDialogs.h"

#include "app/FileDialog.h"
#include "cheatfiles/CheatFileStore.h"
#include "cheatfiles/RomHeader.h"
#include "ui_AddCodeToCheatFile.h"

#include <QDialog>
#include <QFile>
#include <QInputDialog>
#include <QPushButton>

#include <memory>

namespace {

TAddCodeDialogHandler& AddCodeHandler()
{
    static TAddCodeDialogHandler handler;
    return handler;
}

TPickCodeDialogHandler& PickCodeHandler()
{
    static TPickCodeDialogHandler handler;
    return handler;
}

QString CrcText(std::uint32_t crc)
{
    return QString::number(crc, 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

// The dialog behind AskAddCode.
class TAddCodeDialog final : public QDialog {
public:
    explicit TAddCodeDialog(const TAddCodeRequest& request)
        : QDialog(request.owner)
        , m_directory(request.directory)
    {
        m_ui.setupUi(this);
        connect(m_ui.BrowseButton, &QPushButton::clicked, this, [this] { Browse(); });
        connect(m_ui.RomButton, &QPushButton::clicked, this, [this] { ReadRom(); });
        connect(m_ui.FileEdit, &QLineEdit::editingFinished, this, [this] { ReadGames(); });
        connect(m_ui.GameBox, &QComboBox::currentIndexChanged, this, [this] { ReadFolders(); });
        for (auto* edit : {m_ui.FileEdit, m_ui.NameEdit})
            connect(edit, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
        connect(m_ui.GameBox, &QComboBox::editTextChanged, this, [this] { UpdateOk(); });
        UpdateOk();
    }

    TAddCodeChoice Choice() const
    {
        TAddCodeChoice choice;
        choice.File = m_ui.FileEdit->text().trimmed();
        choice.GameId = GameId();
        choice.Name = m_ui.NameEdit->text().trimmed();
        choice.Folder = m_ui.FolderBox->currentText().trimmed();
        const int index = m_ui.GameBox->currentIndex();
        if (index >= 0 && m_ui.GameBox->itemText(index) == m_ui.GameBox->currentText()) {
            if (m_ui.GameBox->itemData(index, kCrcRole).isValid())
                choice.Crc = m_ui.GameBox->itemData(index, kCrcRole).toUInt();
            choice.Title = m_ui.GameBox->itemData(index, kTitleRole).toString();
        }
        if (m_rom && m_rom->Id.compare(choice.GameId, Qt::CaseInsensitive) == 0) {
            choice.Crc = m_rom->Crc;
            choice.Title = m_rom->Title;
        }
        return choice;
    }

private:
    static constexpr int kCrcRole = Qt::UserRole;
    static constexpr int kTitleRole = Qt::UserRole + 1;

    QString GameId() const
    {
        return m_ui.GameBox->currentText().trimmed().section(QLatin1Char(' '), 0, 0);
    }

    void UpdateOk()
    {
        const bool complete = !m_ui.FileEdit->text().trimmed().isEmpty() && !m_ui.NameEdit->text().trimmed().isEmpty() &&
                              (IsGameId(GameId()) || m_ui.FileEdit->text().endsWith(QLatin1String(".mch")));
        m_ui.ButtonBox->button(QDialogButtonBox::Ok)->setEnabled(complete);
    }

    void Browse()
    {
        TFileDialogRequest request;
        request.owner = this;
        request.kind = fdOpen;
        request.caption = QStringLiteral("Cheat File");
        request.directory = m_directory;
        request.nameFilters = {QStringLiteral("Cheat files (*.mch *.xml *.dat *.dct)"), QStringLiteral("All files (*)")};
        const QString path = AskFileName(request);
        if (path.isEmpty())
            return;
        m_ui.FileEdit->setText(path);
        ReadGames();
    }

    // The file's games into the game box; a file that is not there yet has none.
    void ReadGames()
    {
        const QString typed = m_ui.GameBox->currentText();
        m_ui.GameBox->clear();
        m_ui.GameInfo->clear();
        const TCheatFileLoad load = LoadCheatFile(m_ui.FileEdit->text().trimmed());
        if (!load.File) {
            m_ui.GameInfo->setText(load.Error);
        } else {
            m_file = load.File;
            for (const TCheatGame& game : m_file->Games) {
                if (game.Id.isEmpty())
                    continue;
                m_ui.GameBox->addItem(game.Id + QLatin1Char(' ') + game.Title);
                const int index = m_ui.GameBox->count() - 1;
                if (game.Crc)
                    m_ui.GameBox->setItemData(index, *game.Crc, kCrcRole);
                m_ui.GameBox->setItemData(index, game.Title, kTitleRole);
            }
        }
        m_ui.GameBox->setEditText(typed.isEmpty() ? m_ui.GameBox->currentText() : typed);
        ReadFolders();
    }

    void ReadFolders()
    {
        m_ui.FolderBox->clear();
        if (!m_file)
            return;
        const std::optional<std::size_t> game = FindCheatGame(*m_file, GameId());
        if (!game)
            return;
        m_ui.FolderBox->addItem(QString());
        for (const TCheatFolder& folder : ReadGameCodes(*m_file, *game).Folders)
            m_ui.FolderBox->addItem(folder.Name);
    }

    void ReadRom()
    {
        TFileDialogRequest request;
        request.owner = this;
        request.kind = fdOpen;
        request.caption = QStringLiteral("ROM");
        request.directory = m_directory;
        request.nameFilters = {QStringLiteral("DS ROMs (*.nds *.dsi *.srl)"), QStringLiteral("All files (*)")};
        const QString path = AskFileName(request);
        if (path.isEmpty())
            return;
        QFile rom(path);
        const TRomHeaderResult header = rom.open(QIODevice::ReadOnly) ? ReadRomHeader(rom.read(kRomHeaderSize))
                                                                      : TRomHeaderResult{std::nullopt, rom.errorString()};
        if (!header.Header) {
            m_ui.GameInfo->setText(QStringLiteral("%1: %2").arg(path, header.Error));
            return;
        }
        m_rom = header.Header;
        m_ui.GameBox->setEditText(m_rom->Id);
        m_ui.GameInfo->setText(QStringLiteral("%1, header CRC %2").arg(m_rom->Title, CrcText(m_rom->Crc)));
        ReadFolders();
    }

    Ui::TAddCodeDialog m_ui;
    QString m_directory;
    std::optional<TCheatFile> m_file;
    std::optional<TRomHeader> m_rom;
};

}  // namespace

std::optional<TAddCodeChoice> AskAddCode(const TAddCodeRequest& request)
{
    if (const TAddCodeDialogHandler& handler = AddCodeHandler())
        return handler(request);
    TAddCodeDialog dialog(request);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Choice();
}

std::optional<int> AskPickCode(const TPickCodeRequest& request)
{
    if (const TPickCodeDialogHandler& handler = PickCodeHandler())
        return handler(request);
    bool ok = false;
    const QString chosen =
        QInputDialog::getItem(request.owner, QStringLiteral("Open Code"), request.label, request.codes, 0, false, &ok);
    if (!ok)
        return std::nullopt;
    const int index = int(request.codes.indexOf(chosen));
    return index < 0 ? std::nullopt : std::optional<int>(index);
}

TAddCodeDialogHandler SetAddCodeDialogHandler(TAddCodeDialogHandler handler)
{
    return std::exchange(AddCodeHandler(), std::move(handler));
}

TPickCodeDialogHandler SetPickCodeDialogHandler(TPickCodeDialogHandler handler)
{
    return std::exchange(PickCodeHandler(), std::move(handler));
}
