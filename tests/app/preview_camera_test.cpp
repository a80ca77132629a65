// The viewer's camera on the recording device: framing from the bounds of what is drawn, the
// view's aspect, orbit, pan and the wheel.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "app/dialog_state.h"
#include "app/model_bounds.h"
#include "math/d3dx_math.h"
#include "preview/headless_device.h"
#include "tests/preview/preview_fixtures.h"

namespace tess {
namespace {

using test::MdxBuilder;
using test::NodeDesc;
using test::VectorTrack;

struct Framed {
    HeadlessSurface surface;
    HeadlessDirect3D* d3d = nullptr;
    uint32_t clockMs = 0;
    MainDialogState state{PreviewServices{.direct3DCreate =
                                              [this] {
                                                  auto made = std::make_unique<HeadlessDirect3D>();
                                                  d3d = made.get();
                                                  return made;
                                              },
                                          .timeGetTime = [this] { return clockMs; },
                                          .fatalError = {}}};

    // The classic preview's size, wider than tall.
    Framed() {
        surface.width = 388;
        surface.height = 330;
        EXPECT_EQ(state.InitD3D(surface), S_OK);
    }
    void open(const std::vector<uint8_t>& bytes, int32_t sequence = 0) {
        state.m_pModel = test::loadModel(state.m_pDevice.get(), bytes);
        state.m_pGeosetSelected.assign(state.m_pModel->document().geosets.size(), 1);
        state.m_nSequence = sequence;
        state.m_pModel->animation.selectSequence(sequence);
        state.m_nSequenceStart = state.m_pModel->animation.sequenceStart;
        state.m_nSequenceEnd = state.m_pModel->animation.sequenceEnd;
        state.m_nCurrentTime = state.m_nSequenceStart;
    }
    HeadlessDevice& device() { return *d3d->lastDevice; }

    // Where the posed vertices of the last frame land on the view, as x and y in -1..1 (and whether
    // every one lies in front of the camera, between the planes).
    struct Extent {
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        bool inDepth = true;
    };
    Extent projected() {
        D3DXMATRIX wv, wvp;
        D3DXMatrixMultiply(&wv, &device().transforms[TransformType::World], &device().transforms[TransformType::View]);
        D3DXMatrixMultiply(&wvp, &wv, &device().transforms[TransformType::Projection]);
        Extent e;
        for (const auto& geoset : state.m_pModel->animation.vertices)
            for (const GeosetVertex& v : geoset) {
                // Mirrored in y, as the preview hands them to the device.
                const float p[3] = {v.position[0], -v.position[1], v.position[2]};
                const float x = p[0] * wvp.m[0][0] + p[1] * wvp.m[1][0] + p[2] * wvp.m[2][0] + wvp.m[3][0];
                const float y = p[0] * wvp.m[0][1] + p[1] * wvp.m[1][1] + p[2] * wvp.m[2][1] + wvp.m[3][1];
                const float z = p[0] * wvp.m[0][2] + p[1] * wvp.m[1][2] + p[2] * wvp.m[2][2] + wvp.m[3][2];
                const float w = p[0] * wvp.m[0][3] + p[1] * wvp.m[1][3] + p[2] * wvp.m[2][3] + wvp.m[3][3];
                e.inDepth = e.inDepth && w > 0 && z >= 0 && z <= w;
                e.minX = std::min(e.minX, x / w), e.maxX = std::max(e.maxX, x / w);
                e.minY = std::min(e.minY, y / w), e.maxY = std::max(e.maxY, y / w);
            }
        return e;
    }
};

// A box of the given size standing on the ground at (x, y): the vertices of two squares.
std::vector<uint8_t> boxModel(float x, float y, float half, float height) {
    return test::modelBytes({test::square(x, y, 0, half), test::square(x, y, height, half)});
}

TEST(PreviewCamera, FramesSmallAndHugeModelsWholeWithinTheView) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"a pebble", boxModel(0, 0, 0.5f, 1.0f)},
        {"a unit", boxModel(0, 0, 20, 80)},
        {"a tall hero", boxModel(0, 0, 15, 260)},
        {"a town hall far from the origin", boxModel(3000, -2000, 900, 1400)},
        {"a cinematic scene", boxModel(0, 0, 20000, 3000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Framed f;
        f.open(c.bytes);
        f.state.m_fZoom = 3.7f;  // what the previous model was left at
        f.state.FrameModel();
        EXPECT_EQ(f.state.m_fZoom, 1.0f);
        ASSERT_EQ(f.state.RenderPreview(), S_OK);
        const Framed::Extent e = f.projected();
        EXPECT_TRUE(e.inDepth);
        EXPECT_GE(e.minX, -1.0f);
        EXPECT_LE(e.maxX, 1.0f);
        EXPECT_GE(e.minY, -1.0f);
        EXPECT_LE(e.maxY, 1.0f);
        // Framed, not lost in the middle: it spans a good part of the view one way or the other.
        EXPECT_GT(std::max(e.maxX - e.minX, e.maxY - e.minY), 0.6f);
        // Centred, but for perspective: the near corners of a wide model spread further out.
        EXPECT_NEAR(e.minX + e.maxX, 0.0f, 0.2f);
    }
}

// The camera animation turns the model about its upright axis: the framing holds it whole at every
// turn, off the origin too.
TEST(PreviewCamera, TheAnimatedCameraKeepsTheModelInView) {
    Framed f;
    f.open(boxModel(3000, -2000, 900, 300));
    f.state.FrameModel();
    f.state.m_bAnimateCamera = true;
    for (uint32_t ms = 0; ms < 6400; ms += 400) {
        f.clockMs = ms;
        f.state.RenderPreview();
        const Framed::Extent e = f.projected();
        EXPECT_TRUE(e.inDepth) << ms;
        EXPECT_GE(e.minX, -1.0f) << ms;
        EXPECT_LE(e.maxX, 1.0f) << ms;
        EXPECT_GE(e.minY, -1.0f) << ms;
        EXPECT_LE(e.maxY, 1.0f) << ms;
    }
}

TEST(PreviewCamera, TheProjectionFollowsTheViewsAspect) {
    Framed f;
    f.open(boxModel(0, 0, 20, 80));
    f.state.FrameModel();
    for (auto [w, h] : {std::pair{388, 330}, {800, 200}, {200, 800}}) {
        f.surface.width = w;
        f.surface.height = h;
        f.state.RenderPreview();
        const D3DXMATRIX& proj = f.device().transforms[TransformType::Projection];
        EXPECT_NEAR(proj.m[1][1] / proj.m[0][0], float(w) / float(h), 1e-4) << w << "x" << h;
        const Framed::Extent e = f.projected();
        EXPECT_GE(e.minX, -1.0f) << w << "x" << h;
        EXPECT_LE(e.maxX, 1.0f) << w << "x" << h;
        EXPECT_GE(e.minY, -1.0f) << w << "x" << h;
        EXPECT_LE(e.maxY, 1.0f) << w << "x" << h;
    }
}

// A bone that carries the model far away in the second sequence: the framing, made while the first
// plays, already holds it there.
// The bounds are what the unit draws standing: a run that carries it 600 units sideways, and a part
// hidden far away, frame nothing; a model without a standing sequence is framed over all of them.
TEST(PreviewCamera, TheBoundsAreWhatTheStandingPoseDraws) {
    const auto walker = [](const char* first) {
        MdxBuilder b;
        b.model("Walker")
            .sequences({{.name = first, .start = 0, .end = 1000}, {.name = "Run", .start = 2000, .end = 3000}})
            .geosets({test::square(0, 0, 0, 10), test::square(0, 0, 40, 10), test::square(900, 0, 900, 10)})
            .geosetAnimations({{.geosetId = 2, .alpha = test::ScalarTrack{.keys = {{0, {0}}, {2000, {0}}}}}});
        NodeDesc bone{.name = "Root", .objectId = 0};
        bone.translation = VectorTrack{.interpolation = 1,
                                       .keys = {{.time = 0, .value = {0, 0, 0}},
                                                {.time = 2000, .value = {0, 0, 0}},
                                                {.time = 3000, .value = {600, 0, 0}}}};
        b.bones({bone}).pivots({{0, 0, 0}});
        return b.build();
    };
    for (const auto& [first, maxX] : {std::pair{"Stand", 10.0f}, std::pair{"Dance", 610.0f}}) {
        SCOPED_TRACE(first);
        const std::vector<uint8_t> bytes = walker(first);
        HeadlessDevice device;
        MdxModel model(&device, std::span<const uint8_t>(bytes));
        const ModelBounds bounds = modelBounds(model.animation.sharedDocument());
        EXPECT_FALSE(bounds.empty);
        EXPECT_NEAR(bounds.max.x, maxX, 1e-3);
        EXPECT_NEAR(bounds.min.x, -10.0f, 1e-3);
        EXPECT_NEAR(bounds.max.z, 40.0f, 1e-3);
    }
}

// Each preset view puts the eye on that side of the model: the point of the model that side
// names is the nearest of the model's faces' centres.
TEST(PreviewCamera, PresetViewsLookAtTheModelFromTheirSide) {
    Framed f;
    f.open(boxModel(0, 0, 20, 80));
    f.state.FrameModel();
    struct Case {
        MainDialogState::ViewPreset preset;
        std::array<float, 3> nearest;  // in the model's own frame: +x front, -y right, +z up
    };
    const std::array<float, 3> faces[] = {{20, 0, 40}, {-20, 0, 40}, {0, 20, 40}, {0, -20, 40}, {0, 0, 80}};
    for (const Case& c : {Case{MainDialogState::ViewPreset::Front, {20, 0, 40}},
                          Case{MainDialogState::ViewPreset::Side, {0, -20, 40}},
                          Case{MainDialogState::ViewPreset::Top, {0, 0, 80}}}) {
        f.state.m_camera.orbit(123, 45);
        f.state.ShowView(c.preset);
        f.state.RenderPreview();
        D3DXMATRIX wv;
        D3DXMatrixMultiply(&wv, &f.device().transforms[TransformType::World], &f.device().transforms[TransformType::View]);
        auto depth = [&](const std::array<float, 3>& p) {
            const float drawn[3] = {p[0], -p[1], p[2]};
            float v[3];
            transformPoint(wv, drawn, v);
            return v[2];
        };
        for (const auto& face : faces) {
            if (face == c.nearest) continue;
            EXPECT_LT(depth(c.nearest), depth(face)) << static_cast<int>(c.preset);
        }
    }
    // Three-quarter: front and right both nearer than back and left.
    f.state.ShowView(MainDialogState::ViewPreset::ThreeQuarter);
    f.state.RenderPreview();
    D3DXMATRIX wv;
    D3DXMatrixMultiply(&wv, &f.device().transforms[TransformType::World], &f.device().transforms[TransformType::View]);
    auto depth = [&](float x, float y) {
        const float drawn[3] = {x, -y, 40};
        float v[3];
        transformPoint(wv, drawn, v);
        return v[2];
    };
    EXPECT_LT(std::max(depth(20, 0), depth(0, -20)), std::min(depth(-20, 0), depth(0, 20)));
}

TEST(PreviewCamera, OrbitPanAndWheel) {
    Framed f;
    f.open(boxModel(0, 0, 20, 80));
    f.state.FrameModel();
    D3DXMATRIX world;
    D3DXMatrixRotationYawPitchRoll(&world, 0.0f, -1.5707964f, 2.0943952f);
    auto eyeOf = [](const D3DXMATRIX& view) {
        // The eye is where the view sends to the origin: minus the translation rotated back.
        const float t[3] = {view.m[3][0], view.m[3][1], view.m[3][2]};
        D3DXVECTOR3 eye;
        eye.x = -(t[0] * view.m[0][0] + t[1] * view.m[0][1] + t[2] * view.m[0][2]);
        eye.y = -(t[0] * view.m[1][0] + t[1] * view.m[1][1] + t[2] * view.m[1][2]);
        eye.z = -(t[0] * view.m[2][0] + t[1] * view.m[2][1] + t[2] * view.m[2][2]);
        return eye;
    };
    const float centre[3] = {0, 0, 40};
    float target[3];
    transformPoint(world, centre, target);
    auto distance = [&](D3DXVECTOR3 e) {
        return std::hypot(e.x - target[0], e.y - target[1], e.z - target[2]);
    };
    const D3DXVECTOR3 start = eyeOf(f.state.cameraMatrices(world).view);
    const float startDistance = distance(start);
    EXPECT_NEAR(startDistance, f.state.m_camera.framingDistance(), 1e-2);

    // A drag to the right turns the eye about the target at the same distance; down raises it.
    // As a trackball turns the model with the pointer, the eye goes round to the left.
    const D3DXMATRIX startView = f.state.cameraMatrices(world).view;
    f.state.m_camera.orbit(100, 0);
    const D3DXVECTOR3 turned = eyeOf(f.state.cameraMatrices(world).view);
    EXPECT_NEAR(distance(turned), startDistance, 1e-2);
    EXPECT_NEAR(turned.y, start.y, 1e-3);
    EXPECT_GT(std::abs(turned.x - start.x), startDistance * 0.5f);
    const float turnedEye[3] = {turned.x, turned.y, turned.z};
    float seenFromStart[3];
    transformPoint(startView, turnedEye, seenFromStart);
    EXPECT_LT(seenFromStart[0], -startDistance * 0.5f);
    f.state.m_camera.orbit(0, 50);
    EXPECT_GT(eyeOf(f.state.cameraMatrices(world).view).y, turned.y);
    // The pitch stops short of the pole.
    f.state.m_camera.orbit(0, 100000);
    EXPECT_LT(f.state.m_camera.pitch(), 1.5708f);

    // The wheel forward comes closer, back goes away, within limits; the zoom buttons' floor holds.
    EXPECT_NEAR(zoomAfterWheel(1.0f, 120), 0.9f, 1e-6);
    EXPECT_NEAR(zoomAfterWheel(1.0f, -240), 1.0f / 0.81f, 1e-5);
    EXPECT_EQ(zoomAfterWheel(0.1f, 120), 0.1f);
    f.state.m_fZoom = zoomAfterWheel(f.state.m_fZoom, 120);
    EXPECT_NEAR(distance(eyeOf(f.state.cameraMatrices(world).view)), startDistance * 0.9f, 1e-1);

    // Panning moves the target off the model's centre, and a new framing puts it back.
    f.state.m_camera.pan(50, 0, 330, f.state.m_fZoom);
    const D3DXMATRIX panned = f.state.cameraMatrices(world).view;
    float viewed[3];
    transformPoint(panned, target, viewed);
    EXPECT_GT(std::abs(viewed[0]), 1.0f);
    f.state.FrameModel();
    transformPoint(f.state.cameraMatrices(world).view, target, viewed);
    EXPECT_NEAR(viewed[0], 0.0f, 1e-2);
    EXPECT_NEAR(viewed[1], 0.0f, 1e-2);
    EXPECT_NEAR(distance(eyeOf(f.state.cameraMatrices(world).view)), startDistance, 1e-2);
}

}  // namespace
}  // namespace tess
