// The preview device and the timer-driven render loop: a fixed light and camera, the time advanced by
// the speed on every tick, the sequence looped once its end is reached.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "math/d3dx_math.h"
#include "app/dialog_state.h"
#include "app/messages.h"
#include "app/timeline.h"

namespace tess {

namespace {

constexpr uint32_t kGlobalAmbient = 0xFF505050u;
// The turn about the model's upright axis while the camera animation is off.
constexpr float kFixedRoll = 2.0943952f;  // 2 pi / 3
constexpr float kHalfPi = 1.57079633f;
constexpr float kQuarterPi = 0.785398163f;

Light previewLight() {
    Light light{};
    light.type = LightType::Point;
    light.diffuse = {2.0f, 2.0f, 2.0f, 0.0f};
    light.position = {100.0f, 100.0f, -500.0f};
    light.range = 5000.0f;
    light.attenuation0 = 1.0f;
    return light;
}

// The model stands up in the device's frame (its z up becomes y), turned about its upright axis.
D3DXMATRIX previewWorld(float roll) {
    D3DXMATRIX world;
    D3DXMatrixRotationYawPitchRoll(&world, 0.0f, -kHalfPi, roll);
    return world;
}

// The camera's yaw that puts the eye on the side of the target a direction of the model (as the
// device is given it) points to, in the world.
float yawTowards(const D3DXMATRIX& world, const float direction[3]) {
    float w[3];
    const float origin[3] = {0, 0, 0};
    float o[3];
    transformPoint(world, direction, w);
    transformPoint(world, origin, o);
    return std::atan2(w[0] - o[0], -(w[2] - o[2]));
}

// Copies the bytes, as reading a float through an integer pointer is undefined in C++. For
// example, -2.0f becomes 0xC0000000.
uint32_t floatBits(float f) {
    uint32_t bits;
    static_assert(sizeof bits == sizeof f);
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

}  // namespace

MainDialogState::MainDialogState(PreviewServices services) : services_(std::move(services)) {}

MainDialogState::~MainDialogState() { ReleaseD3D(); }

void MainDialogState::ReleaseD3D() {
    // Everything made on the device goes before it.
    skeleton_.reset();
    m_pGrid.reset();
    m_pModelTextures.reset();
    m_pModel.reset();
    m_pTexture1.reset();
    m_pTexture2.reset();
    m_pDevice.reset();
    m_pD3D.reset();
    window_ = nullptr;
}

// Milliseconds from the supplied clock, or else from the steady clock, cut to 32 bits; the count
// wraps to zero after about 49.7 days.
uint32_t MainDialogState::timeGetTime() const {
    if (services_.timeGetTime) return services_.timeGetTime();
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void MainDialogState::reportFatalError(const char* text, const char* caption) const {
    if (services_.fatalError) {
        services_.fatalError(text, caption);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", caption, text);
}

// Creates the device and sets the states that hold across frames. window_ keeps a plain pointer,
// so the surface must outlive its use here, until ReleaseD3D clears it.
HRESULT MainDialogState::InitD3D(IPreviewSurface& window) {
    m_pD3D = services_.direct3DCreate ? services_.direct3DCreate() : nullptr;
    if (!m_pD3D) return E_FAIL;

    DisplayMode mode{};
    if (failed(m_pD3D->getAdapterDisplayMode(0, &mode))) return E_FAIL;

    PresentParameters params{};
    params.windowed = true;
    params.backBufferFormat = mode.format;
    // Tries the deepest depth buffer first and keeps the first format for which a device is
    // created.
    for (DepthFormat depth : {DepthFormat::D32, DepthFormat::D24X8, DepthFormat::D16}) {
        params.autoDepthStencilFormat = depth;
        m_pDevice = m_pD3D->createDevice(window, params);
        if (m_pDevice) break;
    }
    if (!m_pDevice) return E_FAIL;
    window_ = &window;

    IDevice& d = *m_pDevice;
    d.setLight(0, previewLight());
    d.lightEnable(0, true);

    d.setRenderState(RenderState::ZEnable, 1);
    d.setRenderState(RenderState::Lighting, 1);
    d.setRenderState(RenderState::Ambient, kGlobalAmbient);

    // Texture and lit vertex colour are multiplied, and so are their alphas.
    d.setTextureStageState(0, TextureStageState::ColorOp, TOP_MODULATE);
    d.setTextureStageState(0, TextureStageState::ColorArg1, TA_TEXTURE);
    d.setTextureStageState(0, TextureStageState::ColorArg2, TA_DIFFUSE);
    d.setTextureStageState(0, TextureStageState::AlphaOp, TOP_MODULATE);
    d.setTextureStageState(0, TextureStageState::AlphaArg1, TA_TEXTURE);
    d.setTextureStageState(0, TextureStageState::AlphaArg2, TA_DIFFUSE);

    d.setSamplerState(0, SamplerState::MagFilter, TEXF_LINEAR);
    d.setSamplerState(0, SamplerState::MinFilter, TEXF_LINEAR);
    d.setSamplerState(0, SamplerState::MipFilter, TEXF_LINEAR);
    // The bias travels as the bits of a float, as the device's state values do.
    d.setSamplerState(0, SamplerState::MipMapLodBias, floatBits(-2.0f));

    d.setRenderState(RenderState::SrcBlend, BLEND_SRCALPHA);
    d.setRenderState(RenderState::DestBlend, BLEND_INVSRCALPHA);
    d.setRenderState(RenderState::AlphaBlendEnable, 1);
    // Pixels with an alpha below 5 of 255 are discarded before they write colour or depth, so the
    // clear parts of a texture do not hide what is drawn behind them later.
    d.setRenderState(RenderState::AlphaTestEnable, 1);
    d.setRenderState(RenderState::AlphaRef, 5);
    d.setRenderState(RenderState::AlphaFunc, CMP_GREATEREQUAL);
    return S_OK;
}

HRESULT MainDialogState::RenderPreview() {
    if (!m_pDevice) return E_FAIL;
    IDevice& d = *m_pDevice;

    // Signed wrap-around rather than overflow when the preview runs for weeks without a model.
    m_nCurrentTime = static_cast<int32_t>(static_cast<uint32_t>(m_nCurrentTime) + static_cast<uint32_t>(advanceForTick()));

    const COLORREF background = m_bCustomBackground ? m_crCustomBackground
                                : m_bDarkBackground  ? kDarkBackground
                                                     : m_crBackground;
    const uint32_t clearColor = 0xFF000000u | (uint32_t{colorRefRed(background)} << 16) |
                                (uint32_t{colorRefGreen(background)} << 8) | colorRefBlue(background);
    d.clear(CLEAR_TARGET | CLEAR_ZBUFFER, clearColor, 1.0f, 0);
    d.beginScene();

    const float roll = m_bAnimateCamera ? static_cast<float>(static_cast<double>(timeGetTime()) * 0.001) : kFixedRoll;
    const D3DXMATRIX world = previewWorld(roll);
    D3DXMATRIX view, projection;
    if (m_camera.framed()) {
        const CameraMatrices camera = cameraMatrices(world);
        view = camera.view;
        projection = camera.projection;
    } else {
        const D3DXVECTOR3 eye{0.0f, 150.0f * m_fZoom, -300.0f * m_fZoom};
        const D3DXVECTOR3 target{0.0f, 50.0f, 0.0f};
        const D3DXVECTOR3 up{0.0f, 1.0f, 0.0f};
        D3DXMatrixLookAtLH(&view, &eye, &target, &up);
        D3DXMatrixPerspectiveFovLH(&projection, kQuarterPi, 1.0f, 1.0f, 50000.0f);
    }
    d.setTransform(TransformType::World, world);
    d.setTransform(TransformType::View, view);
    d.setTransform(TransformType::Projection, projection);

    d.setRenderState(RenderState::CullMode, CULL_NONE);
    // First, so that what the model blends is laid over it.
    if (m_bGroundGrid && m_pGrid) m_pGrid->draw();

    switch (m_nTextureMode) {
        case 0: d.setTexture(0, nullptr); break;
        case 1: d.setTexture(0, m_pTexture1.get()); break;
        case 2: d.setTexture(0, m_pTexture2.get()); break;
        default: break;  // the binding stays as it was
    }

    m_overlayLabels.clear();
    if (m_pModel) {
        const uint8_t visibility = m_bGeosetVisibility ? 1 : 0;
        if (m_bWireframe) d.setRenderState(RenderState::FillMode, FILL_WIREFRAME);
        const DrawResult drawn =
            m_nTextureMode == 3 && m_pModelTextures
                ? m_pModel->drawPreview(m_nCurrentTime, m_pGeosetSelected, visibility, *m_pModelTextures)
                : m_pModel->drawPreview(m_nCurrentTime, m_pGeosetSelected, visibility);
        switch (drawn) {
            case DrawResult::Drawn: break;
            case DrawResult::LockFailed: reportFatalError(messages::kBufferLockFailed, messages::kD3DErrorCaption); break;
            case DrawResult::UnlockFailed: reportFatalError(messages::kBufferUnlockFailed, messages::kD3DErrorCaption); break;
        }
        d.setRenderState(RenderState::FillMode, FILL_SOLID);
        if (m_bShowBones || m_bShowAttachments) drawSkeleton(world, view, projection);
    }

    d.endScene();
    d.present();
    return S_OK;
}

void MainDialogState::FrameModel() {
    if (!m_pModel) return;
    // The preview hands the device the model mirrored in y (into its left-handed frame): the camera
    // aims at, and the grid lies under, the bounds as they are drawn.
    ModelBounds bounds = modelBounds(m_pModel->animation.sharedDocument());
    if (!bounds.empty) {
        const float low = bounds.min.y;
        bounds.min.y = -bounds.max.y;
        bounds.max.y = -low;
    }
    m_camera.frame(bounds, viewAspect());
    m_fZoom = 1.0f;
    m_pGrid.reset();
    if (m_pDevice) m_pGrid = std::make_unique<GroundGrid>(*m_pDevice, bounds);
}

void MainDialogState::drawSkeleton(const D3DXMATRIX& world, const D3DXMATRIX& view, const D3DXMATRIX& projection) {
    if (!skeleton_) skeleton_ = std::make_unique<SkeletonOverlay>(*m_pDevice);
    const SkeletonPose pose = skeletonPose(m_pModel->animation);
    const float cross = m_camera.framed() ? m_camera.framingDistance() * m_fZoom * 0.01f : 2.0f;
    skeleton_->draw(pose, m_bShowBones, m_bShowAttachments, cross);
    if (!m_bShowAttachments || window_ == nullptr) return;
    // Each attachment's tag beside its mark, where the device puts the point on the view.
    D3DXMATRIX worldView, all;
    D3DXMatrixMultiply(&worldView, &world, &view);
    D3DXMatrixMultiply(&all, &worldView, &projection);
    const float width = static_cast<float>(window_->pixelWidth()), height = static_cast<float>(window_->pixelHeight());
    for (const SkeletonPoint& a : pose.attachments) {
        const float* p = a.position.data();
        const float x = p[0] * all.m[0][0] + p[1] * all.m[1][0] + p[2] * all.m[2][0] + all.m[3][0];
        const float y = p[0] * all.m[0][1] + p[1] * all.m[1][1] + p[2] * all.m[2][1] + all.m[3][1];
        const float w = p[0] * all.m[0][3] + p[1] * all.m[1][3] + p[2] * all.m[2][3] + all.m[3][3];
        if (!(w > 0)) continue;
        m_overlayLabels.push_back({(x / w + 1) * 0.5f * width, (1 - y / w) * 0.5f * height, a.name});
    }
}

void MainDialogState::RenderStill() {
    holdTime_ = true;
    RenderPreview();
    holdTime_ = false;
}

void MainDialogState::ShowView(ViewPreset preset) {
    const D3DXMATRIX world = previewWorld(kFixedRoll);
    // The model's front is its +x; its right side is its -y, which the mirroring makes +y.
    const float front[3] = {1, 0, 0}, right[3] = {0, 1, 0}, between[3] = {1, 1, 0};
    switch (preset) {
        case ViewPreset::Front: m_camera.look(yawTowards(world, front), 0); break;
        case ViewPreset::Side: m_camera.look(yawTowards(world, right), 0); break;
        case ViewPreset::Top: m_camera.look(yawTowards(world, front), kHalfPi); break;
        case ViewPreset::ThreeQuarter: m_camera.look(yawTowards(world, between), kCameraStartPitch); break;
    }
}

float MainDialogState::viewAspect() const {
    return window_ != nullptr && window_->pixelHeight() > 0
               ? static_cast<float>(window_->pixelWidth()) / static_cast<float>(window_->pixelHeight())
               : 1.0f;
}

CameraMatrices MainDialogState::cameraMatrices(const D3DXMATRIX& world) const {
    return m_camera.matrices(world, m_fZoom, viewAspect());
}

int32_t MainDialogState::advanceForTick() {
    if (m_bPaused || holdTime_) return 0;
    // A tick of exactly the timer's interval moves on by the speed itself.
    if (tickMs_ == kTickMs && tickRemainder_ == 0) return m_nSpeed;
    const int64_t scaled = int64_t{m_nSpeed} * tickMs_ + tickRemainder_;
    tickRemainder_ = static_cast<uint32_t>(scaled % kTickMs);
    return static_cast<int32_t>(scaled / kTickMs);
}

// The cap keeps a long stall from making the animation leap. tickMs_ is put back afterwards, so a
// direct OnTimer call counts as one regular interval.
void MainDialogState::Tick(uint32_t elapsedMs) {
    tickMs_ = std::min(elapsedMs, kLongestTickMs);
    OnTimer(0);
    tickMs_ = kTickMs;
}

void MainDialogState::SetPaused(bool paused) { m_bPaused = paused; }

void MainDialogState::showTime(int32_t timeMs) {
    // std::clamp needs its low bound not above its high one; the inner max ensures that when a
    // sequence ends before it starts, and the result is then the start.
    const int32_t t = std::clamp(timeMs, m_nSequenceStart, std::max(m_nSequenceStart, m_nSequenceEnd));
    // Posing only runs forward from where the cursors stand: an earlier time starts them afresh.
    if (m_pModel && t < m_nCurrentTime) m_pModel->animation.selectSequence(m_nSequence);
    m_nCurrentTime = t;
}

// With frame 4 current, a step of -1 goes to frame 3 from exactly on it, but to 4 + -1 + 1 = 4
// from a time past it.
void MainDialogState::StepFrame(int32_t frames) {
    m_bPaused = true;
    const int32_t current = timelineFrameAt(m_nCurrentTime, m_nSequenceStart, m_nSequenceEnd);
    const int32_t onFrame = timelineFrameTime(current, m_nSequenceStart, m_nSequenceEnd);
    // From between two frames, a step back lands on the one before.
    const int32_t target = frames < 0 && m_nCurrentTime > onFrame ? current + frames + 1 : current + frames;
    // showTime clamps the result, so stepping beyond either end stays within the sequence.
    showTime(timelineFrameTime(target, m_nSequenceStart, m_nSequenceEnd));
}

void MainDialogState::ScrubTo(int32_t timeMs) {
    // While paused, advanceForTick returns 0, so the next tick draws the chosen time unchanged.
    m_bPaused = true;
    showTime(timeMs);
}

// Draws before it checks for the end, so a time at or past the end is shown once before the
// sequence restarts.
void MainDialogState::OnTimer(uintptr_t timerId) {
    if (timerId != 0) return;
    RenderPreview();
    // A paused preview stays where it was put, the end of the sequence included.
    if (m_nCurrentTime >= m_nSequenceEnd && m_pModel && !m_bPaused) {
        AnimationState& animation = m_pModel->animation;
        // Starting again needs fresh cursors, since posing only runs forward; the start and end
        // are read back from the newly selected sequence.
        animation.selectSequence(m_nSequence);
        m_nSequenceStart = animation.sequenceStart;
        m_nSequenceEnd = animation.sequenceEnd;
        m_nCurrentTime = m_nSequenceStart;
    }
}

}  // namespace tess
