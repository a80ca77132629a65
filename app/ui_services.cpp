#include "app/ui_services.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QSettings>

namespace tess::app {

std::optional<FileChoice> QtUiServices::runFileDialog(QWidget* parent, const QStringList& filters, bool save,
                                                      const QString& suggestedName) {
    QFileDialog chooser(parent);
    const QString folder = save ? settings_.saveFolder() : settings_.openFolder();
    if (!folder.isEmpty()) chooser.setDirectory(folder);
    if (!suggestedName.isEmpty()) chooser.selectFile(suggestedName);
    chooser.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    chooser.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    chooser.setOption(QFileDialog::DontConfirmOverwrite, save);
    chooser.setNameFilters(filters);
    // No default extension here: the chooser would add it whatever type is chosen (a package
    // folder typed as "pkgdir" would become "pkgdir.md3"); the window adds the type's own.
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return std::nullopt;
    const QString chosen = chooser.selectedFiles().front();
    if (save)
        settings_.setSaveFolder(QFileInfo(chosen).absolutePath());
    else
        settings_.setOpenFolder(QFileInfo(chosen).absolutePath());
    return FileChoice{chosen, std::max(0, static_cast<int>(filters.indexOf(chooser.selectedNameFilter())))};
}

void QtUiServices::rememberFolderOf(const QString& path) { settings_.setOpenFolder(QFileInfo(path).absolutePath()); }

QtUiServices::QtUiServices(const QString& settingsPath) : settings_(settingsPath) {
    // A folder that cannot exist: reading finds nothing and writing fails quietly, so nothing is
    // read from or left in settings of Qt's own.
    const QString nowhere = QStringLiteral("/dev/null/settings");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, nowhere);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, nowhere);
}

std::optional<FileChoice> QtUiServices::chooseOpenFile(QWidget* parent, const QStringList& filters,
                                                       const QString& defaultSuffix) {
    (void)defaultSuffix;
    return runFileDialog(parent, filters, false, QString());
}

std::optional<FileChoice> QtUiServices::chooseSaveFile(QWidget* parent, const QStringList& filters,
                                                       const QString& defaultSuffix, const QString& suggestedName) {
    (void)defaultSuffix;
    return runFileDialog(parent, filters, true, suggestedName);
}

void QtUiServices::messageBox(QWidget* parent, const QString& text, const QString& caption, MessageIcon icon) {
    const QMessageBox::Icon shown = icon == MessageIcon::Stop          ? QMessageBox::Critical
                                    : icon == MessageIcon::Exclamation ? QMessageBox::Warning
                                                                       : QMessageBox::Information;
    // A long text (an export's report for a player package runs to dozens of lines) scrolls in a
    // box of a fixed size rather than growing past the screen.
    if (text.count(u'\n') < kLongTextLines) {
        QMessageBox box(shown, caption, text, QMessageBox::Ok, parent);
        box.exec();
        return;
    }
    QDialog box(parent);
    box.setWindowTitle(caption);
    auto* view = new QPlainTextEdit(text, &box);
    view->setReadOnly(true);
    view->setObjectName(QStringLiteral("text"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    auto* layout = new QVBoxLayout(&box);
    layout->addWidget(view);
    layout->addWidget(buttons);
    box.resize(640, 420);
    box.exec();
}

// On cancel the initial colour is not handed back, so a caller can tell a dismissed chooser from
// one accepted unchanged.
std::optional<QColor> QtUiServices::chooseColor(QWidget* parent, const QColor& initial) {
    QColorDialog chooser(initial, parent);
    if (chooser.exec() != QDialog::Accepted) return std::nullopt;
    return chooser.selectedColor();
}

std::optional<QString> QtUiServices::chooseFolder(QWidget* parent, const QString& title) {
    QFileDialog chooser(parent, title, settings_.openFolder());
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setOption(QFileDialog::ShowDirsOnly, true);
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return std::nullopt;
    return chooser.selectedFiles().front();
}

// A default on the interface, inherited by implementations that do not override it; exec blocks
// until the menu closes.
QAction* IUiServices::popupMenu(QMenu& menu, const QPoint& globalPos) { return menu.exec(globalPos); }

void QtUiServices::runModal(QDialog& dialog) { dialog.exec(); }

void QtUiServices::endProgram(int status) {
    // Leaves every running event loop, nested ones included, so a failure inside a chooser's loop
    // still ends the program.
    QCoreApplication::exit(status);
}

}  // namespace tess::app
