/*
 * Turns a table of controls, placed in font-relative dialog units, into child widgets of a dialog.
 * createControls sets the font, measures its base units, makes each widget through makeControl,
 * places it with mapDialogRect, and then settles stacking and tab order. The order of a table
 * therefore matters for radio grouping, for which control lies on top and for keyboard movement.
 * Widgets can be reached by object name or by their position in the returned list, which follows
 * the table.
 */
#include "app/dialog_template.h"

#include <cstdint>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include "app/controls.h"
#include "app/resource.h"

namespace tess::app {

namespace {

using K = ControlKind;

// Rectangles are x, y, width and height in dialog units, not pixels. The three texture radio
// buttons must stay adjacent, since another kind of control between them would split their group.
// Each group box comes before some of the controls it frames without covering them up only because
// it takes no focus and paints no background over them; moving entries changes both stacking and
// tab order.
constexpr ControlTemplate kMainControls[] = {
    {IDC_GEOSET_LIST, "IDC_GEOSET_LIST", K::MultiSelectList, "", {15, 29, 148, 71}},
    {IDC_ANIMATION_LIST, "IDC_ANIMATION_LIST", K::SingleSelectList, "", {15, 116, 148, 49}},
    {IDC_NO_TEXTURE, "IDC_NO_TEXTURE", K::FirstRadioButton, "No Texture", {187, 21, 81, 12}},
    {IDC_USE_TEXTURE1, "IDC_USE_TEXTURE1", K::RadioButton, "Use Texture 1", {187, 34, 81, 12}},
    {IDC_USE_TEXTURE2, "IDC_USE_TEXTURE2", K::RadioButton, "Use Texture 2", {187, 47, 81, 12}},
    {IDC_LOAD_TEXTURE1, "IDC_LOAD_TEXTURE1", K::PushButton, "Load Texture 1", {195, 84, 67, 13}},
    {IDC_LOAD_TEXTURE2, "IDC_LOAD_TEXTURE2", K::PushButton, "Load Texture 2", {195, 125, 67, 13}},
    {IDC_OPEN_MDX, "IDC_OPEN_MDX", K::PushButton, "Open MDX File", {16, 223, 112, 13}},
    {IDC_CONVERT_MD3, "IDC_CONVERT_MD3", K::PushButton, "Convert To MD3", {16, 242, 112, 13}},
    {IDC_UNLOAD_MODEL, "IDC_UNLOAD_MODEL", K::PushButton, "Unload Model", {150, 223, 112, 13}},
    {IDC_ABOUT, "IDC_ABOUT", K::PushButton, "About", {150, 242, 112, 13}},
    {IDC_REPLACE_TRANSPARENT, "IDC_REPLACE_TRANSPARENT", K::CheckBox,
     "Replace Texture Transparent Areas With Color :", {18, 185, 174, 11}},
    {IDC_GEOSET_VISIBILITY, "IDC_GEOSET_VISIBILITY", K::CheckBox, "Enable Geoset Visibility Animation",
     {18, 201, 120, 11}},
    {IDC_ANIMATE_CAMERA, "IDC_ANIMATE_CAMERA", K::CheckBox, "Animate Camera Point Of View", {146, 201, 114, 11}},
    {IDC_CHOOSE_COLOR, "IDC_CHOOSE_COLOR", K::FlatPushButton, "...", {238, 184, 18, 14}},
    {IDC_SPEED, "IDC_SPEED", K::NumberEdit, "", {378, 234, 26, 12}},
    {IDC_UPDATE_SPEED, "IDC_UPDATE_SPEED", K::FlatPushButton, "Update", {408, 234, 36, 12}},
    {IDC_ZOOM_IN, "IDC_ZOOM_IN", K::FlatPushButton, "+", {473, 234, 13, 12}},
    {IDC_ZOOM_OUT, "IDC_ZOOM_OUT", K::FlatPushButton, "-", {490, 234, 13, 12}},
    {IDC_PREVIEW, "IDC_PREVIEW", K::PreviewFrame, "", {285, 22, 222, 203}},
    {IDC_STATIC, "", K::GroupBox, "Preview", {279, 7, 234, 248}},
    {IDC_STATIC, "", K::GroupBox, "Scene Objects", {7, 7, 163, 164}},
    {IDC_STATIC, "", K::Label, "Geosets list to be exported :", {13, 17, 149, 9}},
    {IDC_STATIC, "", K::Label, "Texture 1:", {188, 60, 71, 9}},
    {IDC_STATIC, "", K::Label, "Texture 2:", {188, 101, 71, 9}},
    {IDC_TEXTURE1_NAME, "IDC_TEXTURE1_NAME", K::Label, "None", {194, 72, 71, 9}},
    {IDC_TEXTURE2_NAME, "IDC_TEXTURE2_NAME", K::Label, "None", {194, 113, 71, 9}},
    {IDC_STATIC, "", K::Label, "Model Loaded:", {188, 146, 71, 9}},
    {IDC_MODEL_NAME, "IDC_MODEL_NAME", K::Label, "None", {194, 157, 71, 9}},
    {IDC_STATIC, "", K::Label, "Animations list and animation to export :", {13, 104, 136, 8}},
    {IDC_COLOR_SWATCH, "IDC_COLOR_SWATCH", K::ColorSwatch, "", {195, 185, 31, 11}},
    {IDC_STATIC, "", K::GroupBox, "Scene Textures", {178, 7, 94, 164}},
    {IDC_STATIC, "", K::GroupBox, "Various Options", {7, 173, 264, 44}},
    {IDC_STATIC, "", K::Label, "Animation Speed (1 - 100) :", {288, 236, 90, 10}},
    {IDC_STATIC, "", K::Label, "Zoom:", {449, 236, 22, 12}},
};

// The About dialog finds its picture and button by the symbols given here, so renaming one means
// changing its lookup too. The picture's symbol differs from its id's name.
constexpr ControlTemplate kAboutControls[] = {
    {IDC_STATIC, "IDC_ABOUT_TEXT", K::CentredText,
     "Tessaline Version 1.0\n\nThis utility can convert Warcraft MDX models with their animations into Quake III "
     "MD3 files.",
     {68, 15, 185, 53}},
    {IDOK, "IDOK", K::DefaultPushButton, "OK", {7, 79, 255, 14}},
    {IDB_ABOUT, "IDC_ABOUT_PICTURE", K::Picture, "", {14, 20, 40, 38}},
};

// Makes one widget as a child of the dialog, which then owns it, and leaves its geometry to the
// caller. radioGroup is both input and output: a radio button joins the group it holds or replaces
// it with a new one, and the next call continues from there.
QWidget* makeControl(const ControlTemplate& c, QDialog& dialog, const PreviewFactory& makePreview,
                     QButtonGroup*& radioGroup) {
    QWidget* widget = nullptr;
    switch (c.kind) {
        case K::MultiSelectList:
        case K::SingleSelectList: {
            QListWidget* list = c.kind == K::MultiSelectList ? new QListWidget(&dialog) : new SingleSelectionList(&dialog);
            list->setSelectionMode(c.kind == K::MultiSelectList ? QAbstractItemView::MultiSelection
                                                                : QAbstractItemView::SingleSelection);
            list->setSortingEnabled(false);
            list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            // Qt may then measure one row and use that size for the rest, so rows of differing
            // height would be laid out wrongly.
            list->setUniformItemSizes(true);
            widget = list;
            break;
        }
        case K::FirstRadioButton:
        case K::RadioButton: {
            auto* radio = new QRadioButton(QString::fromUtf8(c.text), &dialog);
            // A RadioButton that arrives without a group starts one as well, so addButton below
            // never meets a null pointer.
            if (c.kind == K::FirstRadioButton || radioGroup == nullptr) {
                radioGroup = new QButtonGroup(&dialog);
                radioGroup->setObjectName(QStringLiteral("%1_GROUP").arg(QString::fromUtf8(c.symbol)));
            }
            // The id is the number of buttons already in the group, so the main window's choices
            // get 0, 1 and 2 in table order.
            radioGroup->addButton(radio, static_cast<int>(radioGroup->buttons().size()));
            widget = radio;
            break;
        }
        case K::PushButton:
        case K::FlatPushButton:
        case K::DefaultPushButton: {
            auto* button = new QPushButton(QString::fromUtf8(c.text), &dialog);
            // No button is the default in the main window: Enter there means OK, not a click.
            button->setAutoDefault(c.kind == K::DefaultPushButton);
            button->setDefault(c.kind == K::DefaultPushButton);
            widget = button;
            break;
        }
        case K::CheckBox:
            widget = new QCheckBox(QString::fromUtf8(c.text), &dialog);
            break;
        case K::NumberEdit: {
            auto* edit = new QLineEdit(&dialog);
            // The pattern admits digits only, but also an empty text and any number of digits; it
            // sets no bound on the value.
            edit->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
            widget = edit;
            break;
        }
        case K::PreviewFrame:
            // An empty factory and one that returns null both end in a framed label, so the dialog
            // can be built without a working preview.
            widget = makePreview ? makePreview(&dialog) : nullptr;
            if (widget == nullptr) {
                auto* frame = new QLabel(&dialog);
                frame->setFrameStyle(QFrame::Box | QFrame::Plain);
                widget = frame;
            }
            widget->setFocusPolicy(Qt::NoFocus);
            break;
        case K::GroupBox: {
            auto* group = new QGroupBox(QString::fromUtf8(c.text), &dialog);
            group->setFocusPolicy(Qt::NoFocus);
            // The frame runs through the middle of the title, which sits on it near the left end,
            // so the template's controls keep their places inside it.
            const int half = QFontMetrics(dialog.font()).height() / 2;
            group->setStyleSheet(QStringLiteral("QGroupBox { border: 1px solid palette(mid); border-radius: 2px;"
                                                " margin-top: %1px; }"
                                                "QGroupBox::title { subcontrol-origin: margin;"
                                                " subcontrol-position: top left; left: %2px; padding: 0 2px; }")
                                     .arg(half)
                                     .arg(half));
            widget = group;
            break;
        }
        case K::Label:
        case K::CentredText: {
            auto* label = new QLabel(QString::fromUtf8(c.text), &dialog);
            label->setTextFormat(Qt::PlainText);
            if (c.kind == K::CentredText) {
                label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
                label->setWordWrap(true);
            } else {
                label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            }
            widget = label;
            break;
        }
        case K::ColorSwatch:
            widget = new ColorSwatch(&dialog);
            break;
        case K::Picture: {
            auto* picture = new QLabel(&dialog);
            picture->setFrameStyle(QFrame::Box | QFrame::Plain);
            picture->setAlignment(Qt::AlignCenter);
            widget = picture;
            break;
        }
    }
    widget->setObjectName(QString::fromUtf8(c.symbol));
    // Entries with an empty symbol share IDC_STATIC as their id, so neither the name nor this
    // property tells them apart.
    widget->setProperty("controlId", c.id);
    return widget;
}

}  // namespace

// The sizes here are in dialog units too; with base units of 6 by 13 pixels, 520 by 262 becomes
// 780 by 426 pixels.
const DialogTemplate kMainDialogTemplate{IDD_MAIN_DIALOG, "Tessaline", {520, 262}, kMainControls};
const DialogTemplate kAboutDialogTemplate{IDD_ABOUTBOX, "About Tessaline", {270, 100}, kAboutControls};

QFont dialogFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(8.0);
    return font;
}

// The horizontal unit is the average width of the 52 letters, and adding 26 before dividing rounds
// it to the nearest pixel: a total of 340 gives 366 / 52 = 7, where plain division would give 6.
// The vertical unit is the font's height.
DialogBaseUnits dialogBaseUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(letters + 26) / 52, metrics.height()};
}

// Computes number * numerator / denominator, rounded to nearest with halves away from zero; a zero
// denominator gives -1. For 7 * 6 / 4 the product is 42, half is 2 and 44 / 4 gives 11; with -7
// the result is -11.
int mulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    // The product is formed in 64 bits, as two ints multiplied directly could overflow.
    const int64_t product = static_cast<int64_t>(number) * numerator;
    const int64_t half = denominator / 2;
    const bool negative = (product < 0) != (denominator < 0);
    // Rounding works on magnitudes and the sign returns at the end, because integer division
    // truncates toward zero and adding half to a negative product would round it the wrong way.
    const int64_t magnitude = (product < 0 ? -product : product);
    const int64_t divisor = denominator < 0 ? -static_cast<int64_t>(denominator) : denominator;
    const int64_t rounded = (magnitude + (half < 0 ? -half : half)) / divisor;
    return static_cast<int>(negative ? -rounded : rounded);
}

// Four horizontal dialog units make one base width and eight vertical units one base height. The
// edges are converted and the size is taken from their difference, so controls that touch in the
// template still touch in pixels. With a base width of 6, x 7 and width 7 give edges 11 and 21,
// hence a width of 10, although 7 units converted alone would round to 11.
QRect mapDialogRect(const QRect& du, DialogBaseUnits units) {
    const int left = mulDiv(du.x(), units.x, 4);
    const int top = mulDiv(du.y(), units.y, 8);
    const int right = mulDiv(du.x() + du.width(), units.x, 4);
    const int bottom = mulDiv(du.y() + du.height(), units.y, 8);
    return QRect(left, top, right - left, bottom - top);
}

std::vector<QWidget*> createControls(QDialog& dialog, const DialogTemplate& tmpl, const PreviewFactory& makePreview) {
    // The font comes first because the units measured next, and with them every size and position,
    // depend on it. Group boxes also read it for their title offset.
    dialog.setFont(dialogFont());
    const DialogBaseUnits units = dialogBaseUnits(dialog.font());
    dialog.setWindowTitle(QString::fromUtf8(tmpl.caption));
    dialog.setFixedSize(mapDialogRect(QRect(QPoint(0, 0), tmpl.size), units).size());

    std::vector<QWidget*> widgets;
    widgets.reserve(tmpl.controls.size());
    QButtonGroup* radioGroup = nullptr;
    for (const ControlTemplate& c : tmpl.controls) {
        // Any control other than a following radio button ends the radio group.
        if (c.kind != K::RadioButton) radioGroup = nullptr;
        QWidget* widget = makeControl(c, dialog, makePreview, radioGroup);
        widget->setGeometry(mapDialogRect(c.rect, units));
        widgets.push_back(widget);
    }
    // The first control of a template lies on top; Qt stacks later siblings above earlier ones.
    for (auto it = widgets.rbegin(); it != widgets.rend(); ++it) (*it)->raise();

    QWidget* previous = nullptr;
    for (QWidget* widget : widgets) {
        // Group boxes, plain labels, the swatch and the preview are passed over, so each link
        // joins two controls that can take the keyboard focus.
        if (widget->focusPolicy() == Qt::NoFocus) continue;
        if (previous != nullptr) QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
    return widgets;
}

}  // namespace tess::app
