/*
 * Builds the viewer's added controls as children of the dialog, then moves or stretches the
 * dialog's direct children as the window grows. Each added control is placed from a rectangle in
 * dialog units and tagged with its numeric id, which the layout later reads back to choose an
 * anchor. The controls therefore have to exist in their places before the layout captures them.
 * Resizing works from the captured rectangles rather than the current ones, so repeated resizes do
 * not add up.
 */
#include "app/viewer_controls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QLineEdit>
#include <QPixmap>
#include <QTreeWidget>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

#include "app/resource.h"
#include "materials/team_colour.h"

namespace tess::app {

namespace {

// Returns the widget in its own type, so that creating, placing and storing a control fit in one
// expression.
template <class W>
W* place(W* widget, int id, const char* symbol, const QRect& du, DialogBaseUnits units) {
    widget->setObjectName(QString::fromUtf8(symbol));
    // GrowingLayout::capture picks anchors by this property; a widget without it reads as id 0
    // there.
    widget->setProperty("controlId", id);
    widget->setGeometry(mapDialogRect(du, units));
    return widget;
}

QPushButton* flatButton(QDialog& dialog, const char* text) {
    auto* button = new QPushButton(QString::fromUtf8(text), &dialog);
    // A push button in a QDialog is auto-default unless told otherwise, and Enter typed in a field
    // such as the speed factor could then click it.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

// The dialog, as parent, owns every widget made here; the returned struct only borrows the
// pointers and must not be used after the dialog is gone.
ViewerControls createViewerControls(QDialog& dialog, QButtonGroup& textureGroup, DialogBaseUnits units,
                                    QWidget* lastInTabOrder) {
    ViewerControls c;
    c.gameReadyExport = place(flatButton(dialog, "Game-Ready Export..."), IDC_GAME_READY_EXPORT,
                              "IDC_GAME_READY_EXPORT", {16, 261, 112, 13}, units);
    c.gameReadyExport->setToolTip(QStringLiteral("An MD3 the engine loads, lights and culls correctly, or a game "
                                                 "package with its skins, shaders and textures"));
    c.darkBackground = place(new QCheckBox(QStringLiteral("Dark background"), &dialog), IDC_DARK_BACKGROUND,
                             "IDC_DARK_BACKGROUND", {18, 280, 66, 11}, units);
    c.groundGrid = place(new QCheckBox(QStringLiteral("Ground grid"), &dialog), IDC_GROUND_GRID, "IDC_GROUND_GRID",
                         {86, 280, 52, 11}, units);
    c.viewMenu = place(flatButton(dialog, "View"), IDC_VIEW_MENU, "IDC_VIEW_MENU", {140, 278, 34, 13}, units);

    // Below the Scene Textures group, which has no room left inside.
    c.modelTextures = place(new QRadioButton(QStringLiteral("Use Model Textures"), &dialog), IDC_USE_MODEL_TEXTURES,
                            "IDC_USE_MODEL_TEXTURES", {178, 262, 94, 12}, units);
    // Membership of the button group, not a common parent widget, ties this radio button to the
    // other texture modes.
    textureGroup.addButton(c.modelTextures, 3);
    auto* teamLabel = place(new QLabel(QStringLiteral("Team:"), &dialog), IDC_STATIC, "", {188, 280, 22, 10}, units);
    teamLabel->setObjectName(QString());
    c.team = place(new QComboBox(&dialog), IDC_TEAM, "IDC_TEAM", {210, 278, 62, 13}, units);
    // Items go in by team number, so a row's index in the combo box is the team itself.
    for (int team = 0; team < kTeamCount; ++team) {
        const Rgb rgb = teamColour(team);
        QPixmap swatch(12, 12);
        swatch.fill(QColor(rgb.r, rgb.g, rgb.b));
        c.team->addItem(QIcon(swatch), QString::fromUtf8(teamName(team)));
    }
    c.team->setToolTip(QStringLiteral("The player whose team colour and glow the model's textures show"));
    teamLabel->setBuddy(c.team);

    // The timeline, under the preview's frame.
    c.play = place(flatButton(dialog, "Pause"), IDC_PLAY, "IDC_PLAY", {279, 262, 32, 13}, units);
    c.stepBack = place(flatButton(dialog, "<"), IDC_STEP_BACK, "IDC_STEP_BACK", {314, 262, 14, 13}, units);
    c.stepBack->setToolTip(QStringLiteral("One frame back (15 frames per second)"));
    c.stepForward = place(flatButton(dialog, ">"), IDC_STEP_FORWARD, "IDC_STEP_FORWARD", {330, 262, 14, 13}, units);
    c.stepForward->setToolTip(QStringLiteral("One frame on (15 frames per second)"));
    c.speedFactor = place(new QLineEdit(&dialog), IDC_SPEED_FACTOR, "IDC_SPEED_FACTOR", {348, 262, 28, 13}, units);
    c.speedFactor->setToolTip(QStringLiteral(
        "Playing speed as a multiple of real time, 0.05x to 5x (Enter applies): the speed field's 20 is 1x"));
    c.timeline = place(new QSlider(Qt::Horizontal, &dialog), IDC_TIMELINE, "IDC_TIMELINE", {380, 262, 133, 13}, units);
    c.readout = place(new QLabel(QString(), &dialog), IDC_TIME_READOUT, "IDC_TIME_READOUT", {279, 279, 234, 10}, units);
    c.textureStatus =
        place(new QLabel(QString(), &dialog), IDC_TEXTURE_STATUS, "IDC_TEXTURE_STATUS", {279, 290, 234, 9}, units);
    // Rich text lets the status carry a link; the flags below make it work by mouse and keyboard
    // without making the text selectable.
    c.textureStatus->setTextFormat(Qt::RichText);
    c.textureStatus->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);

    // Empty in the first window: it takes the height a taller window gains below the left part.
    c.sequenceTable = place(new QTreeWidget(&dialog), IDC_SEQUENCE_TABLE, "IDC_SEQUENCE_TABLE", {16, 296, 256, 0}, units);
    c.sequenceTable->setHeaderLabels({QStringLiteral("Sequence"), QStringLiteral("Length"), QStringLiteral("Frames"),
                                      QStringLiteral("Loops")});
    c.sequenceTable->setRootIsDecorated(false);
    c.sequenceTable->setSelectionMode(QAbstractItemView::SingleSelection);
    c.sequenceTable->setVisible(false);

    // Each control is chained to the one before it, so the list's order is the tab order. With a
    // null lastInTabOrder only the first link is skipped and the added controls are still chained
    // among themselves.
    QWidget* previous = lastInTabOrder;
    for (QWidget* w : std::initializer_list<QWidget*>{c.gameReadyExport, c.darkBackground, c.groundGrid, c.viewMenu,
                                                      c.modelTextures, c.team, c.play, c.stepBack, c.stepForward,
                                                      c.speedFactor, c.timeline, c.sequenceTable}) {
        if (previous != nullptr) QWidget::setTabOrder(previous, w);
        previous = w;
    }
    return c;
}

// Only direct children are recorded: a control inside a group box keeps its place within that box.
// Capturing again replaces the earlier record, and the geometries of that moment become the new
// baseline.
void GrowingLayout::capture(const QDialog& dialog) {
    items_.clear();
    firstSize_ = dialog.size();
    // Of the template's right half, the preview and its frame grow; what lies under the preview
    // (the speed and zoom rows, their labels, the timeline) moves down with its bottom edge.
    for (QWidget* w : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const int id = w->property("controlId").toInt();
        const auto* group = qobject_cast<const QGroupBox*>(w);
        // Decided by the left edge alone: in a dialog 520 units wide the half is 260, so Play at
        // 279 counts as right and the team box, from 210 to 272, does not.
        const bool rightHalf = w->geometry().left() > firstSize_.width() / 2;
        Anchor anchor = Anchor::Fixed;
        // The order of these tests matters: the timeline and its labels also lie in the right half
        // and would lose their widening if the general rule came first. The preview's frame is
        // recognised by its title text, so changing that title would leave it Fixed, as other
        // group boxes are.
        if (id == IDC_PREVIEW || (group != nullptr && group->title() == QLatin1String("Preview")))
            anchor = Anchor::Grow;
        else if (id == IDC_SEQUENCE_TABLE)
            anchor = Anchor::GrowDown;
        else if (id == IDC_TIMELINE || id == IDC_TIME_READOUT || id == IDC_TEXTURE_STATUS)
            anchor = Anchor::MoveDownGrowRight;
        else if (rightHalf && group == nullptr)
            anchor = Anchor::MoveDown;
        // The pointer is borrowed, so the widget has to live as long as apply may be called.
        items_.push_back({w, w->geometry(), anchor});
    }
}

// A window smaller than the first size counts as no gain, which leaves the first geometries in
// force. For a gain of 100 by 50 pixels, a 400 by 300 preview becomes 500 by 350, and a 200 pixel
// wide timeline becomes 300 wide and sits 50 lower.
void GrowingLayout::apply(const QSize& windowSize) const {
    const int dw = std::max(0, windowSize.width() - firstSize_.width());
    const int dh = std::max(0, windowSize.height() - firstSize_.height());
    for (const Item& item : items_) {
        QRect r = item.first;
        switch (item.anchor) {
            case Anchor::Fixed: break;
            case Anchor::Grow: r.setSize(r.size() + QSize(dw, dh)); break;
            case Anchor::MoveDown: r.translate(0, dh); break;
            case Anchor::MoveDownGrowRight:
                r.translate(0, dh);
                r.setWidth(r.width() + dw);
                break;
            // The top edge stays and the height takes the whole vertical gain; with a font height
            // of 16 pixels the table appears once it is 64 high.
            case Anchor::GrowDown: r.setHeight(r.height() + dh); break;
        }
        item.widget->setGeometry(r);
        // Shown only once the window has room for a few of its rows.
        if (item.anchor == Anchor::GrowDown) item.widget->setVisible(r.height() >= 4 * item.widget->fontMetrics().height());
    }
}

}  // namespace tess::app
