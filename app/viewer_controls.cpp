/*
 * Builds the viewer's extra controls from dialog-unit rectangles and later rearranges the whole
 * window as it grows. Each added control gets its numeric id as a "controlId" property, and
 * GrowingLayout reads that property back to decide how a widget is anchored. The order is
 * therefore fixed: create and place the controls, capture once at the first size, then apply for
 * each new window size. Before a capture, apply has nothing to move.
 */
#include "app/viewer_controls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

#include "app/resource.h"

namespace tess::app {

namespace {

// Returns the widget with its own type, so a call can create, place and store a control in one
// expression. The geometry is in pixels once mapped from the dialog units in du.
template <class W>
W* place(W* widget, int id, const char* symbol, const QRect& du, DialogBaseUnits units) {
    widget->setObjectName(QString::fromUtf8(symbol));
    widget->setProperty("controlId", id);
    widget->setGeometry(mapDialogRect(du, units));
    return widget;
}

QPushButton* flatButton(QDialog& dialog, const char* text) {
    auto* button = new QPushButton(QString::fromUtf8(text), &dialog);
    // A push button inside a QDialog is auto-default unless told otherwise, and Enter could then
    // press it while another control has the focus.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

ViewerControls createViewerControls(QDialog& dialog, QButtonGroup& textureGroup, DialogBaseUnits units,
                                    QWidget* lastInTabOrder) {
    ViewerControls c;
    // Below the Scene Textures group, which has no room left inside.
    c.modelTextures = place(new QRadioButton(QStringLiteral("Use Model Textures"), &dialog), IDC_USE_MODEL_TEXTURES,
                            "IDC_USE_MODEL_TEXTURES", {178, 262, 94, 12}, units);
    textureGroup.addButton(c.modelTextures, 3);
    auto* teamLabel = place(new QLabel(QStringLiteral("Team colour:"), &dialog), IDC_STATIC, "", {188, 280, 44, 10}, units);
    teamLabel->setObjectName(QString());
    c.team = place(new QSpinBox(&dialog), IDC_TEAM, "IDC_TEAM", {234, 278, 30, 13}, units);
    c.team->setRange(0, 11);
    c.team->setToolTip(QStringLiteral("The player whose team colour and glow the model's textures show"));

    c.darkBackground = place(new QCheckBox(QStringLiteral("Dark background"), &dialog), IDC_DARK_BACKGROUND,
                             "IDC_DARK_BACKGROUND", {18, 263, 100, 11}, units);
    c.groundGrid = place(new QCheckBox(QStringLiteral("Ground grid"), &dialog), IDC_GROUND_GRID, "IDC_GROUND_GRID",
                         {18, 279, 100, 11}, units);

    // The timeline, under the preview's frame.
    c.play = place(flatButton(dialog, "Pause"), IDC_PLAY, "IDC_PLAY", {279, 262, 32, 13}, units);
    c.stepBack = place(flatButton(dialog, "<"), IDC_STEP_BACK, "IDC_STEP_BACK", {314, 262, 14, 13}, units);
    c.stepBack->setToolTip(QStringLiteral("One frame back (15 frames per second)"));
    c.stepForward = place(flatButton(dialog, ">"), IDC_STEP_FORWARD, "IDC_STEP_FORWARD", {330, 262, 14, 13}, units);
    c.stepForward->setToolTip(QStringLiteral("One frame on (15 frames per second)"));
    c.timeline = place(new QSlider(Qt::Horizontal, &dialog), IDC_TIMELINE, "IDC_TIMELINE", {348, 262, 165, 13}, units);
    c.readout = place(new QLabel(QStringLiteral("0 ms, frame 0"), &dialog), IDC_TIME_READOUT, "IDC_TIME_READOUT",
                      {279, 280, 234, 10}, units);

    // Each control is linked to the one before it, so the list below is the tab order. With a null
    // lastInTabOrder only the first link is left out and the added controls are still chained
    // together.
    QWidget* previous = lastInTabOrder;
    for (QWidget* w : std::initializer_list<QWidget*>{c.darkBackground, c.groundGrid, c.modelTextures, c.team, c.play,
                                                      c.stepBack, c.stepForward, c.timeline}) {
        if (previous != nullptr) QWidget::setTabOrder(previous, w);
        previous = w;
    }
    return c;
}

void GrowingLayout::capture(const QDialog& dialog) {
    items_.clear();
    firstSize_ = dialog.size();
    // Of the template's right half, the preview and its frame grow; what lies under the preview
    // (the speed and zoom rows, their labels, the timeline) moves down with its bottom edge.
    for (QWidget* w : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // A widget without the property reads as 0 and is then anchored by its title or position
        // alone.
        const int id = w->property("controlId").toInt();
        const auto* group = qobject_cast<const QGroupBox*>(w);
        // In a dialog 520 units wide the middle is 260: the team box at 234 counts as left and
        // stays put, while the play button at 279 counts as right and moves down.
        const bool rightHalf = w->geometry().left() > firstSize_.width() / 2;
        Anchor anchor = Anchor::Fixed;
        // The preview and the timeline are also in the right half, so they must be matched before
        // the general rule. Group boxes other than the preview's frame stay fixed on either side.
        if (id == IDC_PREVIEW || (group != nullptr && group->title() == QLatin1String("Preview")))
            anchor = Anchor::Grow;
        else if (id == IDC_TIMELINE || id == IDC_TIME_READOUT)
            anchor = Anchor::MoveDownGrowRight;
        else if (rightHalf && group == nullptr)
            anchor = Anchor::MoveDown;
        // The widget pointer is not owned, so a captured widget must outlive the layout or be
        // dropped by a new capture.
        items_.push_back({w, w->geometry(), anchor});
    }
}

void GrowingLayout::apply(const QSize& windowSize) const {
    // A window smaller than its first size counts as no gain, so controls never shrink below their
    // first geometry. From 800x600 to 1000x650, dw is 200 and dh is 50: the preview gains both,
    // and the timeline moves down 50 and widens by 200.
    const int dw = std::max(0, windowSize.width() - firstSize_.width());
    const int dh = std::max(0, windowSize.height() - firstSize_.height());
    for (const Item& item : items_) {
        // Starting from the recorded rectangle, not the current one, keeps repeated resizes from
        // adding up.
        QRect r = item.first;
        switch (item.anchor) {
            case Anchor::Fixed: break;
            case Anchor::Grow: r.setSize(r.size() + QSize(dw, dh)); break;
            case Anchor::MoveDown: r.translate(0, dh); break;
            case Anchor::MoveDownGrowRight:
                r.translate(0, dh);
                r.setWidth(r.width() + dw);
                break;
        }
        item.widget->setGeometry(r);
    }
}

}  // namespace tess::app
