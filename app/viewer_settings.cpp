/*
 * Typed access to remembered settings over one small key-value layer. Getters and setters go
 * through value and setValue, which pick the store: the QSettings in file_ if the constructor made
 * one, otherwise the memory_ map, which is lost with the object. Reads convert leniently, so a
 * missing or malformed entry turns into a default instead of an error. A getter and its setter
 * share a key by spelling alone, so the two strings must change together.
 */
#include "app/viewer_settings.h"

#include <algorithm>

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace tess::app {

ViewerSettings::ViewerSettings(const QString& path) {
    // A null file_ is what selects memory_ for the object's whole life, as nothing sets it later.
    if (!path.isEmpty()) file_ = std::make_unique<QSettings>(path, QSettings::IniFormat);
}

// Defined here because the header only forward-declares QSettings, and unique_ptr needs the
// complete type to delete it. That deletion also writes out changes still pending.
ViewerSettings::~ViewerSettings() = default;

QString ViewerSettings::defaultPath() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // With no configuration folder the result is empty, which the constructor takes as memory
    // only.
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("tessaline/tessaline.ini"));
}

QVariant ViewerSettings::value(const QString& key, const QVariant& fallback) const {
    if (file_) return file_->value(key, fallback);
    return memory_.value(key, fallback);
}

void ViewerSettings::setValue(const QString& key, const QVariant& value) {
    if (file_)
        file_->setValue(key, value);
    else
        memory_.insert(key, value);
}

bool ViewerSettings::darkBackground() const { return value(QStringLiteral("preview/darkBackground"), false).toBool(); }
void ViewerSettings::setDarkBackground(bool on) { setValue(QStringLiteral("preview/darkBackground"), on); }
bool ViewerSettings::groundGrid() const { return value(QStringLiteral("preview/groundGrid"), false).toBool(); }
void ViewerSettings::setGroundGrid(bool on) { setValue(QStringLiteral("preview/groundGrid"), on); }

QColor ViewerSettings::background() const {
    const QColor colour(value(QStringLiteral("preview/background")).toString());
    return colour.isValid() ? colour : QColor();
}
void ViewerSettings::setBackground(const QColor& colour) {
    // name() gives #rrggbb, so any transparency is dropped.
    setValue(QStringLiteral("preview/background"), colour.isValid() ? colour.name() : QString());
}

QStringList ViewerSettings::textureFolders() const {
    return value(QStringLiteral("textures/folders")).toStringList();
}
void ViewerSettings::setTextureFolders(const QStringList& folders) {
    setValue(QStringLiteral("textures/folders"), folders);
}

QString ViewerSettings::openFolder() const { return value(QStringLiteral("folders/open")).toString(); }
void ViewerSettings::setOpenFolder(const QString& folder) { setValue(QStringLiteral("folders/open"), folder); }
QString ViewerSettings::saveFolder() const { return value(QStringLiteral("folders/save")).toString(); }
void ViewerSettings::setSaveFolder(const QString& folder) { setValue(QStringLiteral("folders/save"), folder); }

QStringList ViewerSettings::recentModels() const { return value(QStringLiteral("models/recent")).toStringList(); }

void ViewerSettings::addRecentModel(const QString& path) {
    QStringList recent = recentModels();
    // Removing first keeps each path once and moves a reopened one to the front: a, b, c with c
    // added becomes c, a, b. Paths are compared as plain text, so two spellings of one file stay
    // separate.
    recent.removeAll(path);
    recent.prepend(path);
    while (recent.size() > kRecentModelCount) recent.removeLast();
    setValue(QStringLiteral("models/recent"), recent);
}

ExportChoices ViewerSettings::exportChoices() const {
    ExportChoices c;
    // An INI file hands numbers back as text, so each is parsed here; text that is no number gives
    // the fallback.
    const auto number = [this](const char* key, double fallback) {
        bool ok = false;
        const double v = value(QStringLiteral("export/") + QLatin1String(key), fallback).toDouble(&ok);
        return ok ? v : fallback;
    };
    // Clamped before use as the enum, so a hand-edited -1 reads as 0.
    c.sizing = static_cast<ExportChoices::Sizing>(
        std::clamp(static_cast<int>(number("sizing", 0)), 0, static_cast<int>(ExportChoices::Sizing::Height)));
    c.scale = number("scale", c.scale);
    c.height = number("height", c.height);
    c.framesPerSecond = number("framesPerSecond", c.framesPerSecond);
    // Passing through double keeps whole numbers exact up to 2^53.
    c.frameBudget = static_cast<int64_t>(number("frameBudget", static_cast<double>(c.frameBudget)));
    c.memoryBudgetMb = number("memoryBudgetMb", c.memoryBudgetMb);
    // A remembered list of sequences would name another model's: "checked" comes back as "selected".
    const int sequences = static_cast<int>(number("sequences", 0));
    // Any number other than All's, including the 0 used when the key is missing, gives Selected.
    c.sequences = sequences == static_cast<int>(ExportChoices::Sequences::All) ? ExportChoices::Sequences::All
                                                                               : ExportChoices::Sequences::Selected;
    c.player = value(QStringLiteral("export/player"), false).toBool();
    // Any text but "iqm", or none, reads as Md3.
    c.format = value(QStringLiteral("export/format")).toString() == QStringLiteral("iqm") ? OutputFormat::Iqm : OutputFormat::Md3;
    return c;
}

void ViewerSettings::setExportChoices(const ExportChoices& c) {
    setValue(QStringLiteral("export/sizing"), static_cast<int>(c.sizing));
    setValue(QStringLiteral("export/scale"), c.scale);
    setValue(QStringLiteral("export/height"), c.height);
    setValue(QStringLiteral("export/framesPerSecond"), c.framesPerSecond);
    // qlonglong is a type QVariant takes directly, whichever type int64_t names on the platform.
    setValue(QStringLiteral("export/frameBudget"), static_cast<qlonglong>(c.frameBudget));
    setValue(QStringLiteral("export/memoryBudgetMb"), c.memoryBudgetMb);
    setValue(QStringLiteral("export/sequences"), static_cast<int>(c.sequences));
    setValue(QStringLiteral("export/player"), c.player);
    setValue(QStringLiteral("export/format"), QString::fromLatin1(outputFormatName(c.format)));
}

}  // namespace tess::app
