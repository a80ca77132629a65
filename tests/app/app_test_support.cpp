/*
 * Stands in for the user at the program's window, so a test can drive it alone. ScriptedUi logs
 * what the window asks and replies from queues, while WindowTest builds the window around that
 * object and sends it mouse clicks. Order matters: a test queues the reply first and then makes
 * the click that asks for it. The model and bitmap builders return file bytes, which writeFile
 * puts into the test's temporary folder for the window to open.
 */
#include "tests/app/app_test_support.h"

#include <QAbstractButton>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QListWidget>
#include <QTest>

#include "app/resource.h"
#include "tests/support/mdx_builder.h"
#include "tests/support/x_display.h"

namespace tess::app::test {

using tess::test::GeosetDesc;
using tess::test::MdxBuilder;
using tess::test::NodeDesc;
using tess::test::QuaternionTrack;

namespace {

// An empty queue and a queued nullopt both read as a cancelled chooser, but only the queued one is
// used up. A test can thus cancel the first question and answer the second.
std::optional<FileChoice> nextAnswer(std::deque<std::optional<FileChoice>>& answers) {
    if (answers.empty()) return std::nullopt;
    // The front entry is copied out before pop_front destroys it.
    const bool cancelled = !answers.front().has_value();
    FileChoice choice = cancelled ? FileChoice{} : *answers.front();
    answers.pop_front();
    if (cancelled) return std::nullopt;
    return choice;
}

}  // namespace

std::optional<FileChoice> ScriptedUi::chooseOpenFile(QWidget*, const QStringList& filters, const QString&) {
    openFilters.push_back(filters);
    return nextAnswer(openAnswers);
}

std::optional<FileChoice> ScriptedUi::chooseSaveFile(QWidget*, const QStringList& filters, const QString&,
                                                     const QString& suggestedName) {
    saveFilters.push_back(filters);
    suggestedNames.push_back(suggestedName);
    return nextAnswer(saveAnswers);
}

// The box is logged before onBox runs, so the callback already finds it in boxes. The reference it
// gets points into that vector and holds only until another box is added.
void ScriptedUi::messageBox(QWidget*, const QString& text, const QString& caption, MessageIcon icon) {
    boxes.push_back({text, caption, icon});
    if (onBox) onBox(boxes.back());
}

std::optional<QColor> ScriptedUi::chooseColor(QWidget*, const QColor& initial) {
    colorInitials.push_back(initial);
    if (colorAnswers.empty()) return std::nullopt;
    auto answer = colorAnswers.front();
    colorAnswers.pop_front();
    return answer;
}

// Logs the texts of the top level only, then searches the submenus too. The whole of one menu is
// checked before any submenu, and the submenu pushed last is searched first, which decides between
// equal texts.
QAction* ScriptedUi::popupMenu(QMenu& menu, const QPoint&) {
    QStringList texts;
    for (QAction* a : menu.actions()) texts << a->text();
    menus.push_back(texts);
    if (menuAnswers.empty()) return nullptr;
    const QString answer = menuAnswers.front();
    menuAnswers.pop_front();
    std::vector<QMenu*> open = {&menu};
    while (!open.empty()) {
        QMenu* m = open.back();
        open.pop_back();
        for (QAction* a : m->actions()) {
            // A disabled entry, or one in a disabled menu, is passed over as a user could not pick
            // it. If nothing else matches, the result is nullptr, the same as closing the menu.
            if (a->text() == answer && a->isEnabled() && m->isEnabled()) return a;
            if (a->menu() != nullptr) open.push_back(a->menu());
        }
    }
    return nullptr;
}

std::optional<QString> ScriptedUi::chooseFolder(QWidget*, const QString&) {
    if (folderAnswers.empty()) return std::nullopt;
    const QString answer = folderAnswers.front();
    folderAnswers.pop_front();
    if (answer.isEmpty()) return std::nullopt;
    return answer;
}

// The dialog is not executed, so nothing blocks. Without an onModal that accepts it, it keeps
// QDialog's initial result, Rejected.
void ScriptedUi::runModal(QDialog& dialog) {
    modalTitles.push_back(dialog.windowTitle());
    if (onModal) onModal(dialog);
}

namespace {

// A right triangle with legs of 10 along x and y, moved along x by offset. Offsets 0 and 20 span x
// from 0 to 10 and from 20 to 30, so the two do not touch.
GeosetDesc triangle(float offset) {
    return {.vertices = {{offset, 0, 0}, {offset + 10, 0, 0}, {offset, 10, 0}},
            .normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}},
            .uvs = {{0, 0}, {1, 0}, {0, 1}},
            .indices = {0, 1, 2},
            .vertexGroups = {0, 0, 0},
            .matrixGroups = {{0}}};
}

// Turns half a circle about z between time 0 and 3000. Both sequences of twoGeosetModel, 0 to 1000
// and 2000 to 3000, lie between these two keys.
NodeDesc spinningRoot() {
    return {.name = "Root",
            .objectId = 0,
            .rotation = QuaternionTrack{.interpolation = 1,
                                        .keys = {{.time = 0, .value = {0, 0, 0, 1}},
                                                 {.time = 3000, .value = {0, 0, 1, 0}}}}};
}

}  // namespace

std::vector<uint8_t> twoGeosetModel() {
    return MdxBuilder()
        .model("Box")
        .sequences({{.name = "Stand", .start = 0, .end = 1000}, {.name = "Walk", .start = 2000, .end = 3000}})
        .geosets({triangle(0), triangle(20)})
        .bones({spinningRoot()})
        .pivots({{0, 0, 0}})
        .build();
}

// One geoset and three sequences against two and two: both list counts change when this model
// replaces the other, so rows left over from the first would show.
std::vector<uint8_t> oneGeosetModel() {
    return MdxBuilder()
        .model("Tri")
        .sequences({{.name = "A", .start = 100, .end = 200},
                    {.name = "B", .start = 300, .end = 400},
                    {.name = "C", .start = 500, .end = 600}})
        .geosets({triangle(5)})
        .bones({spinningRoot()})
        .pivots({{0, 0, 0}})
        .build();
}

std::vector<uint8_t> endlessSequenceModel() {
    return MdxBuilder()
        .model("Endless")
        .sequences({{.name = "Stand", .start = 0, .end = 1000000000}})
        .geosets({triangle(0)})
        .bones({spinningRoot()})
        .pivots({{0, 0, 0}})
        .build();
}

std::vector<uint8_t> emptyModel() { return MdxBuilder().model("Nothing").build(); }

std::vector<uint8_t> bmp32(const std::vector<std::array<uint8_t, 4>>& pixels) {
    tess::test::ByteWriter w;
    // The file size counts the 54 header bytes and four bytes per pixel, so one pixel gives 58.
    // Such rows are multiples of four already and need no padding.
    const uint32_t size = 54 + 4 * static_cast<uint32_t>(pixels.size());
    w.tag("BM").u32(size).u32(0).u32(54);
    w.u32(40).i32(static_cast<int32_t>(pixels.size())).i32(1).u16(1).u16(32).u32(0).u32(4 * static_cast<uint32_t>(pixels.size()));
    w.i32(2835).i32(2835).u32(0).u32(0);
    for (const auto& p : pixels) w.u8(p[0]).u8(p[1]).u8(p[2]).u8(p[3]);
    return w.take();
}

std::vector<uint8_t> bmp24(const std::vector<std::array<uint8_t, 3>>& pixels) {
    tess::test::ByteWriter w;
    // Rounds the row up to a multiple of four: one pixel has 3 bytes and takes 4, two have 6 and
    // take 8. The rest is filled with zeros after the pixels.
    const uint32_t row = (3 * static_cast<uint32_t>(pixels.size()) + 3) & ~3u;
    w.tag("BM").u32(54 + row).u32(0).u32(54);
    w.u32(40).i32(static_cast<int32_t>(pixels.size())).i32(1).u16(1).u16(24).u32(0).u32(row);
    w.i32(2835).i32(2835).u32(0).u32(0);
    for (const auto& p : pixels) w.u8(p[0]).u8(p[1]).u8(p[2]);
    w.zeros(row - 3 * pixels.size());
    return w.take();
}

// FAIL and GTEST_SKIP both return from here, and the test body then does not run. A missing
// display is a failure only where one was promised. TearDown still runs, with dlg null.
void WindowTest::SetUp() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        if (tess::test::displayRequired())
            FAIL() << "an X display was promised, but the platform is " << QGuiApplication::platformName().toStdString();
        GTEST_SKIP() << "needs an X display with OpenGL (run under xvfb-run); platform is "
                     << QGuiApplication::platformName().toStdString();
    }
    ASSERT_TRUE(dir.isValid());
    direct3DCreate = [] { return std::make_unique<HeadlessDirect3D>(); };
}

// The window goes first, while the scripted ui it was given and the members of a derived fixture
// still exist.
void WindowTest::TearDown() { dlg.reset(); }

// With openGl the services keep their own default factory. The ASSERT leaves only this function,
// so the calling test goes on after a failure.
void WindowTest::createWindow(bool openGl) {
    PreviewServices services;
    if (!openGl) services.direct3DCreate = direct3DCreate;
    dlg = std::make_unique<CMainDialog>(nullptr, ui, std::move(services));
    dlg->setStartupModel(startupModel);
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    // The window is not activated: tests run side by side on one display, and activation would
    // move between their windows. Focus events a test needs are sent to the control itself.
}

QString WindowTest::writeFile(const QString& name, const std::vector<uint8_t>& bytes) const {
    const QString path = dir.filePath(name);
    QFile file(path);
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // The file is closed, and so flushed, when it goes out of scope.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    return path;
}

void WindowTest::openModel(const QString& path) {
    // Queued before the click: the command asks the chooser while the click is being handled, and
    // an empty queue would cancel it.
    ui.answerOpen(path);
    click(IDC_OPEN_MDX);
}

// Null when the window runs on another kind of device, such as the OpenGL one.
HeadlessDevice* WindowTest::headlessDevice() const { return dynamic_cast<HeadlessDevice*>(dlg->m_pDevice.get()); }

QListWidget* WindowTest::list(int id) const { return qobject_cast<QListWidget*>(dlg->GetDlgItem(id)); }
QAbstractButton* WindowTest::button(int id) const { return qobject_cast<QAbstractButton*>(dlg->GetDlgItem(id)); }
QLabel* WindowTest::label(int id) const { return qobject_cast<QLabel*>(dlg->GetDlgItem(id)); }
QLineEdit* WindowTest::speedEdit() const { return qobject_cast<QLineEdit*>(dlg->GetDlgItem(IDC_SPEED)); }

// The handler stays in place for later exports until onModal is set again. Dialogs of another type
// are left unanswered.
void WindowTest::acceptExportOptions(std::function<void(ExportOptionsDialog&)> adjust) {
    ui.onModal = [adjust](QDialog& dialog) {
        auto* options = dynamic_cast<ExportOptionsDialog*>(&dialog);
        if (options == nullptr) return;
        if (adjust) adjust(*options);
        options->accept();
    };
}

void WindowTest::clickRow(int id, int row) const {
    QListWidget* l = list(id);
    // Item views take mouse events on their viewport, and visualItemRect is in its coordinates.
    // The row must exist and be in view. In a multi-selection list the click toggles the row, so
    // it also deselects.
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(row)).center());
}

void WindowTest::click(int id) const {
    QAbstractButton* b = button(id);
    ASSERT_NE(b, nullptr) << id;
    QTest::mouseClick(b, Qt::LeftButton);
}

std::vector<std::string> WindowTest::rows(int id) const {
    std::vector<std::string> out;
    for (int i = 0; i < list(id)->count(); ++i) out.push_back(list(id)->item(i)->text().toStdString());
    return out;
}

std::vector<int> WindowTest::selectedRows(int id) const {
    std::vector<int> out;
    for (int i = 0; i < list(id)->count(); ++i)
        if (list(id)->item(i)->isSelected()) out.push_back(i);
    return out;
}

}  // namespace tess::app::test
