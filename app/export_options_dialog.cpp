#include "app/export_options_dialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tess::app {

ExportOptionsDialog::ExportOptionsDialog(QWidget* parent, const std::vector<std::string>& sequenceNames,
                                         const ExportChoices& initial)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Game-Ready Export"));
    auto* form = new QFormLayout;

    scale = new QDoubleSpinBox(this);
    scale->setObjectName(QStringLiteral("scale"));
    scale->setDecimals(4);
    scale->setRange(0.0001, 1000.0);
    scale->setSingleStep(0.1);
    scale->setValue(initial.scale);
    scale->setToolTip(QStringLiteral("Positions are multiplied by this; the MD3 holds -512 to 512 units"));
    form->addRow(QStringLiteral("Scale:"), scale);

    auto* sequenceBox = new QVBoxLayout;
    sequences = new QButtonGroup(this);
    const char* labels[] = {"The selected sequence", "All sequences", "These sequences:"};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(QString::fromUtf8(labels[i]), this);
        sequences->addButton(radio, i);
        sequenceBox->addWidget(radio);
    }
    sequenceList = new QListWidget(this);
    sequenceList->setObjectName(QStringLiteral("sequenceList"));
    for (size_t i = 0; i < sequenceNames.size(); ++i) {
        auto* row = new QListWidgetItem(QString::fromLatin1(sequenceNames[i].data(), static_cast<qsizetype>(sequenceNames[i].size())),
                                        sequenceList);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        const bool checked = std::find(initial.checked.begin(), initial.checked.end(), static_cast<int32_t>(i)) !=
                             initial.checked.end();
        row->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
    sequenceBox->addWidget(sequenceList);
    sequences->button(static_cast<int>(initial.sequences))->setChecked(true);
    sequenceList->setEnabled(initial.sequences == ExportChoices::Sequences::Checked);
    connect(sequences, &QButtonGroup::idToggled, this, [this](int, bool) {
        sequenceList->setEnabled(sequences->checkedId() == static_cast<int>(ExportChoices::Sequences::Checked));
        updateOk();
    });
    connect(sequenceList, &QListWidget::itemChanged, this, [this] { updateOk(); });
    form->addRow(QStringLiteral("Sequences:"), sequenceBox);

    kind = new QComboBox(this);
    kind->addItems({QStringLiteral("MD3 with its frame tables"), QStringLiteral("Game package, zipped (.pk3)"),
                    QStringLiteral("Game package folder")});
    kind->setCurrentIndex(static_cast<int>(initial.kind));
    form->addRow(QStringLiteral("Write:"), kind);

    team = new QSpinBox(this);
    team->setRange(0, 11);
    team->setValue(initial.team);
    team->setToolTip(QStringLiteral("The player whose team colour and glow the package's textures show"));
    form->addRow(QStringLiteral("Team colour:"), team);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    updateOk();
}

void ExportOptionsDialog::updateOk() {
    // An empty list would mean every sequence to the export: it takes at least one checked row.
    const ExportChoices c = choices();
    ok->setEnabled(c.sequences != ExportChoices::Sequences::Checked || !c.checked.empty());
}

ExportChoices ExportOptionsDialog::choices() const {
    ExportChoices c;
    c.scale = scale->value();
    c.sequences = static_cast<ExportChoices::Sequences>(std::max(0, sequences->checkedId()));
    for (int i = 0; i < sequenceList->count(); ++i)
        if (sequenceList->item(i)->checkState() == Qt::Checked) c.checked.push_back(i);
    c.kind = static_cast<ExportKind>(std::clamp(kind->currentIndex(), 0, 2));
    c.team = team->value();
    return c;
}

}  // namespace tess::app
