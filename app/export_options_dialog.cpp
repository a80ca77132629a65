/*
 * Shows the export choices as a form and hands them back as an ExportChoices. The constructor
 * builds the rows from the initial choices, and the signals of the controls that affect others
 * lead to updateEnabled(), which works out afresh what can be edited and whether OK can be
 * pressed. choices() reads the controls at any time, also for updateEnabled() itself. Since both
 * read controls from every row, they may run only once the whole form exists; each row therefore
 * sets its starting values before it connects its signals. Radio buttons and combo boxes stand for
 * enum values by id or index, so their order must match the enums.
 */
#include "app/export_options_dialog.h"

#include <algorithm>
#include <limits>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tess::app {

namespace {

// The order of the calls matters. Decimals come first because the box rounds its range and value
// to them: at Qt's default of 2, a lowest value of 0.0001 would become 0. The range comes before
// the value because the default maximum of 99.99 would cut a larger one.
QDoubleSpinBox* numberBox(QWidget* parent, const char* name, int decimals, double lowest, double highest, double value) {
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setDecimals(decimals);
    box->setRange(lowest, highest);
    box->setValue(value);
    return box;
}

}  // namespace

ExportOptionsDialog::ExportOptionsDialog(QWidget* parent, const std::vector<std::string>& sequenceNames,
                                         const ExportChoices& initial)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Game-Ready Export"));
    auto* form = new QFormLayout;
    addSizeRow(form, initial);
    addFrameRows(form, initial);
    addSequenceRow(form, sequenceNames, initial);

    // The index is used as the OutputFormat value, so the items must stay in the enum's order. The
    // starting index is set before the connection, because updateEnabled() also needs the kind
    // box, which is made further down.
    format = new QComboBox(this);
    format->setObjectName(QStringLiteral("format"));
    format->addItems({QStringLiteral("MD3 (baked frames, within the budgets)"),
                      QStringLiteral("IQM (skeletal: every sequence at its full rate)")});
    format->setCurrentIndex(static_cast<int>(initial.format));
    format->setToolTip(QStringLiteral("IQM: joints and blend weights, no frame or memory budget; ioquake3-family "
                                      "engines load it, and a game asking for the MD3 takes the IQM of its name"));
    connect(format, &QComboBox::currentIndexChanged, this, [this] { updateEnabled(); });
    form->addRow(QStringLiteral("Format:"), format);

    kind = new QComboBox(this);
    kind->addItems({QStringLiteral("The model with its frame tables"), QStringLiteral("Game package, zipped (.pk3)"),
                    QStringLiteral("Game package folder")});
    // Index and ExportKind value are the same number here and in choices(), so a new kind needs
    // its item at the matching place.
    kind->setCurrentIndex(static_cast<int>(initial.kind));
    connect(kind, &QComboBox::currentIndexChanged, this, [this] { updateEnabled(); });
    form->addRow(QStringLiteral("Write:"), kind);
    addPlayerRow(form, initial);

    team = new QSpinBox(this);
    // The spin box pulls a starting team outside 0 to 11 to the nearer end.
    team->setRange(0, 11);
    team->setValue(initial.team);
    team->setToolTip(QStringLiteral("The player whose team colour and glow the package's textures show"));
    form->addRow(QStringLiteral("Team colour:"), team);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Kept as a member so that updateEnabled() can block the button while the choices are
    // incomplete.
    ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // The first run, now that all the controls exist. It also gives the Fitted button its text,
    // which is not set when the button is made.
    updateEnabled();
}

void ExportOptionsDialog::addSizeRow(QFormLayout* form, const ExportChoices& initial) {
    auto* grid = new QGridLayout;
    sizing = new QButtonGroup(this);
    fitted = new QRadioButton(this);
    fitted->setToolTip(QStringLiteral("As the command line without --scale or --height"));
    auto* exact = new QRadioButton(QStringLiteral("Scale:"), this);
    auto* tall = new QRadioButton(QStringLiteral("Height:"), this);
    // The ids are the Sizing values themselves, which lets choices() cast checkedId() straight
    // back.
    sizing->addButton(fitted, static_cast<int>(ExportChoices::Sizing::Fitted));
    sizing->addButton(exact, static_cast<int>(ExportChoices::Sizing::Scale));
    sizing->addButton(tall, static_cast<int>(ExportChoices::Sizing::Height));

    scale = numberBox(this, "scale", 4, 0.0001, 1000.0, initial.scale);
    scale->setSingleStep(0.1);
    scale->setToolTip(QStringLiteral("Positions are multiplied by exactly this; the MD3 holds -512 to 512 units"));
    height = numberBox(this, "height", 2, 0.01, 1000.0, initial.height);
    height->setSuffix(QStringLiteral(" units"));
    height->setToolTip(QStringLiteral("The standing pose is scaled to this many units tall, counting what it draws (a "
                                      "player is about 56)"));
    // The number boxes already hold their starting values, and their signals are connected only
    // below. Filling them in therefore cannot move the selection from Fitted to Scale or Height.
    sizing->button(static_cast<int>(initial.sizing))->setChecked(true);
    // Typing a value means that value.
    connect(scale, &QDoubleSpinBox::valueChanged, this, [exact] { exact->setChecked(true); });
    connect(height, &QDoubleSpinBox::valueChanged, this, [tall] { tall->setChecked(true); });

    fitWholeModel = new QCheckBox(QStringLiteral("For every sequence"), this);
    fitWholeModel->setObjectName(QStringLiteral("fitWholeModel"));
    fitWholeModel->setChecked(initial.fitWholeModel);
    fitWholeModel->setToolTip(QStringLiteral("Scale the whole model down until every sequence fits, rather than clamping "
                                             "the positions of a sequence that alone reaches further than the standing pose"));
    // A change of selection reports both the button switched off and the one switched on, so
    // updateEnabled() may run twice; it only sets states, so repeating it does no harm.
    connect(sizing, &QButtonGroup::idToggled, this, [this](int, bool) { updateEnabled(); });

    grid->addWidget(fitted, 0, 0, 1, 2);
    grid->addWidget(fitWholeModel, 0, 2);
    grid->addWidget(exact, 1, 0);
    grid->addWidget(scale, 1, 1);
    grid->addWidget(tall, 2, 0);
    grid->addWidget(height, 2, 1);
    form->addRow(QStringLiteral("Size:"), grid);
}

void ExportOptionsDialog::addFrameRows(QFormLayout* form, const ExportChoices& initial) {
    framesPerSecond = numberBox(this, "framesPerSecond", 3, 0.001, 1000.0, initial.framesPerSecond);
    framesPerSecond->setSuffix(QStringLiteral(" frames per second"));
    framesPerSecond->setToolTip(QStringLiteral("Each sequence is sampled at this rate unless the budgets thin it"));
    form->addRow(QStringLiteral("Frame rate:"), framesPerSecond);

    frameBudget = new QSpinBox(this);
    frameBudget->setObjectName(QStringLiteral("frameBudget"));
    frameBudget->setRange(1, std::numeric_limits<int>::max());
    // The budget is 64 bits wide and the spin box takes an int, so it is limited before the cast:
    // 3000000000 becomes 2147483647 instead of wrapping to a negative number.
    frameBudget->setValue(static_cast<int>(std::clamp<int64_t>(initial.frameBudget, 1, std::numeric_limits<int>::max())));
    frameBudget->setSuffix(QStringLiteral(" frames"));
    frameBudget->setToolTip(QStringLiteral("The most frames the file holds; the longest sequences are thinned first"));
    form->addRow(QStringLiteral("Frame budget:"), frameBudget);

    // Held in megabytes; gameReadyOptionsFor() turns it into bytes. The lowest entry, 0.001, still
    // gives 1048 bytes, so the budget cannot become zero.
    memoryBudget = numberBox(this, "memoryBudget", 3, 0.001, 1e6, initial.memoryBudgetMb);
    memoryBudget->setSuffix(QStringLiteral(" MB"));
    memoryBudget->setToolTip(QStringLiteral("The model's share of the engine's memory while it loads (32 beside a map in "
                                            "a player's 128); frames are thinned to fit"));
    form->addRow(QStringLiteral("Memory budget:"), memoryBudget);

    // Unlike the frame rate, this one may be 0, which sets no lower limit on thinning.
    minFramesPerSecond = numberBox(this, "minFramesPerSecond", 3, 0.0, 1000.0, initial.minFramesPerSecond);
    minFramesPerSecond->setSuffix(QStringLiteral(" frames per second"));
    minFramesPerSecond->setToolTip(QStringLiteral("The budgets thin no sequence below this rate; when they cannot hold "
                                                  "every sequence at it, whole sequences are left out, the least needed first"));
    form->addRow(QStringLiteral("Least rate:"), minFramesPerSecond);
}

void ExportOptionsDialog::addSequenceRow(QFormLayout* form, const std::vector<std::string>& sequenceNames,
                                         const ExportChoices& initial) {
    auto* sequenceBox = new QVBoxLayout;
    sequences = new QButtonGroup(this);
    // The position of a label becomes its button's id and so its Sequences value: 0 Selected, 1
    // All, 2 Checked.
    const char* labels[] = {"The selected sequence", "All sequences", "These sequences:"};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(QString::fromUtf8(labels[i]), this);
        sequences->addButton(radio, i);
        sequenceBox->addWidget(radio);
    }
    sequenceList = new QListWidget(this);
    sequenceList->setObjectName(QStringLiteral("sequenceList"));
    // One row per sequence, in the order given, without sorting or filtering. choices() returns
    // row numbers as sequence indices, so the two must stay equal.
    for (size_t i = 0; i < sequenceNames.size(); ++i) {
        // Latin-1 maps each byte to one character, so a name with bytes outside ASCII cannot fail
        // to decode.
        auto* row = new QListWidgetItem(QString::fromLatin1(sequenceNames[i].data(), static_cast<qsizetype>(sequenceNames[i].size())),
                                        sequenceList);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        const bool checked = std::find(initial.checked.begin(), initial.checked.end(), static_cast<int32_t>(i)) !=
                             initial.checked.end();
        // Unchecked rows need a state too, because the list draws a check box only for an item
        // that has one.
        row->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
    sequenceBox->addWidget(sequenceList);
    sequences->button(static_cast<int>(initial.sequences))->setChecked(true);
    connect(sequences, &QButtonGroup::idToggled, this, [this](int, bool) { updateEnabled(); });
    // Connected after the list is filled, so setting up the rows does not call updateEnabled().
    // Later each tick does, since the first or last one decides whether OK is available.
    connect(sequenceList, &QListWidget::itemChanged, this, [this] { updateEnabled(); });
    form->addRow(QStringLiteral("Sequences:"), sequenceBox);
}

void ExportOptionsDialog::addPlayerRow(QFormLayout* form, const ExportChoices& initial) {
    auto* row = new QHBoxLayout;
    player = new QCheckBox(QStringLiteral("Player model, named"), this);
    player->setChecked(initial.player);
    player->setToolTip(QStringLiteral("models/players/NAME/: lower, upper and head cut at the head and chest "
                                      "attachments, the game's animations, skins and an icon"));
    playerName = new QLineEdit(QString::fromStdString(initial.playerName), this);
    playerName->setObjectName(QStringLiteral("playerName"));
    // The limit also cuts a longer starting name, and it counts characters, not the bytes of the
    // UTF-8 text that choices() returns.
    playerName->setMaxLength(255);
    connect(player, &QCheckBox::toggled, this, [this] { updateEnabled(); });
    // Every edit matters to the OK button, which a player export leaves disabled while the name is
    // blank.
    connect(playerName, &QLineEdit::textChanged, this, [this] { updateEnabled(); });
    row->addWidget(player);
    row->addWidget(playerName, 1);
    form->addRow(QStringLiteral("Player:"), row);
}

// Both tests are needed: the check box keeps its tick while it is disabled, so after a switch back
// to the bare model it can still be checked.
bool ExportOptionsDialog::writesPlayer() const {
    return kind->currentIndex() != static_cast<int>(ExportKind::BareModel) && player->isChecked();
}

// Derives all states from the current controls and remembers nothing between calls, so any signal
// may call it in any order. Disabling a control keeps its value, which returns when the control is
// enabled again.
void ExportOptionsDialog::updateEnabled() {
    const bool playing = writesPlayer();
    const bool iqm = format->currentIndex() == static_cast<int>(OutputFormat::Iqm);
    // The player case is tested first, so its text wins even when the format is IQM.
    fitted->setText(playing ? QStringLiteral("Fitted: a player's 56 units")
                    : iqm   ? QStringLiteral("Fitted: scale 1")
                            : QStringLiteral("Fitted: scale 1, lowered to fit"));
    // Depends on the kind alone. Tying it to writesPlayer() would disable the box as soon as it
    // was unticked, with no way to tick it again.
    player->setEnabled(kind->currentIndex() != static_cast<int>(ExportKind::BareModel));
    playerName->setEnabled(playing);
    // A player's frames are the game's animations, each part's count fixed; an IQM has no budget to
    // fit and no 16-bit range to scale into.
    framesPerSecond->setEnabled(!playing);
    for (QWidget* w : {static_cast<QWidget*>(frameBudget), static_cast<QWidget*>(memoryBudget),
                       static_cast<QWidget*>(minFramesPerSecond)})
        w->setEnabled(!playing && !iqm);
    // With Scale the number is used exactly as entered and nothing is fitted, so this option
    // applies only to Fitted and Height.
    fitWholeModel->setEnabled(!playing && !iqm && sizing->checkedId() != static_cast<int>(ExportChoices::Sizing::Scale));
    for (QAbstractButton* b : sequences->buttons()) b->setEnabled(!playing);
    // The rows can be ticked only while "These sequences" is chosen; their ticks survive a visit
    // to another choice.
    sequenceList->setEnabled(!playing && sequences->checkedId() == static_cast<int>(ExportChoices::Sequences::Checked));
    // An empty list would mean every sequence to the export: it takes at least one checked row.
    const ExportChoices c = choices();
    // Only the Checked choice can block OK here. A player export passes with no row ticked,
    // because its frames do not come from this list.
    const bool sequencesOk = playing || c.sequences != ExportChoices::Sequences::Checked || !c.checked.empty();
    // Trimmed as in choices(), so a name of nothing but spaces counts as missing.
    ok->setEnabled(sequencesOk && (!playing || !playerName->text().trimmed().isEmpty()));
}

// Reads every control, whether enabled or not, so a field that does not apply still carries its
// last value. Users of the result must look at kind, sizing and sequences to know which fields
// count.
ExportChoices ExportOptionsDialog::choices() const {
    ExportChoices c;
    // checkedId() is -1 when no button is checked; the lower bound turns that into 0, which is
    // Fitted.
    c.sizing = static_cast<ExportChoices::Sizing>(std::max(0, sizing->checkedId()));
    c.scale = scale->value();
    c.height = height->value();
    c.framesPerSecond = framesPerSecond->value();
    c.frameBudget = frameBudget->value();
    c.memoryBudgetMb = memoryBudget->value();
    c.minFramesPerSecond = minFramesPerSecond->value();
    c.fitWholeModel = fitWholeModel->isChecked();
    c.sequences = static_cast<ExportChoices::Sequences>(std::max(0, sequences->checkedId()));
    // Walking the rows from the top gives ascending indices without duplicates. The list is filled
    // whatever the sequence choice is, and gameReadyOptionsFor() uses it only with Checked.
    for (int i = 0; i < sequenceList->count(); ++i)
        if (sequenceList->item(i)->checkState() == Qt::Checked) c.checked.push_back(i);
    // An empty selection has index -1, which the clamp turns into 0, so the cast always gets a
    // number from 0 to 2.
    c.kind = static_cast<ExportKind>(std::clamp(kind->currentIndex(), 0, 2));
    c.format = format->currentIndex() == static_cast<int>(OutputFormat::Iqm) ? OutputFormat::Iqm : OutputFormat::Md3;
    c.team = team->value();
    // The bare tick, without regard to the kind, unlike writesPlayer(): it can be true for a bare
    // model.
    c.player = player->isChecked();
    c.playerName = playerName->text().trimmed().toStdString();
    return c;
}

}  // namespace tess::app
