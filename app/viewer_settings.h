#pragma once
// What the window remembers from one run to the next: the preview's background and grid, the
// texture folders, the folders the open and save choosers start in, the recent models and the
// export options. One INI file, written by QSettings (numbers in its own form, not the locale's).
#include <memory>

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "app/export_job.h"

class QSettings;

namespace tess::app {

inline constexpr int kRecentModelCount = 8;

class ViewerSettings {
public:
    // Kept in the INI file at path; an empty path keeps them for this run only.
    explicit ViewerSettings(const QString& path = {});
    ~ViewerSettings();
    ViewerSettings(const ViewerSettings&) = delete;
    ViewerSettings& operator=(const ViewerSettings&) = delete;

    // The program's file in the user's configuration folder.
    static QString defaultPath();

    bool darkBackground() const;
    void setDarkBackground(bool on);
    bool groundGrid() const;
    void setGroundGrid(bool on);
    // The preview's own background colour; invalid: the window's colour.
    QColor background() const;
    void setBackground(const QColor& colour);
    // Searched for a model's textures before its own folder and those above it, in order.
    QStringList textureFolders() const;
    void setTextureFolders(const QStringList& folders);
    QString openFolder() const;
    void setOpenFolder(const QString& folder);
    QString saveFolder() const;
    void setSaveFolder(const QString& folder);
    // Newest first, each once, at most kRecentModelCount.
    QStringList recentModels() const;
    void addRecentModel(const QString& path);
    // The export options dialog's last answers (not the sequences checked, which belong to a model).
    ExportChoices exportChoices() const;
    void setExportChoices(const ExportChoices& choices);

private:
    QVariant value(const QString& key, const QVariant& fallback = {}) const;
    void setValue(const QString& key, const QVariant& value);

    std::unique_ptr<QSettings> file_;
    QVariantMap memory_;  // without a file
};

}  // namespace tess::app
