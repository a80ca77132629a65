#pragma once
// The two dialog templates as data, and the code that turns a template into widgets. Positions are
// in dialog units, converted with the dialog font's average character size the way dialog units are
// defined: x pixels = du * avgCharWidth / 4, y pixels = du * charHeight / 8.
#include <functional>
#include <span>
#include <vector>

#include <QFont>
#include <QRect>

class QDialog;
class QWidget;

namespace tess::app {

enum class ControlKind {
    MultiSelectList,   // a click toggles a row
    SingleSelectList,
    FirstRadioButton,  // starts the radio group
    RadioButton,
    PushButton,
    FlatPushButton,
    DefaultPushButton,
    CheckBox,
    NumberEdit,    // digits only
    PreviewFrame,  // the preview surface (made by the dialog)
    GroupBox,
    Label,
    CentredText,  // centred, wrapped, no '&' processing
    ColorSwatch,
    Picture,  // bordered, image centred
};

struct ControlTemplate {
    int id;
    const char* symbol;  // becomes the widget's object name; empty for controls without id
    ControlKind kind;
    const char* text;
    QRect rect;  // dialog units
};

struct DialogTemplate {
    int id;
    const char* caption;
    QSize size;  // dialog units
    std::span<const ControlTemplate> controls;
};

extern const DialogTemplate kMainDialogTemplate;
extern const DialogTemplate kAboutDialogTemplate;

struct DialogBaseUnits {
    int x = 0;  // average width of A-Z a-z, rounded
    int y = 0;  // character height
};

// The stand-in for the templates' "MS Shell Dlg" 8 pt: the system's general UI font at 8 pt.
QFont dialogFont();
DialogBaseUnits dialogBaseUnits(const QFont& font);
// Rounds like the platform's MulDiv: to nearest, halves away from zero.
int mulDiv(int number, int numerator, int denominator);
QRect mapDialogRect(const QRect& dialogUnits, DialogBaseUnits units);

// Makes a widget for the preview frame; the dialog supplies it.
using PreviewFactory = std::function<QWidget*(QWidget* parent)>;

// Sizes the dialog and creates every control of the template on it: object names from the
// symbols, geometry from the dialog units, earlier controls stacked above later ones (so group
// boxes stay behind what they frame), tab order as the template lists them. Returns the widgets
// in template order.
std::vector<QWidget*> createControls(QDialog& dialog, const DialogTemplate& tmpl, const PreviewFactory& makePreview);

}  // namespace tess::app
