// The device set-up, the frame and the timer of the main window's preview, on the recording device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "math/d3dx_math.h"
#include "app/messages.h"
#include "preview/headless_device.h"
#include "app/dialog_state.h"
#include "tests/preview/preview_fixtures.h"

namespace tess {
namespace {

// The state with a headless device made on a headless surface; the clock reads clockMs.
struct Preview {
    HeadlessSurface surface;
    // Not owned here: the factory hands the object to its caller and keeps this raw pointer for
    // the tests. It is null until InitD3D has called the factory.
    HeadlessDirect3D* d3d = nullptr;
    uint32_t clockMs = 0;
    // Declared last, so it is destroyed first, while the surface, the pointer and the clock that
    // its callbacks reach through this still exist. Those callbacks also mean a Preview must not
    // be copied or moved.
    MainDialogState state;

    // The list is captured by copy because the factory runs later, inside InitD3D, when the
    // constructor's parameter is gone.
    explicit Preview(std::vector<DepthFormat> refused = {})
        : state(PreviewServices{.direct3DCreate =
                                    [this, refused] {
                                        auto made = std::make_unique<HeadlessDirect3D>();
                                        made->refusedDepthFormats = refused;
                                        // The address has to be taken before the return, which
                                        // moves ownership out of this function.
                                        d3d = made.get();
                                        return made;
                                    },
                                .timeGetTime = [this] { return clockMs; },
                                .fatalError = {}}) {}

    // Neither pointer is checked, so call this after InitD3D has succeeded.
    HeadlessDevice& device() { return *d3d->lastDevice; }

    // Opens a model the way the window does: every geoset selected, sequence 0, time at its start.
    void open(const std::vector<uint8_t>& bytes) {
        // The model is loaded with the state's device, so InitD3D has to come before open.
        state.m_pModel = test::loadModel(state.m_pDevice.get(), bytes);
        state.m_pGeosetSelected.assign(state.m_pModel->document().geosets.size(), 1);
        state.m_nSequence = 0;
        state.m_pModel->animation.selectSequence(0);
        state.m_nSequenceStart = state.m_pModel->animation.sequenceStart;
        state.m_nSequenceEnd = state.m_pModel->animation.sequenceEnd;
        // Depends on the start copied above, which in turn is valid once selectSequence(0) has
        // run.
        state.m_nCurrentTime = state.m_nSequenceStart;
    }
};

D3DXVECTOR3 transform(const D3DXMATRIX& m, D3DXVECTOR3 p) {
    float in[3] = {p.x, p.y, p.z}, out[3];
    transformPoint(m, in, out);
    return {out[0], out[1], out[2]};
}

// Each case refuses one more format in the order D32, D24X8, D16. The attempts must stop at the
// first format taken: with D32 refused the list is D32, D24X8 and D16 is not tried. With all three
// refused there are three attempts and no device.
TEST(InitD3D, FallsBackThroughTheDepthFormatsAndFailsWhenNoneIsTaken) {
    using D = DepthFormat;
    struct Case {
        std::vector<D> refused;
        std::vector<D> attempted;
        bool made;
    };
    const Case cases[] = {
        {{}, {D::D32}, true},
        {{D::D32}, {D::D32, D::D24X8}, true},
        {{D::D32, D::D24X8}, {D::D32, D::D24X8, D::D16}, true},
        {{D::D32, D::D24X8, D::D16}, {D::D32, D::D24X8, D::D16}, false},
    };
    for (const Case& c : cases) {
        Preview p(c.refused);
        EXPECT_EQ(p.state.InitD3D(p.surface), c.made ? S_OK : E_FAIL);
        EXPECT_EQ(p.d3d->attemptedDepthFormats, c.attempted);
        EXPECT_EQ(p.state.m_pDevice != nullptr, c.made);
        // Drawing after a failed set-up must report E_FAIL instead of using the missing device.
        EXPECT_EQ(p.state.RenderPreview(), c.made ? S_OK : E_FAIL);
    }
}

TEST(InitD3D, FailsWithoutTheObjectOrItsDisplayMode) {
    // A default state has no factory to call, so InitD3D must fail before there is any Direct3D
    // object.
    MainDialogState noFactory;
    HeadlessSurface surface;
    EXPECT_EQ(noFactory.InitD3D(surface), E_FAIL);

    MainDialogState noMode(PreviewServices{.direct3DCreate = [] {
        auto d3d = std::make_unique<HeadlessDirect3D>();
        d3d->failDisplayMode = true;
        return d3d;
    }});
    EXPECT_EQ(noMode.InitD3D(surface), E_FAIL);
    EXPECT_EQ(noMode.m_pDevice, nullptr);
}

TEST(InitD3D, SetsTheFixedLightAndStates) {
    Preview p;
    ASSERT_EQ(p.state.InitD3D(p.surface), S_OK);
    HeadlessDevice& d = p.device();

    // Stops the test if light 0 was not set; the lookup with [] below would otherwise insert a
    // default light and compare that.
    ASSERT_TRUE(d.lights.count(0));
    const Light& light = d.lights[0];
    EXPECT_EQ(light.type, LightType::Point);
    EXPECT_EQ(light.diffuse.r, 2.0f);
    EXPECT_EQ(light.diffuse.b, 2.0f);
    EXPECT_EQ(light.diffuse.a, 0.0f);
    EXPECT_EQ(light.specular.r, 0.0f);
    EXPECT_EQ(light.ambient.r, 0.0f);
    EXPECT_EQ(light.position.x, 100.0f);
    EXPECT_EQ(light.position.y, 100.0f);
    EXPECT_EQ(light.position.z, -500.0f);
    EXPECT_EQ(light.range, 5000.0f);
    EXPECT_EQ(light.attenuation0, 1.0f);
    EXPECT_EQ(light.attenuation1, 0.0f);
    EXPECT_EQ(light.attenuation2, 0.0f);
    EXPECT_TRUE(d.lightsEnabled[0]);

    const std::map<RenderState, uint32_t> states = {
        {RenderState::ZEnable, 1},         {RenderState::Lighting, 1},
        {RenderState::Ambient, 0xFF505050}, {RenderState::SrcBlend, BLEND_SRCALPHA},
        {RenderState::DestBlend, BLEND_INVSRCALPHA}, {RenderState::AlphaBlendEnable, 1},
        {RenderState::AlphaTestEnable, 1}, {RenderState::AlphaRef, 5},
        {RenderState::AlphaFunc, CMP_GREATEREQUAL},
    };
    // The whole map is compared, so a state set in addition to these fails as well. CullMode is
    // absent because the frame sets it, not the set-up.
    EXPECT_EQ(d.renderStates, states);

    using T = TextureStageState;
    const std::map<std::pair<uint32_t, T>, uint32_t> stage = {
        {{0, T::ColorOp}, TOP_MODULATE}, {{0, T::ColorArg1}, TA_TEXTURE}, {{0, T::ColorArg2}, TA_DIFFUSE},
        {{0, T::AlphaOp}, TOP_MODULATE}, {{0, T::AlphaArg1}, TA_TEXTURE}, {{0, T::AlphaArg2}, TA_DIFFUSE},
    };
    EXPECT_EQ(d.textureStageStates, stage);

    using S = SamplerState;
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ((d.samplerStates[{0, S::MagFilter}]), TEXF_LINEAR);
    EXPECT_EQ((d.samplerStates[{0, S::MinFilter}]), TEXF_LINEAR);
    EXPECT_EQ((d.samplerStates[{0, S::MipFilter}]), TEXF_LINEAR);
    // The device takes sampler values as 32-bit integers, so the bias travels as the bit pattern
    // of a float. Copying the bytes recovers it; a numeric conversion would give a huge number
    // instead of -2.
    float bias;
    const uint32_t bits = d.samplerStates[{0, S::MipMapLodBias}];
    std::memcpy(&bias, &bits, sizeof bias);
    EXPECT_EQ(bias, -2.0f);
}

TEST(RenderPreview, DrawsOneFrameWithTheFixedCameraAndTheClearColour) {
    Preview p;
    ASSERT_EQ(p.state.InitD3D(p.surface), S_OK);
    p.open(test::modelBytes({test::square(0, 0, 0, 5)}));
    p.state.m_crBackground = makeColorRef(0x12, 0x34, 0x56);
    // One frame adds the speed to the current time, so from the start at 0 the frame is expected
    // at 30.
    p.state.m_nSpeed = 30;
    HeadlessDevice& d = p.device();
    // Drops what set-up and loading recorded, so the calls and clears checked below belong to this
    // one frame.
    d.clearRecord();

    EXPECT_EQ(p.state.RenderPreview(), S_OK);
    EXPECT_EQ(p.state.m_nCurrentTime, 30);
    EXPECT_EQ(p.state.m_pModel->animation.animationTime, 30) << "the model is posed at the advanced time";

    std::vector<std::string> frame;
    // Buffer locks and state setters are left out, which pins the order of the frame's main steps
    // without fixing how many states are set between them.
    for (const auto& c : d.calls)
        if (!c.starts_with("lock") && !c.starts_with("unlock") && !c.starts_with("set")) frame.push_back(c);
    EXPECT_EQ(frame, (std::vector<std::string>{"clear", "beginScene", "draw 4 2", "endScene", "present"}));

    ASSERT_EQ(d.clears.size(), 1u);
    EXPECT_EQ(d.clears[0].flags, CLEAR_TARGET | CLEAR_ZBUFFER);
    // A COLORREF keeps red in its low byte, while the clear colour is ARGB. Red 0x12, green 0x34
    // and blue 0x56 must therefore be reordered and given full alpha.
    EXPECT_EQ(d.clears[0].color, 0xFF123456u);
    EXPECT_EQ(d.clears[0].z, 1.0f);
    EXPECT_EQ(d.clears[0].stencil, 0u);
    EXPECT_EQ(d.renderStates[RenderState::CullMode], CULL_NONE);

    // Projection: vertical field of view pi/4, aspect 1, planes 1 and 50000, depth 0..1.
    const D3DXMATRIX& proj = d.transforms[TransformType::Projection];
    // Half of pi/4 is 0.3926991, and 1/tan of it is about 2.4142. With aspect 1 the same scale
    // applies to x and y.
    const float h = 1.0f / std::tan(0.3926991f);
    EXPECT_NEAR(proj.m[0][0], h, 1e-5);
    EXPECT_NEAR(proj.m[1][1], h, 1e-5);
    EXPECT_NEAR(proj.m[2][2], 50000.0 / 49999.0, 1e-6);
    // Copies the view-space z into w for the perspective divide. With the two depth terms, z = 1
    // gives 0, and z = 50000 gives 50000, which divided by w is 1.
    EXPECT_EQ(proj.m[2][3], 1.0f);
    EXPECT_NEAR(proj.m[3][2], -50000.0 / 49999.0, 1e-6);

    // World: the fixed view of the model, pitch -pi/2 then roll 2pi/3 about the model's z.
    D3DXMATRIX world;
    // The matrices are compared byte for byte below, so the angles must be the very same float
    // values as the window's, not just close ones.
    D3DXMatrixRotationYawPitchRoll(&world, 0, -1.5707964f, 2.0943952f);
    EXPECT_EQ(std::memcmp(&world, &d.transforms[TransformType::World], sizeof world), 0);
    // The model's up axis (z) ends up pointing up (y) on screen.
    const D3DXVECTOR3 up = transform(d.transforms[TransformType::World], {0, 0, 1});
    // Roll is applied first and leaves the z axis where it is; the pitch of -pi/2 about x then
    // carries (0, 0, 1) to (0, 1, 0).
    EXPECT_NEAR(up.y, 1.0f, 1e-6);
}

TEST(RenderPreview, TheZoomMovesTheEyeAlongTheFixedLineOfSight) {
    struct Case {
        float zoom;
        D3DXVECTOR3 eye;
    };
    // The zoom scales the eye's position from the origin: 0.1 turns (0, 150, -300) into (0, 15,
    // -30). The target (0, 50, 0) does not scale.
    for (const Case& c : {Case{1.0f, {0, 150, -300}}, Case{0.1f, {0, 15, -30}}}) {
        Preview p;
        ASSERT_EQ(p.state.InitD3D(p.surface), S_OK);
        p.state.m_fZoom = c.zoom;
        // No model is open; the camera must be set all the same.
        p.state.RenderPreview();
        const D3DXMATRIX& view = p.device().transforms[TransformType::View];
        // The eye goes to the origin, the target (0, 50, 0) onto the +z axis, and up stays up.
        const D3DXVECTOR3 eye = transform(view, c.eye);
        const D3DXVECTOR3 target = transform(view, {0, 50, 0});
        // Both eyes have x = 0, so y and z suffice: about 316.2 for zoom 1 and, from (35, -30),
        // about 46.1 for zoom 0.1.
        const float distance = std::hypot(50 - c.eye.y, c.eye.z);
        EXPECT_NEAR(eye.x, 0, 1e-4);
        EXPECT_NEAR(eye.y, 0, 1e-4);
        EXPECT_NEAR(eye.z, 0, 1e-4);
        EXPECT_NEAR(target.x, 0, 1e-4);
        EXPECT_NEAR(target.y, 0, 1e-4);
        EXPECT_NEAR(target.z, distance, 1e-3);
        // A point above the target must keep a positive y, which rules out a view that is upside
        // down.
        EXPECT_GT(transform(view, {0, 100, 0}).y, 0.0f);
    }
}

TEST(RenderPreview, TheCameraAnimationTurnsTheModelByTheClock) {
    // Each call builds a fresh Preview, so nothing carries over between clock values. The matrix
    // is returned by value because the device dies with p. EXPECT is used since ASSERT cannot
    // return from a function that yields a value.
    auto worldAt = [](bool animate, uint32_t clockMs) {
        Preview p;
        EXPECT_EQ(p.state.InitD3D(p.surface), S_OK);
        p.state.m_bAnimateCamera = animate;
        p.clockMs = clockMs;
        p.state.RenderPreview();
        return p.device().transforms[TransformType::World];
    };
    auto rolled = [](float roll) {
        D3DXMATRIX m;
        D3DXMatrixRotationYawPitchRoll(&m, 0, -1.5707964f, roll);
        return m;
    };
    auto same = [](const D3DXMATRIX& a, const D3DXMATRIX& b) { return std::memcmp(&a, &b, sizeof a) == 0; };

    // The roll is the clock in seconds, taken as radians: 1500 ms gives 1.5.
    EXPECT_TRUE(same(worldAt(true, 1500), rolled(1.5f)));
    // 4000000000 does not fit a signed 32-bit integer; read as one it would be -294967296 and turn
    // the model to another angle.
    EXPECT_TRUE(same(worldAt(true, 4000000000u), rolled(4000000.0f))) << "the clock is unsigned";
    EXPECT_TRUE(same(worldAt(false, 1500), worldAt(false, 9000)));
    EXPECT_TRUE(same(worldAt(false, 1500), rolled(2.0943952f)));
}

TEST(RenderPreview, TheTextureModeChoosesTheBinding) {
    Preview p;
    ASSERT_EQ(p.state.InitD3D(p.surface), S_OK);
    p.state.m_pTexture1 = std::make_unique<HeadlessTexture>(1, 1, std::vector<uint8_t>(4), 1);
    p.state.m_pTexture2 = std::make_unique<HeadlessTexture>(1, 1, std::vector<uint8_t>(4), 1);
    ITexture* one = p.state.m_pTexture1.get();
    ITexture* two = p.state.m_pTexture2.get();
    // The cases share one device, so their order matters: mode 7 expects texture two because mode
    // 2 ran just before it.
    struct Case {
        int32_t mode;
        ITexture* bound;
    };
    // Any other mode leaves the binding of the frame before.
    for (const Case& c : {Case{1, one}, Case{2, two}, Case{7, two}, Case{0, nullptr}, Case{-1, nullptr}, Case{1, one}}) {
        p.state.m_nTextureMode = c.mode;
        p.state.RenderPreview();
        EXPECT_EQ(p.device().textures[0], c.bound) << "mode " << c.mode;
    }
}

// What drawing with the model's materials sets back is what the window's set-up and frame leave.
TEST(RenderPreview, ThePreviewStatesAreThoseTheSetUpAndTheFrameLeave) {
    Preview p;
    ASSERT_EQ(p.state.InitD3D(p.surface), S_OK);
    // The frame is needed as well as the set-up, because CullMode is first set while drawing.
    p.state.RenderPreview();
    for (const RenderStateValue& v : kPreviewRenderStates) {
        auto it = p.device().renderStates.find(v.state);
        // Depth writing is never set by the window: it stays on, as the device starts.
        const uint32_t value = it != p.device().renderStates.end() ? it->second : 1;
        EXPECT_EQ(value, v.value) << static_cast<uint32_t>(v.state);
        // A state missing from the device's record is accepted for ZWriteEnable alone; another one
        // fails here even if its expected value is 1.
        if (it == p.device().renderStates.end()) {
            EXPECT_EQ(v.state, RenderState::ZWriteEnable);
        }
    }
}

TEST(RenderPreview, TextureModeThreeDrawsTheModelsMaterialsWhenItHasThem) {
    Preview p;
    ASSERT_EQ(p.state.InitD3D(p.surface), S_OK);
    // One geoset whose material has two layers, both using texture 0, so drawing by materials can
    // be told from plain drawing by the number of draws.
    test::GeosetDesc g = test::square(0, 0, 0, 5);
    p.open(test::MdxBuilder()
               .model("Test")
               .sequences({{.name = "Stand", .start = 0, .end = 1000}})
               .textures({{.replaceableId = 1}})
               .materials({{.layers = {{.filterMode = 0, .textureId = 0}, {.filterMode = 3, .textureId = 0}}}})
               .geosets({g})
               .bones({{.name = "Root", .objectId = 0}})
               .pivots({{0, 0, 0}})
               .build());
    p.state.m_pTexture1 = std::make_unique<HeadlessTexture>(1, 1, std::vector<uint8_t>(4), 1);
    p.state.m_nTextureMode = 1;
    p.state.RenderPreview();  // texture 1 stays bound
    p.state.m_nTextureMode = 3;
    p.device().clearRecord();
    p.state.RenderPreview();  // no model textures yet: as any unknown mode
    ASSERT_EQ(p.device().draws.size(), 1u);
    // Mode 3 without model textures leaves the binding alone, so the texture bound by the mode 1
    // frame is still in use.
    EXPECT_EQ(p.device().draws[0].texture, p.state.m_pTexture1.get());

    // Needs both the device and the opened model's document, so it comes after InitD3D and open.
    p.state.m_pModelTextures =
        std::make_unique<ModelTextures>(p.device(), p.state.m_pModel->document(), "", std::vector<std::string>{}, 0);
    p.device().clearRecord();
    p.state.RenderPreview();
    ASSERT_EQ(p.device().draws.size(), 2u);  // one draw per layer
    for (const RecordedDraw& d : p.device().draws) EXPECT_EQ(d.texture, p.state.m_pModelTextures->texture(0));
    // Drawing by materials leaves stage 0 unbound: neither the model's texture nor the earlier
    // texture 1 remains.
    EXPECT_EQ(p.device().textures[0], nullptr);
    // The blending must be back at the window's own value, whatever the last layer used, or the
    // next frame would inherit it.
    EXPECT_EQ(p.device().renderStates[RenderState::DestBlend], BLEND_INVSRCALPHA);

    // Releasing the device takes the model's textures first.
    p.state.ReleaseD3D();
    EXPECT_EQ(p.state.m_pModelTextures, nullptr);
}

TEST(OnTimer, LoopsBackToTheStartAtOrPastTheEnd) {
    struct Case {
        int32_t speed;
        int ticksToEnd;      // ticks until the time is at or past 1000
        int32_t lastDrawn;   // the time of the frame drawn on that tick
    };
    // Speed 20 lands exactly on 1000 at tick 50. Speed 30 is at 990 after 33 ticks and passes the
    // end with 1020 at tick 34.
    for (const Case& c : {Case{20, 50, 1000}, Case{30, 34, 1020}}) {
        Preview p;
        ASSERT_EQ(p.state.InitD3D(p.surface), S_OK);
        p.open(test::modelBytes({test::square(0, 0, 0, 5)}));
        p.state.m_nSpeed = c.speed;
        for (int i = 1; i < c.ticksToEnd; ++i) {
            p.state.OnTimer(0);
            ASSERT_EQ(p.state.m_nCurrentTime, c.speed * i);
        }
        p.state.OnTimer(0);
        // The tick that reaches the end still presents its frame; the time goes back to the start
        // after that.
        EXPECT_EQ(p.device().presents, c.ticksToEnd);
        EXPECT_EQ(p.state.m_nCurrentTime, 0) << "restarted after the frame at " << c.lastDrawn;
        p.state.OnTimer(0);
        // The overshoot is not carried over: after 1020 the next frame is at 30, not 50.
        EXPECT_EQ(p.state.m_nCurrentTime, c.speed);
        EXPECT_EQ(p.state.m_pModel->animation.animationTime, c.speed);
    }
}

TEST(OnTimer, OtherTimersAndAMissingModelDoNotLoop) {
    Preview p;
    ASSERT_EQ(p.state.InitD3D(p.surface), S_OK);
    // An end the ticks below will pass, so a loop back without a model would show up in the time.
    p.state.m_nSequenceEnd = 40;
    // Timer 1 must neither draw a frame nor advance the time; the preview runs on timer 0.
    p.state.OnTimer(1);
    EXPECT_EQ(p.device().presents, 0);
    EXPECT_EQ(p.state.m_nCurrentTime, 0);
    // Without a model the frames are cleared and presented, and the time runs on past the end.
    for (int i = 0; i < 5; ++i) p.state.OnTimer(0);
    // Five ticks at the state's initial speed of 20.
    EXPECT_EQ(p.state.m_nCurrentTime, 100);
    EXPECT_EQ(p.device().presents, 5);
    EXPECT_TRUE(p.device().draws.empty());
}

TEST(RenderPreview, LockAndUnlockFailuresReachTheProgramsHandlerWithTheirTexts) {
    struct Case {
        bool failLock, failUnlock;
        const char* text;
    };
    for (const Case& c : {Case{true, false, messages::kBufferLockFailed}, Case{false, true, messages::kBufferUnlockFailed}}) {
        // The reports, the surface and the pointer are declared before the state because its
        // callbacks and device refer to them and must not outlive them.
        std::vector<std::string> reports;
        HeadlessSurface surface;
        HeadlessDirect3D* d3d = nullptr;
        MainDialogState state(PreviewServices{
            .direct3DCreate =
                [&] {
                    auto made = std::make_unique<HeadlessDirect3D>();
                    d3d = made.get();
                    return made;
                },
            .timeGetTime = {},
            .fatalError = [&](const char* text, const char* caption) {
                reports.push_back(std::string(caption) + ": " + text);
            }});
        ASSERT_EQ(state.InitD3D(surface), S_OK);
        state.m_pModel = test::loadModel(state.m_pDevice.get(), test::modelBytes({test::square(0, 0, 0, 5)}));
        // One flag for the single geoset of the test model.
        state.m_pGeosetSelected = {1};
        state.m_pModel->animation.selectSequence(0);
        // The failures are switched on after loading, so that the set-up and the model's creation
        // run normally and the report comes from the frame.
        d3d->lastDevice->failLock = c.failLock;
        d3d->lastDevice->failUnlock = c.failUnlock;
        state.RenderPreview();
        // One report per failed frame, under the device's caption.
        EXPECT_EQ(reports, (std::vector<std::string>{std::string(messages::kD3DErrorCaption) + ": " + c.text}));
        // A buffer that could not be locked or unlocked must not be drawn.
        EXPECT_TRUE(d3d->lastDevice->draws.empty());
        EXPECT_EQ(d3d->lastDevice->presents, 1) << "the frame still ends";
    }
}

}  // namespace
}  // namespace tess
