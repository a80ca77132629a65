#pragma once
// The controls the viewer adds around the main template's, and how the window grows: the left
// part keeps the template's places, the preview and its frame take what the window gains, and the
// rows under the preview move down with its bottom edge.
#include <vector>

#include <QRect>

#include "app/dialog_template.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTreeWidget;
class QWidget;

namespace tess::app {

// The window's first size in dialog units: the template's, with rows for the added controls below.
inline constexpr QSize kViewerDialogSize{520, 300};

struct ViewerControls {
    QPushButton* gameReadyExport = nullptr;  // under "Convert To MD3"
    QRadioButton* modelTextures = nullptr;   // mode 3, in the Scene Textures group
    QComboBox* team = nullptr;               // the players' colours by name, each with its swatch
    QCheckBox* darkBackground = nullptr;
    QCheckBox* groundGrid = nullptr;
    QPushButton* viewMenu = nullptr;  // views, what is shown, background, screenshot, folders, recent models
    QPushButton* play = nullptr;
    QPushButton* stepBack = nullptr;
    QPushButton* stepForward = nullptr;
    QLineEdit* speedFactor = nullptr;  // the speed as a multiple of real time
    QSlider* timeline = nullptr;
    QLabel* readout = nullptr;
    QLabel* textureStatus = nullptr;  // which of the model's textures were not found, and where looked for
    // Every sequence with its length, frames and looping, in the room a taller window gains.
    QTreeWidget* sequenceTable = nullptr;
};

// Creates the added controls on the dialog, in the tab order after lastInTabOrder (the template's
// last tab stop); the radio button joins textureGroup with id 3.
ViewerControls createViewerControls(QDialog& dialog, QButtonGroup& textureGroup, DialogBaseUnits units,
                                    QWidget* lastInTabOrder);

// Places the window's controls for its size: every control keeps its first geometry, moved or
// grown by what the window gained over its first size as its anchoring says.
class GrowingLayout {
public:
    // Records the first geometries; call once every control is made and placed.
    void capture(const QDialog& dialog);
    void apply(const QSize& windowSize) const;

private:
    enum class Anchor { Fixed, Grow, MoveDown, MoveDownGrowRight, GrowDown };
    struct Item {
        QWidget* widget;
        QRect first;
        Anchor anchor;
    };
    std::vector<Item> items_;
    QSize firstSize_;
};

}  // namespace tess::app
