#pragma once
// Everything the main dialog asks the user through a window of its own: file choosers, message
// boxes, the colour chooser, nested modal dialogs, and ending the program. The program uses
// QtUiServices; tests answer through their own implementation.
#include <optional>

#include <QColor>
#include <QString>
#include <QStringList>

class QAction;
class QDialog;
class QMenu;
class QPoint;
class QWidget;

namespace tess::app {

enum class MessageIcon { Stop, Exclamation, Information };

struct FileChoice {
    QString path;
    int filterIndex = 0;  // which entry of the filter list was chosen
};

class IUiServices {
public:
    virtual ~IUiServices() = default;
    // An existing file; nullopt when cancelled. defaultSuffix is appended to a name typed without
    // an extension.
    virtual std::optional<FileChoice> chooseOpenFile(QWidget* parent, const QStringList& filters,
                                                     const QString& defaultSuffix) = 0;
    // A destination (no overwrite prompt), offered as suggestedName (may be empty); nullopt when
    // cancelled.
    virtual std::optional<FileChoice> chooseSaveFile(QWidget* parent, const QStringList& filters,
                                                     const QString& defaultSuffix, const QString& suggestedName) = 0;
    virtual void messageBox(QWidget* parent, const QString& text, const QString& caption, MessageIcon icon) = 0;
    // The chosen colour, or nullopt when cancelled.
    virtual std::optional<QColor> chooseColor(QWidget* parent, const QColor& initial) = 0;
    // Runs a nested dialog modally.
    virtual void runModal(QDialog& dialog) = 0;
    // Ends the program with this exit status once control returns to the event loop.
    virtual void endProgram(int status) = 0;
    // Shows a context menu at the screen position; the action chosen, or null.
    virtual QAction* popupMenu(QMenu& menu, const QPoint& globalPos);
    // A file came from elsewhere (the command line, a drop): later choosers may start beside it.
    virtual void rememberFolderOf(const QString& path) { (void)path; }
};

class QtUiServices final : public IUiServices {
public:
    // Qt's own choosers remember folders and custom colours in the user's settings; the program
    // keeps nothing between runs, so from here on such settings are neither read nor written.
    // Within a run, every chooser starts in the folder of the last file chosen.
    QtUiServices();

    std::optional<FileChoice> chooseOpenFile(QWidget* parent, const QStringList& filters,
                                             const QString& defaultSuffix) override;
    std::optional<FileChoice> chooseSaveFile(QWidget* parent, const QStringList& filters,
                                             const QString& defaultSuffix, const QString& suggestedName) override;
    void messageBox(QWidget* parent, const QString& text, const QString& caption, MessageIcon icon) override;
    std::optional<QColor> chooseColor(QWidget* parent, const QColor& initial) override;
    void runModal(QDialog& dialog) override;
    void endProgram(int status) override;

    // Where the next chooser starts: the folder of the last choice, or the current folder.
    QString startFolder() const { return lastFolder_; }
    // A file was chosen, dropped or given on the command line: choosers start beside it from now on.
    void rememberFolderOf(const QString& path) override;

private:
    std::optional<FileChoice> runFileDialog(QWidget* parent, const QStringList& filters, const QString& defaultSuffix,
                                            bool save, const QString& suggestedName);
    QString lastFolder_;
};

}  // namespace tess::app
