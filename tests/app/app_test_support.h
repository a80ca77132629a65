#pragma once
// What the window tests share: a scripted stand-in for the choosers and boxes, the window on a
// headless or OpenGL device, and small model and bitmap files on disk.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QString>
#include <QTemporaryDir>

#include "app/export_options_dialog.h"
#include "app/main_dialog.h"
#include "app/ui_services.h"
#include "preview/headless_device.h"

class QAbstractButton;
class QLabel;
class QLineEdit;
class QListWidget;

namespace tess::app::test {

struct ShownBox {
    QString text;
    QString caption;
    MessageIcon icon;
};

// Answers every question from queues filled by the test; an empty queue means "cancel".
class ScriptedUi final : public IUiServices {
public:
    std::deque<std::optional<FileChoice>> openAnswers;
    std::deque<std::optional<FileChoice>> saveAnswers;
    std::deque<std::optional<QColor>> colorAnswers;
    // Runs while a box is "open", e.g. to look at the window's state at that moment.
    std::function<void(const ShownBox&)> onBox;
    std::function<void(QDialog&)> onModal;

    std::vector<ShownBox> boxes;
    std::vector<QStringList> openFilters, saveFilters;
    std::vector<QString> suggestedNames;
    std::vector<QColor> colorInitials;
    std::vector<QString> modalTitles;
    std::optional<int> endStatus;

    void answerOpen(const QString& path) { openAnswers.push_back(FileChoice{path, 0}); }
    void answerSave(const QString& path, int filterIndex = 0) { saveAnswers.push_back(FileChoice{path, filterIndex}); }

    std::optional<FileChoice> chooseOpenFile(QWidget*, const QStringList& filters, const QString&) override;
    std::optional<FileChoice> chooseSaveFile(QWidget*, const QStringList& filters, const QString&,
                                             const QString& suggestedName) override;
    void messageBox(QWidget*, const QString& text, const QString& caption, MessageIcon icon) override;
    std::optional<QColor> chooseColor(QWidget*, const QColor& initial) override;
    std::deque<QString> folderAnswers;  // an empty one cancels
    std::optional<QString> chooseFolder(QWidget*, const QString&) override;
    void runModal(QDialog& dialog) override;
    void endProgram(int status) override { endStatus = status; }
    // Chooses the action with the next answer's text, in the menu or its submenus; an empty queue
    // closes the menu.
    QAction* popupMenu(QMenu& menu, const QPoint& globalPos) override;
    std::deque<QString> menuAnswers;
    std::vector<QStringList> menus;  // the texts of every menu shown
    // Kept for the test's run only, unless a test points it at a file.
    std::unique_ptr<ViewerSettings> remembered = std::make_unique<ViewerSettings>();
    ViewerSettings& settings() override { return *remembered; }
};

// The models the tests open: two geosets and two sequences, and a smaller one to replace it.
std::vector<uint8_t> twoGeosetModel();
std::vector<uint8_t> oneGeosetModel();
// One triangle and a sequence of 10^9 ms, as damaged files claim.
std::vector<uint8_t> endlessSequenceModel();
// A file with neither sequences nor geosets.
std::vector<uint8_t> emptyModel();

// An uncompressed 32-bit BMP (54-byte headers, no palette) from B, G, R, A quadruples, one row.
std::vector<uint8_t> bmp32(const std::vector<std::array<uint8_t, 4>>& pixels);
// A 24-bit BMP with one row of B, G, R triples (rows padded to four bytes).
std::vector<uint8_t> bmp24(const std::vector<std::array<uint8_t, 3>>& pixels);

// A window on a device the test chooses, shown and initialised, with its files in a temporary
// folder. Skips without an X display.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds and shows the window; headless unless an OpenGL device is asked for.
    void createWindow(bool openGl = false);
    QString writeFile(const QString& name, const std::vector<uint8_t>& bytes) const;
    void openModel(const QString& path);

    HeadlessDevice* headlessDevice() const;
    QListWidget* list(int id) const;
    QAbstractButton* button(int id) const;
    QLabel* label(int id) const;
    QLineEdit* speedEdit() const;
    // Answers the game-ready export's options dialog with OK, after adjust has changed its fields.
    void acceptExportOptions(std::function<void(ExportOptionsDialog&)> adjust = {});
    void click(int id) const;
    // Clicks a row the way a user does, so the list's own notification runs.
    void clickRow(int id, int row) const;
    std::vector<std::string> rows(int id) const;
    std::vector<int> selectedRows(int id) const;

    QTemporaryDir dir;
    ScriptedUi ui;
    // Replaces the headless Direct3D object's factory before createWindow().
    std::function<std::unique_ptr<IDirect3D>()> direct3DCreate;
    std::unique_ptr<CMainDialog> dlg;
    // Given to the window as the command line's model before it is shown.
    QString startupModel;
};

}  // namespace tess::app::test

// Readable failure messages for the Qt values the tests compare.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QColor& c, std::ostream* os) { *os << c.name(QColor::HexArgb).toStdString(); }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << l.join(" | ").toStdString(); }
QT_END_NAMESPACE
