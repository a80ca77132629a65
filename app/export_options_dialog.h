#pragma once
// The game-ready export's options, asked after the destination: scale, which sequences, what to
// write (a bare MD3 with its frame tables, or the game package zipped or as a folder) and the team
// colour. One row per field of ExportChoices.
#include <string>
#include <vector>

#include <QDialog>

#include "app/export_job.h"

class QButtonGroup;
class QComboBox;
class QDoubleSpinBox;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace tess::app {

class ExportOptionsDialog final : public QDialog {
public:
    // The rows of the sequence list are the model's sequence names; initial sets every field.
    ExportOptionsDialog(QWidget* parent, const std::vector<std::string>& sequenceNames, const ExportChoices& initial);

    ExportChoices choices() const;

    QDoubleSpinBox* scale = nullptr;
    QButtonGroup* sequences = nullptr;  // ids: the values of ExportChoices::Sequences
    QListWidget* sequenceList = nullptr;
    QComboBox* kind = nullptr;  // indices: the values of ExportKind
    QSpinBox* team = nullptr;
    QPushButton* ok = nullptr;  // off while "These sequences" has none checked

private:
    void updateOk();
};

}  // namespace tess::app
