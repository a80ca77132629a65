#pragma once
// The game-ready export's options, asked after the destination: the size (fitted, an exact scale
// or a height), the frame rate and budgets, which sequences, the format (MD3 or IQM), what to write
// (the bare model with its frame tables, the game package zipped or as a folder, or the model as a
// player model in it) and the team colour. One row per field of ExportChoices.
#include <string>
#include <vector>

#include <QDialog>

#include "app/export_job.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace tess::app {

class ExportOptionsDialog final : public QDialog {
public:
    // The rows of the sequence list are the model's sequence names; initial sets every field.
    ExportOptionsDialog(QWidget* parent, const std::vector<std::string>& sequenceNames, const ExportChoices& initial);

    ExportChoices choices() const;

    QButtonGroup* sizing = nullptr;  // ids: the values of ExportChoices::Sizing
    QRadioButton* fitted = nullptr;  // its text says what fitting means for the kind chosen
    QCheckBox* fitWholeModel = nullptr;  // fitted for every sequence, rather than clamping one that reaches far
    QDoubleSpinBox* scale = nullptr;   // a new value chooses Sizing::Scale
    QDoubleSpinBox* height = nullptr;  // a new value chooses Sizing::Height
    QDoubleSpinBox* framesPerSecond = nullptr;
    QSpinBox* frameBudget = nullptr;
    QDoubleSpinBox* memoryBudget = nullptr;  // in MB
    QDoubleSpinBox* minFramesPerSecond = nullptr;
    QButtonGroup* sequences = nullptr;  // ids: the values of ExportChoices::Sequences
    QListWidget* sequenceList = nullptr;
    QComboBox* format = nullptr;  // indices: the values of OutputFormat
    QComboBox* kind = nullptr;  // indices: the values of ExportKind
    QCheckBox* player = nullptr;  // only with a package kind
    QLineEdit* playerName = nullptr;
    QSpinBox* team = nullptr;
    QPushButton* ok = nullptr;  // off while "These sequences" has none checked, or the player has no name

private:
    void addSizeRow(QFormLayout* form, const ExportChoices& initial);
    void addFrameRows(QFormLayout* form, const ExportChoices& initial);
    void addSequenceRow(QFormLayout* form, const std::vector<std::string>& sequenceNames, const ExportChoices& initial);
    void addPlayerRow(QFormLayout* form, const ExportChoices& initial);
    // What applies to the kind chosen: a player takes neither sequences nor frame options.
    void updateEnabled();
    bool writesPlayer() const;
};

}  // namespace tess::app
