#pragma once
// The folders searched for a model's textures before its own folder and those above it, as the
// command line's --textures gives them: added, removed and put in order here.
#include <QDialog>
#include <QStringList>

class QListWidget;

namespace tess::app {

class IUiServices;

class TextureFoldersDialog : public QDialog {
public:
    TextureFoldersDialog(QWidget* parent, IUiServices& ui, const QStringList& folders);
    // In the order they are searched.
    QStringList folders() const;
    // The dialog's own buttons, for the window's tests.
    void addFolder();
    void removeSelected();
    void moveSelectedUp();

private:
    IUiServices& ui_;
    QListWidget* list_ = nullptr;
};

}  // namespace tess::app
