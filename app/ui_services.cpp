/*
 * Asks the user through Qt windows that block until answered, and turns a cancelled chooser into
 * nullopt. Opening and saving share one file dialog routine, which starts in the remembered folder
 * and updates it only after an accepted choice, so a folder picked for opening also serves the
 * next save. Building the object changes QSettings paths for the whole process, not just for this
 * instance.
 */
#include "app/ui_services.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>

namespace tess::app {

std::optional<FileChoice> QtUiServices::runFileDialog(QWidget* parent, const QStringList& filters,
                                                      const QString& defaultSuffix, bool save,
                                                      const QString& suggestedName) {
    QFileDialog chooser(parent);
    // While nothing has been remembered yet, Qt picks the starting directory itself.
    if (!lastFolder_.isEmpty()) chooser.setDirectory(lastFolder_);
    if (!suggestedName.isEmpty()) chooser.selectFile(suggestedName);
    chooser.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    chooser.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    chooser.setOption(QFileDialog::DontConfirmOverwrite, save);
    chooser.setNameFilters(filters);
    chooser.setDefaultSuffix(defaultSuffix);
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return std::nullopt;
    rememberFolderOf(chooser.selectedFiles().front());
    // indexOf gives -1 when the selected filter is not in the list, as with an empty list; max
    // turns that into entry 0. If two entries have the same text, the first one's index is
    // reported.
    return FileChoice{chooser.selectedFiles().front(),
                      std::max(0, static_cast<int>(filters.indexOf(chooser.selectedNameFilter())))};
}

// The path is made absolute here, so a relative one from the command line keeps its meaning if the
// current directory changes later. The file need not exist.
void QtUiServices::rememberFolderOf(const QString& path) { lastFolder_ = QFileInfo(path).absolutePath(); }

QtUiServices::QtUiServices() {
    // A folder that cannot exist: reading finds nothing and writing fails quietly, so nothing is
    // read from or left in the user's settings.
    const QString nowhere = QStringLiteral("/dev/null/settings");
    // setPath affects only QSettings objects created afterwards, so this must run before the first
    // chooser opens.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, nowhere);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, nowhere);
}

std::optional<FileChoice> QtUiServices::chooseOpenFile(QWidget* parent, const QStringList& filters,
                                                       const QString& defaultSuffix) {
    return runFileDialog(parent, filters, defaultSuffix, false, QString());
}

std::optional<FileChoice> QtUiServices::chooseSaveFile(QWidget* parent, const QStringList& filters,
                                                       const QString& defaultSuffix, const QString& suggestedName) {
    return runFileDialog(parent, filters, defaultSuffix, true, suggestedName);
}

void QtUiServices::messageBox(QWidget* parent, const QString& text, const QString& caption, MessageIcon icon) {
    const QMessageBox::Icon shown = icon == MessageIcon::Stop          ? QMessageBox::Critical
                                    : icon == MessageIcon::Exclamation ? QMessageBox::Warning
                                                                       : QMessageBox::Information;
    QMessageBox box(shown, caption, text, QMessageBox::Ok, parent);
    box.exec();
}

// On cancel the initial colour is not handed back, so a caller can tell a dismissed chooser from
// one accepted unchanged.
std::optional<QColor> QtUiServices::chooseColor(QWidget* parent, const QColor& initial) {
    QColorDialog chooser(initial, parent);
    if (chooser.exec() != QDialog::Accepted) return std::nullopt;
    return chooser.selectedColor();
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
