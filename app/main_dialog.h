#pragma once
// The main window: the controls of the main template, the data exchange between them and the
// state, and every command. The run-time state and the preview's operations (InitD3D, RenderPreview,
// OnTimer, the texture slots) come from MainDialogState, so the fields keep their names here.
#include <cstdint>
#include <optional>

#include <QDialog>
#include <QElapsedTimer>
#include <QIcon>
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
    void connectCommands();
    void connectViewerCommands();
    // Makes the model's textures for the current team; none without a model or device.
    void makeModelTextures();
    // The model went away or a new one came: what the viewer's own controls show follows it.
    void modelOpened();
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
    bool m_bInitialised = false;
    bool m_bClosing = false;
    bool m_bInExchange = false;
    int m_nExitStatus = 0;
};

}  // namespace tess::app
