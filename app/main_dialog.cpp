#include "app/main_dialog.h"

#include <algorithm>
#include <climits>

#include <QButtonGroup>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QThread>

#include "app/about_dialog.h"
#include "app/artwork.h"
#include "app/controls.h"
#include "app/dialog_template.h"
#include "app/preview_widget.h"
#include "app/resource.h"
#include "app/messages.h"
#include "preview/gl/gl_device.h"

namespace tess::app {

namespace {

constexpr int kPreviewTimerMs = 20;
constexpr const char* kPromptInteger = "Please enter an integer.";
// The caption of the exchange's own prompt: the program's title.
constexpr const char* kProgramTitle = "Tessaline";

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

}  // namespace

std::optional<int32_t> parseDialogInteger(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Leading white space of any kind is skipped by the number conversion itself.
    while (i < n && text[i].isSpace()) ++i;
    const QChar first = i < n ? text[i] : QChar();
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int64_t value = 0;
    qsizetype digits = 0;
    while (i < n && text[i] >= u'0' && text[i] <= u'9') {
        value = std::min<int64_t>(value * 10 + (text[i].unicode() - u'0'), int64_t{INT_MAX} + 1);
        ++i;
        ++digits;
    }
    if (digits == 0) return std::nullopt;
    value = negative ? -value : value;
    // A zero counts only when the text starts with the digit itself ("-0" and "+0" do not).
    if (value == 0 && first != u'0') return std::nullopt;
    while (i < n && isBlank(text[i])) ++i;
    if (i != n) return std::nullopt;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

CMainDialog::CMainDialog(QWidget* parent, IUiServices& ui, PreviewServices previewServices)
    : QDialog(parent), MainDialogState([&] {
          previewServices.fatalError = [this](const char* text, const char* caption) { fatal(text, caption); };
          if (!previewServices.direct3DCreate)
              previewServices.direct3DCreate = [] { return std::make_unique<gl::GlDirect3D>(); };
          return std::move(previewServices);
      }()),
      m_ui(ui) {
    // A window of its own on the task bar, with a close box but no minimise or maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    m_hIcon = appIcon();

    const std::vector<QWidget*> controls = createControls(*this, kMainDialogTemplate, [this](QWidget* p) -> QWidget* {
        auto* preview = new PreviewWidget(p);
        preview->setDeviceSource([this] { return m_pDevice.get(); });
        return preview;
    });
    m_textureGroup = findChild<QButtonGroup*>(QStringLiteral("IDC_NO_TEXTURE_GROUP"));
    // The template's controls keep their places; the viewer's go below them, and the window may
    // grow from there.
    const DialogBaseUnits units = dialogBaseUnits(font());
    QWidget* lastTabStop = nullptr;
    for (QWidget* w : controls)
        if (w->focusPolicy() != Qt::NoFocus) lastTabStop = w;
    m_viewer = createViewerControls(*this, *m_textureGroup, units, lastTabStop);
    const QSize first = mapDialogRect(QRect(QPoint(0, 0), kViewerDialogSize), units).size();
    setMinimumSize(first);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(first);
    m_layout.capture(*this);
    setAcceptDrops(true);
    m_speedEdit = static_cast<QLineEdit*>(GetDlgItem(IDC_SPEED));
    m_swatch = static_cast<ColorSwatch*>(GetDlgItem(IDC_COLOR_SWATCH));
    // The speed edit keeps Enter for itself, and reports losing the focus to another control.
    m_speedEdit->installEventFilter(this);
    // "+" and "-" zoom wherever the focus is (the speed edit takes digits only).
    for (QWidget* w : findChildren<QWidget*>())
        if (w != m_speedEdit) w->installEventFilter(this);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kPreviewTimerMs);
    // Each tick moves the animation on by the time that really passed since the last one.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        Tick(static_cast<uint32_t>(m_tickClock.restart()));
        updateTimeline();
        updateExportProgress();
    });
    connectCommands();
    connectViewerCommands();

    // The attachments and the start values, as the framework's dialog initialisation does; the
    // preview device needs the window on screen and follows in OnInitDialog.
    UpdateData(false);
    PaintColorSwatch();
}

CMainDialog::~CMainDialog() {
    m_timer.stop();
    // An export still running is abandoned, and what it wrote removed.
    cancelExport();
    if (m_exportThread != nullptr) {
        m_exportThread->wait();
        delete m_exportThread;
        m_exportThread = nullptr;
        m_exportJob->finish();
    }
    m_preview->setDeviceSource({});
    // The device's objects go while the preview widget and its context still exist.
    ReleaseD3D();
}

QWidget* CMainDialog::GetDlgItem(int id) const {
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->property("controlId").toInt() == id && id != IDC_STATIC) return child;
    return nullptr;
}

void CMainDialog::connectCommands() {
    auto click = [this](int id, void (CMainDialog::*handler)()) {
        auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id));
        connect(button, &QAbstractButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    click(IDC_OPEN_MDX, &CMainDialog::OnOpenMdxFile);
    click(IDC_UNLOAD_MODEL, &CMainDialog::OnUnloadModel);
    click(IDC_LOAD_TEXTURE1, &CMainDialog::OnLoadTexture1);
    click(IDC_NO_TEXTURE, &CMainDialog::OnNoTexture);
    click(IDC_USE_TEXTURE1, &CMainDialog::OnUseTexture1);
    click(IDC_USE_TEXTURE2, &CMainDialog::OnUseTexture2);
    click(IDC_LOAD_TEXTURE2, &CMainDialog::OnLoadTexture2);
    click(IDC_UPDATE_SPEED, &CMainDialog::OnUpdateSpeed);
    click(IDC_CHOOSE_COLOR, &CMainDialog::OnChooseColor);
    click(IDC_CONVERT_MD3, &CMainDialog::OnConvertToMd3);
    click(IDC_ZOOM_IN, &CMainDialog::OnZoomIn);
    click(IDC_ZOOM_OUT, &CMainDialog::OnZoomOut);
    click(IDC_ANIMATE_CAMERA, &CMainDialog::OnOptionChanged);
    click(IDC_REPLACE_TRANSPARENT, &CMainDialog::OnReplaceTransparent);
    click(IDC_GEOSET_VISIBILITY, &CMainDialog::OnOptionChanged);
    click(IDC_ABOUT, &CMainDialog::OnAbout);
    // Only the user's changes arrive here: the program blocks the lists' signals while it fills and
    // selects them.
    connect(static_cast<QListWidget*>(GetDlgItem(IDC_ANIMATION_LIST)), &QListWidget::itemSelectionChanged, this,
            [this] { OnAnimationSelChange(); });
    connect(static_cast<QListWidget*>(GetDlgItem(IDC_GEOSET_LIST)), &QListWidget::itemSelectionChanged, this,
            [this] { OnGeosetSelChange(); });
}

// --- data exchange ------------------------------------------------------------------------------

void CMainDialog::DoDataExchange(CDataExchange* pDX) {
    m_preview = static_cast<PreviewWidget*>(GetDlgItem(IDC_PREVIEW));
    m_geosetList = static_cast<QListWidget*>(GetDlgItem(IDC_GEOSET_LIST));
    m_geosetListBox.attach(m_geosetList);

    if (pDX->m_bSaveAndValidate) {
        m_nTextureMode = m_textureGroup->checkedId();
    } else {
        QAbstractButton* button = m_textureGroup->button(m_nTextureMode);
        if (button != nullptr) {
            button->setChecked(true);
        } else {
            // No button for the value: none is checked.
            m_textureGroup->setExclusive(false);
            for (QAbstractButton* b : m_textureGroup->buttons()) b->setChecked(false);
            m_textureGroup->setExclusive(true);
        }
    }

    m_animationList = static_cast<QListWidget*>(GetDlgItem(IDC_ANIMATION_LIST));
    m_animationListBox.attach(m_animationList);

    if (pDX->m_bSaveAndValidate) {
        const std::optional<int32_t> speed = parseDialogInteger(m_speedEdit->text());
        if (!speed) {
            m_ui.messageBox(this, QString::fromUtf8(kPromptInteger), QString::fromUtf8(kProgramTitle),
                            MessageIcon::Exclamation);
            m_speedEdit->setFocus(Qt::OtherFocusReason);
            m_speedEdit->selectAll();
            pDX->m_bFailed = true;
            return;
        }
        m_nSpeed = *speed;
    } else {
        m_speedEdit->setText(QString::number(m_nSpeed));
    }

    auto exchangeCheck = [pDX, this](int id, bool& field) {
        auto* box = static_cast<QCheckBox*>(GetDlgItem(id));
        if (pDX->m_bSaveAndValidate)
            field = box->isChecked();
        else
            box->setChecked(field);
    };
    exchangeCheck(IDC_ANIMATE_CAMERA, m_bAnimateCamera);
    exchangeCheck(IDC_REPLACE_TRANSPARENT, m_bReplaceTransparent);
    exchangeCheck(IDC_GEOSET_VISIBILITY, m_bGeosetVisibility);
}

bool CMainDialog::UpdateData(bool bSaveAndValidate) {
    // The prompt of a failed read moves the focus, which must not start another read.
    if (m_bInExchange) return false;
    m_bInExchange = true;
    CDataExchange dx;
    dx.m_bSaveAndValidate = bSaveAndValidate;
    DoDataExchange(&dx);
    m_bInExchange = false;
    return !dx.m_bFailed;
}

// --- start-up, window messages ------------------------------------------------------------------

bool CMainDialog::OnInitDialog() {
    m_bInitialised = true;
    setWindowIcon(m_hIcon);
    // The first tab stop starts with the focus.
    m_geosetList->setFocus(Qt::TabFocusReason);
    if (failed(InitD3D(*m_preview))) {
        fatal(messages::kInitD3DFailed, messages::kD3DErrorCaption);
        return true;
    }
    if (!m_startupModel.isEmpty()) {
        m_ui.rememberFolderOf(m_startupModel);
        openModelFile(m_startupModel);
    }
    return true;
}

void CMainDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_bInitialised) OnInitDialog();
}

void CMainDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    m_layout.apply(size());
}

void CMainDialog::OnSysCommand(unsigned nID, intptr_t) {
    if ((nID & 0xFFF0u) == static_cast<unsigned>(IDM_ABOUTBOX)) OnAbout();
}

void CMainDialog::contextMenuEvent(QContextMenuEvent* event) {
    // The window menu belongs to the window manager here, so its About item lives in this menu.
    QMenu menu(this);
    QAction* about = menu.addAction(QString::fromUtf8(kAboutMenuText));
    if (menu.exec(event->globalPos()) == about) OnSysCommand(static_cast<unsigned>(IDM_ABOUTBOX), 0);
}

void CMainDialog::keyPressEvent(QKeyEvent* event) {
    const bool plain = event->modifiers() == Qt::NoModifier ||
                       (event->modifiers() == Qt::KeypadModifier && event->key() == Qt::Key_Enter);
    if (event->key() == Qt::Key_Escape && plain) {
        OnCancel();
        return;
    }
    if (zoomKey(*event)) return;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && plain) {
        // Enter clicks the button that has the focus; anywhere else (a list, the speed edit) it must
        // not close the program, which a slip of the finger would otherwise do.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget())) button->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool CMainDialog::zoomKey(const QKeyEvent& key) {
    const Qt::KeyboardModifiers mods = key.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (mods != Qt::NoModifier) return false;
    switch (key.key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal: OnZoomIn(); return true;
        case Qt::Key_Minus:
        case Qt::Key_Underscore: OnZoomOut(); return true;
        default: return false;
    }
}

bool CMainDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && zoomKey(*static_cast<QKeyEvent*>(event))) return true;
    if (watched == m_speedEdit) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Enter applies the speed, as "Update" does, and goes no further.
                OnUpdateSpeed();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && !m_bClosing) {
            // Only a move to another control of this window counts, not another window taking over.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) OnUpdateSpeed();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CMainDialog::OnOK() {
    if (!UpdateData(true)) return;
    m_bClosing = true;
    accept();
}

void CMainDialog::OnCancel() {
    m_bClosing = true;
    reject();
}

void CMainDialog::done(int result) {
    m_bClosing = true;
    QDialog::done(result);
}

void CMainDialog::fatal(const char* text, const char* caption) {
    m_timer.stop();
    m_ui.messageBox(this, QString::fromUtf8(text), QString::fromUtf8(caption), MessageIcon::Stop);
    m_nExitStatus = 1;
    m_bClosing = true;
    m_ui.endProgram(m_nExitStatus);
    QDialog::done(QDialog::Rejected);
}

void CMainDialog::setLabel(int id, const QString& text) {
    auto* label = static_cast<QLabel*>(GetDlgItem(id));
    label->setText(text);
    label->setToolTip(text);
}

void CMainDialog::startPreviewTimer() {
    m_tickClock.start();
    m_timer.start();
}

// --- colour swatch ------------------------------------------------------------------------------

void CMainDialog::PaintColorSwatch() {
    m_swatch->setColor(QColor(colorRefRed(m_crReplaceColor), colorRefGreen(m_crReplaceColor),
                              colorRefBlue(m_crReplaceColor)));
}

}  // namespace tess::app
