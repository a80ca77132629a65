#pragma once
// Everything the main dialog asks the user through a window of its own: file choosers, message
// boxes, the colour chooser, nested modal dialogs, and ending the program. The program uses
// QtUiServices; tests answer through their own implementation.
#include <optional>

#include <QColor>
#include <QString>
#include <QStringList>

class QDialog;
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
    // A destination (no overwrite prompt); nullopt when cancelled.
    virtual std::optional<FileChoice> chooseSaveFile(QWidget* parent, const QStringList& filters,
                                                     const QString& defaultSuffix) = 0;
    virtual void messageBox(QWidget* parent, const QString& text, const QString& caption, MessageIcon icon) = 0;
    // The chosen colour, or nullopt when cancelled.
    virtual std::optional<QColor> chooseColor(QWidget* parent, const QColor& initial) = 0;
    // Runs a nested dialog modally.
    virtual void runModal(QDialog& dialog) = 0;
    // Ends the program with this exit status once control returns to the event loop.
    virtual void endProgram(int status) = 0;
};

class QtUiServices final : public IUiServices {
public:
    // Qt's own choosers remember folders and custom colours in the user's settings; the program
    // keeps nothing between runs, so from here on such settings are neither read nor written.
    QtUiServices();

    std::optional<FileChoice> chooseOpenFile(QWidget* parent, const QStringList& filters,
                                             const QString& defaultSuffix) override;
    std::optional<FileChoice> chooseSaveFile(QWidget* parent, const QStringList& filters,
                                             const QString& defaultSuffix) override;
    void messageBox(QWidget* parent, const QString& text, const QString& caption, MessageIcon icon) override;
    std::optional<QColor> chooseColor(QWidget* parent, const QColor& initial) override;
    void runModal(QDialog& dialog) override;
    void endProgram(int status) override;
};

}  // namespace tess::app
