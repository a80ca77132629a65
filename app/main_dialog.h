#pragma once
// The main window: the controls of the main template, the data exchange between them and the
// state, and every command. The run-time state and the preview's operations (InitD3D, RenderPreview,
// OnTimer, the texture slots) come from MainDialogState, so the fields keep their names here.
#include <cstdint>
#include <optional>

#include <QDialog>
#include <QElapsedTimer>
#include <QIcon>
#include <QImage>
#include <QTimer>

#include "app/qt_list_box.h"
#include "app/viewer_controls.h"
#include "app/ui_services.h"
#include "app/dialog_state.h"
#include "app/export_job.h"
#include "md3/game_ready.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressDialog;
class QThread;

namespace tess::app {

class ColorSwatch;
class PreviewWidget;

// One run of the data exchange: the direction, and whether a binding refused the control's text.
struct CDataExchange {
    bool m_bSaveAndValidate = false;
    bool m_bFailed = false;
};

// The speed edit's text as the exchange reads an integer: optional blanks, an optional sign,
// digits, optional blanks. Values beyond the 32-bit range saturate. Anything else is no integer.
std::optional<int32_t> parseDialogInteger(const QString& text);

// The export's destination for the name chosen in the save chooser: ".md3" added when it has no
// extension.
QString md3DestinationPath(const QString& chosen);
// The same for a zipped game package: ".pk3".
QString pk3DestinationPath(const QString& chosen);
// The shader name the game-ready export writes for a texture file: its game path from the last
// "models" or "textures" folder on, else its file name.
std::string gameShaderPath(const std::string& texturePath);

class CMainDialog : public QDialog, public MainDialogState {
public:
    // previewServices.fatalError is replaced by the dialog's own (the box, then the end of the
    // program); an empty direct3DCreate takes the OpenGL device.
    CMainDialog(QWidget* parent, IUiServices& ui, PreviewServices previewServices = {});
    ~CMainDialog() override;

    // Reads the controls into the fields (true) or writes the fields into them (false). False when
    // the speed edit held no integer; the later bindings were then not read.
    bool UpdateData(bool bSaveAndValidate = true);

    // Runs once, when the window is first shown and the preview has its context: start values into
    // the controls, the icon, the preview device. Returns true.
    bool OnInitDialog();
    void OnSysCommand(unsigned nID, intptr_t lParam);
    void OnOK();
    void OnCancel();

    void OnOpenMdxFile();
    void OnUnloadModel();
    void OnNoTexture();
    void OnUseModelTextures();
    void OnTeamChanged(int team);
    void OnPlayPause();
    // Selects every geoset of the list, or none, as clicking each row would.
    void SelectAllGeosets(bool selected);
    void OnStepFrame(int32_t frames);
    void OnScrub(int timeMs);
    // The timeline's slider, button and readout for the current time and sequence.
    void updateTimeline();
    // The geoset list's menu: select all or none.
    void showGeosetMenu(const QPoint& globalPos);
    // Each geoset row's tip: its vertex and triangle counts.
    void describeGeosets();
    void OnUseTexture1();
    void OnUseTexture2();
    void OnAnimationSelChange();
    void OnGeosetSelChange();
    void OnZoomIn();
    void OnZoomOut();
    void OnUpdateSpeed();
    void OnOptionChanged();
    void OnAbout();
    void OnConvertToMd3();
    // The game-ready export on its own: its kinds only (an MD3, a zipped package, a package folder).
    void OnGameReadyExport();
    // The View menu at a screen position.
    void showViewMenu(const QPoint& globalPos);
    // The speed field beside the timeline: a multiple of real time, 0.05x to 5x.
    void OnSpeedFactor();
    void OnTextureFolders();
    // Which textures were not found and where they were looked for, as the status line's link shows.
    QString missingTexturesText() const;
    // The preview's frame as it stands, at the preview's size or the one given, with the tags
    // written over it; nothing without an OpenGL device.
    std::optional<QImage> previewImage(QSize size = QSize());
    void OnLoadTexture1();
    void OnLoadTexture2();
    void OnReplaceTransparent();
    void OnChooseColor();
    void PaintColorSwatch();

    // Opens the model at path as "Open MDX File" does after its chooser.
    void openModelFile(const QString& path);
    // A model OnInitDialog opens once the preview has its device.
    void setStartupModel(const QString& path) { m_startupModel = path; }

    // The game-ready export running on its worker thread, if any; tests wait for it or cancel it.
    bool exportRunning() const { return m_exportThread != nullptr; }
    void cancelExport();
    void waitForExport();

    // The control with a template id (GetDlgItem), or null.
    QWidget* GetDlgItem(int id) const;
    bool isPreviewTimerRunning() const { return m_timer.isActive(); }
    // Non-zero once a failure ended the program.
    int exitStatus() const { return m_nExitStatus; }

    QIcon m_hIcon;
    PreviewWidget* m_preview = nullptr;
    QListWidget* m_geosetList = nullptr;
    QListWidget* m_animationList = nullptr;

protected:
    virtual void DoDataExchange(CDataExchange* pDX);

    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    // "+" (or "=", or the keypad's) zooms in as the "+" button does, "-" out; false for other keys.
    bool zoomKey(const QKeyEvent& key);
    void connectCommands();
    void connectViewerCommands();
    // Makes the model's textures for the current team; none without a model or device.
    void makeModelTextures();
    // The model went away or a new one came: what the viewer's own controls show follows it.
    void modelOpened();
    // A model whose own textures were found is shown with them; otherwise the choice stays.
    void showModelTexturesWhenFound();
    // The status line under the timeline: how many of the model's textures were found.
    void describeTextures();
    void showMissingTextures();
    // Each sequence's length, frames and looping, as the list's tips and the sequence table.
    void describeSequences();
    // The table's current row follows the animation list's.
    void showSequenceInTable();
    // The remembered settings into the state and the controls.
    void applySettings();
    void showSpeedFactor();
    void chooseBackground();
    void saveScreenshot(bool askSize);
    // Refuses an export without a model or a selected geoset, with the box that says so.
    bool exportable();
    QString suggestedExportName() const;
    // Shows why a file gives no model; the model shown before stays.
    void refuseModel(const QString& text);
    // The shader name the plain export writes: the chosen slot's path when it holds a texture.
    std::string chosenTextureShader() const;
    // The game-ready export's options as the window's choices give them.
    GameReadyOptions gameReadyOptions() const;
    // Asks for the game-ready export's options and starts it on its worker thread.
    void startGameReadyExport(const QString& chosen, ExportKind kind);
    // The worker is done: the progress goes, the result is told (nothing after a cancel).
    void exportFinished();
    void updateExportProgress();
    // The box after a written export: the export's own text, then the check of the written file.
    void showExportResult(const std::string& outputPath, const std::string& text, bool warned);
    void loadTexture(int32_t slotIndex, int labelId);
    // Loads a texture file into the slot as "Load Texture" does after its chooser.
    void loadTextureFile(int32_t slotIndex, const QString& path);
    void startPreviewTimer();
    // Shows the box and ends the program with a failure status.
    void fatal(const char* text, const char* caption);
    void setLabel(int id, const QString& text);

    IUiServices& m_ui;
    QTimer m_timer;  // the preview timer, id 0
    QElapsedTimer m_tickClock;  // since the last tick
    QtListBox m_geosetListBox;
    QtListBox m_animationListBox;
    QButtonGroup* m_textureGroup = nullptr;
    QLineEdit* m_speedEdit = nullptr;
    ViewerControls m_viewer;
    ExportChoices m_exportChoices;  // the options dialog's last answers, offered again
    std::string m_exportChoicesModel;  // the model they were given for
    std::shared_ptr<ExportJob> m_exportJob;
    QThread* m_exportThread = nullptr;
    QProgressDialog* m_exportProgress = nullptr;
    GrowingLayout m_layout;
    ColorSwatch* m_swatch = nullptr;
    QString m_startupModel;
    QString m_speedNote;  // added to the readout: why the last speed typed was not taken as it was
    QString m_exportDestination;  // the game-ready export's file or folder, as its result names it
    bool m_bInitialised = false;
    bool m_bClosing = false;
    bool m_bInExchange = false;
    int m_nExitStatus = 0;
};

}  // namespace tess::app
