#pragma once
// Everything the main dialog asks the user through a window of its own: file choosers, message
// boxes, the colour chooser, nested modal dialogs, and ending the program. The program uses
// QtUiServices; tests answer through their own implementation.
#include <optional>

#include <QColor>
#include <QString>
#include <QStringList>

#include "app/viewer_settings.h"

class QAction;
class QDialog;
class QMenu;
class QPoint;
class QWidget;

namespace tess::app {

enum class MessageIcon { Stop, Exclamation, Information };

// A message of this many lines or more is shown scrolling in a box of a fixed size.
inline constexpr qsizetype kLongTextLines = 24;

struct FileChoice {
    QString path;
    int filterIndex = 0;  // which entry of the filter list was chosen
};

class IUiServices {
public:
    virtual ~IUiServices() = default;
    // An existing file; nullopt when cancelled. defaultSuffix names the type's extension, which the
    // caller adds itself to a name typed without one.
    virtual std::optional<FileChoice> chooseOpenFile(QWidget* parent, const QStringList& filters,
                                                     const QString& defaultSuffix) = 0;
    // A destination (no overwrite prompt), offered as suggestedName (may be empty); nullopt when
    // cancelled.
    virtual std::optional<FileChoice> chooseSaveFile(QWidget* parent, const QStringList& filters,
                                                     const QString& defaultSuffix, const QString& suggestedName) = 0;
    virtual void messageBox(QWidget* parent, const QString& text, const QString& caption, MessageIcon icon) = 0;
    // The chosen colour, or nullopt when cancelled.
    virtual std::optional<QColor> chooseColor(QWidget* parent, const QColor& initial) = 0;
    // An existing folder, or nullopt when cancelled.
    virtual std::optional<QString> chooseFolder(QWidget* parent, const QString& title) = 0;
    // Runs a nested dialog modally.
    virtual void runModal(QDialog& dialog) = 0;
    // Ends the program with this exit status once control returns to the event loop.
    virtual void endProgram(int status) = 0;
    // Shows a context menu at the screen position; the action chosen, or null.
    virtual QAction* popupMenu(QMenu& menu, const QPoint& globalPos);
    // A file came from elsewhere (the command line, a drop): later choosers may start beside it.
    virtual void rememberFolderOf(const QString& path) { (void)path; }
    // What the window remembers between runs.
    virtual ViewerSettings& settings() = 0;
};

class QtUiServices final : public IUiServices {
public:
    // Qt's own choosers would keep their state in settings of their own; the program keeps only
    // its ViewerSettings, so from here on such settings are neither read nor written. The open
    // chooser starts in the folder of the last file opened, the save chooser in that of the last
    // file saved, as the settings remember them.
    explicit QtUiServices(const QString& settingsPath = ViewerSettings::defaultPath());

    std::optional<FileChoice> chooseOpenFile(QWidget* parent, const QStringList& filters,
                                             const QString& defaultSuffix) override;
    std::optional<FileChoice> chooseSaveFile(QWidget* parent, const QStringList& filters,
                                             const QString& defaultSuffix, const QString& suggestedName) override;
    void messageBox(QWidget* parent, const QString& text, const QString& caption, MessageIcon icon) override;
    std::optional<QColor> chooseColor(QWidget* parent, const QColor& initial) override;
    std::optional<QString> chooseFolder(QWidget* parent, const QString& title) override;
    void runModal(QDialog& dialog) override;
    void endProgram(int status) override;

    // A file was dropped or given on the command line: the open chooser starts beside it from now on.
    void rememberFolderOf(const QString& path) override;
    ViewerSettings& settings() override { return settings_; }

private:
    std::optional<FileChoice> runFileDialog(QWidget* parent, const QStringList& filters, bool save,
                                            const QString& suggestedName);
    ViewerSettings settings_;
};

}  // namespace tess::app
