#include "app/AddCodeDialog.h"

#include "app/FileDialog.h"
#include "ui_AddCodeToCheatFile.h"

#include <QDir>
#include <QFile>
#include <QPushButton>

namespace {

constexpr int kCrcRole = Qt::UserRole;
constexpr int kTitleRole = Qt::UserRole + 1;

QString ReadingText(const QString& path)
{
    return QStringLiteral("Reading %1…").arg(QDir::toNativeSeparators(path));
}

QString CrcText(std::uint32_t crc)
{
    return QString::number(crc, 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

}  // namespace

TAddCodeDialog::TAddCodeDialog(const TAddCodeRequest& request)
    : QDialog(request.owner)
    , m_ui(std::make_unique<Ui::TAddCodeDialog>())
    , m_directory(request.directory)
    , m_reading(new TCheatFileReading(this))
{
    m_ui->setupUi(this);
    m_reading->setObjectName(QStringLiteral("GameReading"));
    connect(m_reading, &TCheatFileReading::Finished, this, &TAddCodeDialog::ShowGames);
    connect(m_ui->BrowseButton, &QPushButton::clicked, this, [this] { Browse(); });
    connect(m_ui->RomButton, &QPushButton::clicked, this, [this] { ReadRom(); });
    connect(m_ui->FileEdit, &QLineEdit::editingFinished, this, [this] { ReadGames(); });
    connect(m_ui->GameBox, &QComboBox::currentIndexChanged, this, [this] { ReadFolders(); });
    for (auto* edit : {m_ui->FileEdit, m_ui->NameEdit})
        connect(edit, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    connect(m_ui->GameBox, &QComboBox::editTextChanged, this, [this] { UpdateOk(); });
    UpdateOk();
}

TAddCodeDialog::~TAddCodeDialog()
{
    // Hiding the dialog takes the focus from the file's edit, which would
    // start a read of its file.
    disconnect(m_ui->FileEdit, nullptr, this, nullptr);
}

TAddCodeChoice TAddCodeDialog::Choice() const
{
    TAddCodeChoice choice;
    choice.File = m_ui->FileEdit->text().trimmed();
    choice.GameId = GameId();
    choice.Name = m_ui->NameEdit->text().trimmed();
    choice.Folder = m_ui->FolderBox->currentText().trimmed();
    const int index = m_ui->GameBox->currentIndex();
    if (index >= 0 && m_ui->GameBox->itemText(index) == m_ui->GameBox->currentText()) {
        if (m_ui->GameBox->itemData(index, kCrcRole).isValid())
            choice.Crc = m_ui->GameBox->itemData(index, kCrcRole).toUInt();
        choice.Title = m_ui->GameBox->itemData(index, kTitleRole).toString();
    }
    if (m_rom && m_rom->Id.compare(choice.GameId, Qt::CaseInsensitive) == 0) {
        choice.Crc = m_rom->Crc;
        choice.Title = m_rom->Title;
    }
    return choice;
}

QString TAddCodeDialog::GameId() const
{
    return m_ui->GameBox->currentText().trimmed().section(QLatin1Char(' '), 0, 0);
}

void TAddCodeDialog::UpdateOk()
{
    // While the games are read, the game typed may still be one of them.
    const bool complete = !m_reading->IsReading() && !m_ui->FileEdit->text().trimmed().isEmpty() &&
                          !m_ui->NameEdit->text().trimmed().isEmpty() &&
                          (IsGameId(GameId()) || m_ui->FileEdit->text().endsWith(QLatin1String(".mch")));
    m_ui->ButtonBox->button(QDialogButtonBox::Ok)->setEnabled(complete);
}

void TAddCodeDialog::Browse()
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
    m_ui->FileEdit->setText(path);
    ReadGames();
}

// The file's games, read on their own thread, into the game box.
void TAddCodeDialog::ReadGames()
{
    const QString path = m_ui->FileEdit->text().trimmed();
    if (path == m_reading->Path() && (m_reading->IsReading() || m_load))
        return;  // editingFinished comes again when the edit loses the focus
    const QString typed = m_ui->GameBox->currentText();
    m_load.reset();
    m_ui->GameBox->clear();
    m_ui->GameBox->setEditText(typed);
    m_ui->FolderBox->clear();
    for (QWidget* box : {static_cast<QWidget*>(m_ui->GameBox), static_cast<QWidget*>(m_ui->FolderBox)})
        box->setEnabled(false);
    m_ui->GameInfo->setText(ReadingText(path));
    m_reading->Start(path);
    UpdateOk();
}

// A file that is not there yet has no games.
void TAddCodeDialog::ShowGames(const TCheatFileRead& load)
{
    m_load = load;
    m_ui->GameBox->setEnabled(true);
    m_ui->FolderBox->setEnabled(true);
    // A ROM read meanwhile keeps its line.
    if (m_ui->GameInfo->text() == ReadingText(m_reading->Path()))
        m_ui->GameInfo->clear();
    const QString typed = m_ui->GameBox->currentText();
    m_ui->GameBox->clear();
    if (const TCheatFile* file = File()) {
        for (const TCheatGame& game : file->Games) {
            if (game.Id.isEmpty())
                continue;
            m_ui->GameBox->addItem(game.Id + QLatin1Char(' ') + game.Title);
            const int index = m_ui->GameBox->count() - 1;
            if (game.Crc)
                m_ui->GameBox->setItemData(index, *game.Crc, kCrcRole);
            m_ui->GameBox->setItemData(index, game.Title, kTitleRole);
        }
    } else {
        m_ui->GameInfo->setText(m_load->Error);
    }
    m_ui->GameBox->setEditText(typed.isEmpty() ? m_ui->GameBox->currentText() : typed);
    ReadFolders();
    UpdateOk();
}

void TAddCodeDialog::ReadFolders()
{
    m_ui->FolderBox->clear();
    const TCheatFile* file = File();
    if (!file)
        return;
    const std::optional<std::size_t> game = FindCheatGame(*file, GameId());
    if (!game)
        return;
    m_ui->FolderBox->addItem(QString());
    for (const TCheatFolder& folder : ReadGameCodes(*file, *game).Folders)
        m_ui->FolderBox->addItem(folder.Name);
}

void TAddCodeDialog::ReadRom()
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
        m_ui->GameInfo->setText(QStringLiteral("%1: %2").arg(path, header.Error));
        return;
    }
    m_rom = header.Header;
    m_ui->GameBox->setEditText(m_rom->Id);
    m_ui->GameInfo->setText(QStringLiteral("%1, header CRC %2").arg(m_rom->Title, CrcText(m_rom->Crc)));
    ReadFolders();
}
