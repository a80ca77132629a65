/*
 * Edits an ordered list of texture folders. The list widget is the only store: the constructor
 * fills it, the buttons change it in place, and folders() reads it back from top to bottom. OK and
 * Cancel only set the dialog's result, so the caller has to check that before taking the list.
 */
#include "app/texture_folders_dialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "app/ui_services.h"

namespace tess::app {

TextureFoldersDialog::TextureFoldersDialog(QWidget* parent, IUiServices& ui, const QStringList& folders)
    : QDialog(parent), ui_(ui) {
    setWindowTitle(QStringLiteral("Texture Folders"));
    auto* text = new QLabel(QStringLiteral("Textures are looked for under these folders, in this order, then beside "
                                           "the model and in the folders above it. Add the folder the game's files were "
                                           "extracted to (the one holding Textures and ReplaceableTextures)."),
                            this);
    text->setWordWrap(true);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("folders"));
    list_->addItems(folders);
    auto* add = new QPushButton(QStringLiteral("Add..."), this);
    auto* remove = new QPushButton(QStringLiteral("Remove"), this);
    auto* up = new QPushButton(QStringLiteral("Move Up"), this);
    // Push buttons in a dialog are auto-default, and Enter could press one of these instead of OK.
    for (QPushButton* b : {add, remove, up}) b->setAutoDefault(false);
    connect(add, &QPushButton::clicked, this, [this] { addFolder(); });
    connect(remove, &QPushButton::clicked, this, [this] { removeSelected(); });
    connect(up, &QPushButton::clicked, this, [this] { moveSelectedUp(); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(text, 0, 0, 1, 2);
    // The list spans rows 1 to 4; the stretch on the empty row 4 keeps the three buttons together
    // at the top.
    grid->addWidget(list_, 1, 0, 4, 1);
    grid->addWidget(add, 1, 1);
    grid->addWidget(remove, 2, 1);
    grid->addWidget(up, 3, 1);
    grid->setRowStretch(4, 1);
    grid->addWidget(buttons, 5, 0, 1, 2);
    resize(520, 300);
}

QStringList TextureFoldersDialog::folders() const {
    QStringList out;
    for (int i = 0; i < list_->count(); ++i) out << list_->item(i)->text();
    return out;
}

void TextureFoldersDialog::addFolder() {
    const std::optional<QString> folder = ui_.chooseFolder(this, QStringLiteral("Add a Texture Folder"));
    // Nothing is added when no folder was chosen.
    if (!folder || folder->isEmpty()) return;
    // Cleaning first lets the duplicate check see through spelling: "/data/x/../game/" becomes
    // "/data/game".
    const QString clean = QDir::cleanPath(*folder);
    if (!folders().contains(clean)) list_->addItem(clean);
}

// takeItem hands ownership to the caller, hence the delete; with no current row it returns null,
// which delete ignores.
void TextureFoldersDialog::removeSelected() { delete list_->takeItem(list_->currentRow()); }

void TextureFoldersDialog::moveSelectedUp() {
    const int row = list_->currentRow();
    // Covers both the top row (0) and no current row (-1).
    if (row <= 0) return;
    list_->insertItem(row - 1, list_->takeItem(row));
    // The selection follows the moved folder, so repeated presses carry it further up.
    list_->setCurrentRow(row - 1);
}

}  // namespace tess::app
