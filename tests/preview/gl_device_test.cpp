// Pictures drawn by the OpenGL device into an offscreen framebuffer, checked against what the
// fixed-function pipeline's formulas give. Needs an X display with OpenGL 3.3 (Xvfb and Mesa do).
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLFramebufferObject>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "math/d3dx_math.h"
#include "app/messages.h"
#include "io/file_io.h"
#include "app/dialog_state.h"
#include "md3/game_ready.h"
#include "md3/md3_format.h"
#include "model/mdx_reader.h"
#include "preview/gl/gl_device.h"
#include "preview/gl/offscreen_surface.h"
#include "preview/model_textures.h"
#include "tests/preview/preview_fixtures.h"
#include "tests/support/x_display.h"

namespace tess {
namespace {

constexpr int kSize = 128;
constexpr float kAmbient = 80.0f / 255.0f;  // global ambient 0xFF505050, material ambient 1
constexpr float kLightDiffuse = 2.0f;
const D3DXVECTOR3 kLightPosition{100, 100, -500};

// Why the tests skip, when they do.
std::string& skipReason() {
    static std::string reason;
    return reason;
}

QGuiApplication* guiApplication() {
    static int argc = 1;
    static char name[] = "tess_preview_gl_tests";
    static char* argv[] = {name, nullptr};
    // Kept to the end of the process: destroying it unloads the OpenGL driver, after which the leak
    // checker can no longer name what the driver holds until exit.
    static QGuiApplication* app = [] {
        const test::XDisplayHold display;
        if (!display.connected()) {
            skipReason() = display.reason();
            return static_cast<QGuiApplication*>(nullptr);
        }
        qputenv("QT_QPA_PLATFORM", "xcb");
        return new QGuiApplication(argc, argv);
    }();
    return app;
}

struct Rgb {
    int r, g, b;
};

class Frame {
public:
    explicit Frame(RgbaImage image) : image_(std::move(image)) {}
    Rgb at(int x, int y) const {
        const uint8_t* p = image_.pixels.data() + (size_t(y) * image_.width + size_t(x)) * 4;
        return {p[0], p[1], p[2]};
    }
    bool is(int x, int y, Rgb c) const {
        const Rgb p = at(x, y);
        return p.r == c.r && p.g == c.g && p.b == c.b;
    }
    // Pixels that differ from the colour, and their centroid.
    int countOther(Rgb c, double* cx = nullptr, double* cy = nullptr) const {
        int n = 0;
        double sx = 0, sy = 0;
        for (int y = 0; y < int(image_.height); ++y)
            for (int x = 0; x < int(image_.width); ++x)
                if (!is(x, y, c)) {
                    ++n;
                    sx += x;
                    sy += y;
                }
        if (cx && n) *cx = sx / n;
        if (cy && n) *cy = sy / n;
        return n;
    }
    const RgbaImage& image() const { return image_; }
    bool operator==(const Frame& other) const { return image_.pixels == other.image_.pixels; }
    bool save(const std::string& path) const {
        QImage picture(image_.pixels.data(), int(image_.width), int(image_.height), QImage::Format_RGBA8888);
        return picture.save(QString::fromStdString(path));
    }

private:
    RgbaImage image_;
};

// The fixed-function colour of a vertex: ambient plus the point light's diffuse on the vertex colour.
// Rigid view matrices keep distances and angles, so world space gives the same result as view space.
std::array<float, 3> litColor(D3DXVECTOR3 p, D3DXVECTOR3 n, std::array<float, 3> vertexColor) {
    const double lx = kLightPosition.x - p.x, ly = kLightPosition.y - p.y, lz = kLightPosition.z - p.z;
    const double distance = std::sqrt(lx * lx + ly * ly + lz * lz);
    const double ndotl = std::max(0.0, (n.x * lx + n.y * ly + n.z * lz) / distance);
    std::array<float, 3> c{};
    for (int i = 0; i < 3; ++i)
        c[i] = float(std::min(1.0, kAmbient + vertexColor[i] * kLightDiffuse * ndotl * (distance <= 5000 ? 1 : 0)));
    return c;
}

class GlPreview : public ::testing::Test {
protected:
    void SetUp() override {
        if (!guiApplication()) {
            if (test::displayRequired()) FAIL() << "no X display can be opened: " << skipReason();
            GTEST_SKIP() << "no X display can be opened (" << skipReason() << "); run under xvfb-run";
        }
        surface_ = std::make_unique<gl::OffscreenSurface>(kSize, kSize);
        ASSERT_TRUE(surface_->valid()) << "the display offers no OpenGL 3.3 context";
        state_ = std::make_unique<MainDialogState>(
            PreviewServices{.direct3DCreate = [] { return std::make_unique<gl::GlDirect3D>(); },
                            .timeGetTime = [this] { return clockMs_; },
                            .fatalError = [](const char* text, const char*) { ADD_FAILURE() << text; }});
        ASSERT_EQ(state_->InitD3D(*surface_), S_OK);
    }
    void TearDown() override {
        buffers_.clear();
        state_.reset();  // everything made on the device goes before the surface
        surface_.reset();
    }

    IDevice& device() { return *state_->m_pDevice; }
    Frame frame() {
        auto image = gl::readFrame(state_->m_pDevice.get());
        EXPECT_TRUE(image.has_value());
        EXPECT_EQ(image->width, uint32_t(surface_->pixelWidth()));
        return Frame(std::move(*image));
    }

    // One frame of a quad in the plane z = 0 of the world (corners bottom-left, bottom-right,
    // top-right, top-left), seen from (0, 0, -300) with the preview's projection. The model is
    // turned by -0.6 about y and the world matrix turns it back, so the normals go through it.
    Frame drawQuad(const std::array<D3DXVECTOR3, 4>& corners, uint32_t argb, ITexture* texture = nullptr) {
        beginFrame(texture);
        EXPECT_EQ(quad(corners, argb), S_OK);
        return endFrame();
    }

    void beginFrame(ITexture* texture = nullptr, uint32_t clearColor = 0xFF000000) {
        D3DXMATRIX world, view, projection;
        D3DXMatrixRotationY(&world, 0.6f);
        const D3DXVECTOR3 eye{0, 0, -300}, at{0, 0, 0}, up{0, 1, 0};
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, 0.785398163f, 1.0f, 1.0f, 50000.0f);
        IDevice& d = device();
        d.clear(CLEAR_TARGET | CLEAR_ZBUFFER, clearColor, 1.0f, 0);
        d.beginScene();
        d.setTransform(TransformType::World, world);
        d.setTransform(TransformType::View, view);
        d.setTransform(TransformType::Projection, projection);
        d.setRenderState(RenderState::CullMode, CULL_NONE);
        d.setTexture(0, texture);
        LightingMaterial material{};
        material.diffuse = {1, 1, 1, 0};
        material.ambient = {1, 1, 1, 0};
        material.power = 200;
        d.setMaterial(material);
        d.setFVF(kPreviewVertexFvf);
    }

    // Draws the quad with its own buffers, and the given indices into them.
    HRESULT quad(const std::array<D3DXVECTOR3, 4>& corners, uint32_t argb,
                 std::vector<uint16_t> indices = {0, 1, 2, 0, 2, 3}) {
        D3DXMATRIX back;
        D3DXMatrixRotationY(&back, -0.6f);
        const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        const float normalIn[3] = {0, 0, -1};
        float normal[3];
        transformPoint(back, normalIn, normal);  // no translation in a pure rotation
        std::array<PreviewVertex, 4> vertices{};
        for (int i = 0; i < 4; ++i) {
            const float p[3] = {corners[i].x, corners[i].y, corners[i].z};
            float m[3];
            transformPoint(back, p, m);
            vertices[i] = {m[0], m[1], m[2], normal[0], normal[1], normal[2], argb, uv[i][0], uv[i][1]};
        }
        buffers_.push_back({device().createVertexBuffer(sizeof vertices, 0, kPreviewVertexFvf, Pool::Default),
                            device().createIndexBuffer(uint32_t(indices.size() * 2), 0, IndexFormat::Index16,
                                                       Pool::Managed)});
        auto& [vb, ib] = buffers_.back();
        void* data = nullptr;
        EXPECT_EQ(vb->lock(0, sizeof vertices, &data, 0), S_OK);
        std::memcpy(data, vertices.data(), sizeof vertices);
        vb->unlock();
        EXPECT_EQ(ib->lock(0, uint32_t(indices.size() * 2), &data, 0), S_OK);
        std::memcpy(data, indices.data(), indices.size() * 2);
        ib->unlock();
        IDevice& d = device();
        d.setIndices(ib.get());
        d.setStreamSource(0, vb.get(), 0, sizeof(PreviewVertex));
        return d.drawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 0, uint32_t(indices.size() / 3));
    }

    Frame endFrame() {
        device().endScene();
        device().present();
        buffers_.clear();
        return frame();
    }

    // Opens builder bytes the way the window does.
    void open(const std::vector<uint8_t>& bytes) {
        state_->m_pModel = test::loadModel(state_->m_pDevice.get(), bytes);
        state_->m_pGeosetSelected.assign(state_->m_pModel->document().geosets.size(), 1);
        state_->m_pModel->animation.selectSequence(0);
        state_->m_nSequenceStart = state_->m_pModel->animation.sequenceStart;
        state_->m_nSequenceEnd = state_->m_pModel->animation.sequenceEnd;
        state_->m_nCurrentTime = state_->m_nSequenceStart;
    }

    // One frame of the open model drawn with its materials over the clear colour, the textures looked
    // for under dir; the model squarely in front of the eye (no turn in the world matrix).
    Frame drawMaterials(const test::TempDir& dir, uint32_t clearColor, int32_t timeMs = 0) {
        const ModelTextures textures(device(), state_->m_pModel->document(), "", {dir.path()}, 0);
        beginFrame(nullptr, clearColor);
        D3DXMATRIX identity{};
        for (int i = 0; i < 4; ++i) identity.m[i][i] = 1;
        device().setTransform(TransformType::World, identity);
        EXPECT_EQ(state_->m_pModel->drawPreview(timeMs, state_->m_pGeosetSelected, 1, textures), DrawResult::Drawn);
        return endFrame();
    }

    std::unique_ptr<gl::OffscreenSurface> surface_;
    std::unique_ptr<MainDialogState> state_;
    std::vector<std::pair<std::unique_ptr<IVertexBuffer>, std::unique_ptr<IIndexBuffer>>> buffers_;
    uint32_t clockMs_ = 0;
};

const std::array<D3DXVECTOR3, 4> kSquare = {{{-30, -30, 0}, {30, -30, 0}, {30, 30, 0}, {-30, 30, 0}}};
constexpr uint32_t kBrown = 0xFF4C331A;  // a vertex colour that the light does not saturate
const std::array<float, 3> kBrownRgb = {0x4C / 255.0f, 0x33 / 255.0f, 0x1A / 255.0f};

// The centre pixel lies on the diagonal from corner 0 to corner 2, half way, in a quad that faces the
// eye squarely: its colour is the mean of those two corners' colours.
std::array<float, 3> centreColor(std::array<float, 3> vertexColor) {
    const D3DXVECTOR3 n{0, 0, -1};
    const auto a = litColor(kSquare[0], n, vertexColor), b = litColor(kSquare[2], n, vertexColor);
    return {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
}

TEST_F(GlPreview, AQuadFacingTheLightHasTheFixedFunctionColour) {
    const Frame f = drawQuad(kSquare, kBrown);
    const auto expected = centreColor(kBrownRgb);
    const Rgb got = f.at(kSize / 2, kSize / 2);
    EXPECT_NEAR(got.r, expected[0] * 255, 1.5);
    EXPECT_NEAR(got.g, expected[1] * 255, 1.5);
    EXPECT_NEAR(got.b, expected[2] * 255, 1.5);
    RecordProperty("centre", std::to_string(got.r) + " " + std::to_string(got.g) + " " + std::to_string(got.b) +
                                 " expected " + std::to_string(expected[0] * 255) + " " +
                                 std::to_string(expected[1] * 255) + " " + std::to_string(expected[2] * 255));
    // Brighter towards the light (up and right of the quad), darker away from it.
    EXPECT_GT(f.at(kSize / 2 + 12, kSize / 2 - 12).r, f.at(kSize / 2 - 12, kSize / 2 + 12).r);
    EXPECT_TRUE(f.is(2, 2, {0, 0, 0}));
}

TEST_F(GlPreview, TheAlphaTestDropsFragmentsBelowFiveAndBlendsTheRest) {
    const Rgb opaque = drawQuad(kSquare, kBrown).at(kSize / 2, kSize / 2);
    struct Case {
        uint32_t alpha;
        bool drawn;
    };
    for (const Case& c : {Case{0, false}, Case{4, false}, Case{5, true}, Case{128, true}}) {
        const Frame f = drawQuad(kSquare, (c.alpha << 24) | (kBrown & 0xFFFFFF));
        const Rgb p = f.at(kSize / 2, kSize / 2);
        if (!c.drawn) {
            EXPECT_EQ(f.countOther({0, 0, 0}), 0) << "alpha " << c.alpha;
            continue;
        }
        // Over black, source alpha blending leaves alpha x the opaque colour.
        EXPECT_NEAR(p.r, opaque.r * c.alpha / 255.0, 1.5) << "alpha " << c.alpha;
        EXPECT_GT(p.r, 0) << "alpha " << c.alpha;
    }
}

TEST_F(GlPreview, ATextureModulatesTheLitColourAndItsAlphaIsTested) {
    // 8 x 8: the left half opaque (B 50, G 100, R 200), the right half fully transparent.
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) pixels.insert(pixels.end(), {50, 100, 200, uint8_t(x < 4 ? 255 : 0)});
    const auto file = test::bitmap(8, 8, pixels);
    // An error that an earlier call left in the context is not this texture's.
    ASSERT_TRUE(surface_->makeCurrent());
    QOpenGLContext::currentContext()->functions()->glBindTexture(0x1234, 0);
    auto texture = device().createTextureFromFileInMemory(file);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width(), 8u);

    const Frame f = drawQuad(kSquare, kBrown, texture.get());
    // A quarter of the way across the quad: left half. Lit colour there, times the texel.
    const D3DXVECTOR3 n{0, 0, -1};
    const auto a = litColor({-15, -30, 0}, n, kBrownRgb), b = litColor({-15, 30, 0}, n, kBrownRgb);
    const int x = kSize / 2 - 8, y = kSize / 2;  // 15 of 30 units is about 8 pixels here
    const Rgb got = f.at(x, y);
    EXPECT_NEAR(got.r, (a[0] + b[0]) / 2 * 200, 3.0);
    EXPECT_NEAR(got.g, (a[1] + b[1]) / 2 * 100, 3.0);
    EXPECT_NEAR(got.b, (a[2] + b[2]) / 2 * 50, 3.0);
    EXPECT_TRUE(f.is(kSize / 2 + 8, y, {0, 0, 0})) << "transparent texels are cut by the alpha test";

    // Without a texture the diffuse alone remains.
    const Rgb plain = drawQuad(kSquare, kBrown, nullptr).at(x, y);
    EXPECT_NEAR(plain.r, (a[0] + b[0]) / 2 * 255, 1.5);
}

TEST_F(GlPreview, CullModesDropTheTrianglesThatTurnThatWayOnScreen) {
    // kSquare's corners, bottom-left, bottom-right, top-right, top-left, turn counter-clockwise as
    // the eye sees them; the other order turns clockwise.
    const std::vector<uint16_t> counterClockwise = {0, 1, 2, 0, 2, 3}, clockwise = {0, 2, 1, 0, 3, 2};
    struct Case {
        const char* name;
        uint32_t cullMode;
        bool counterClockwiseShown, clockwiseShown;
    };
    for (const Case& c : {Case{"none", CULL_NONE, true, true}, Case{"clockwise", CULL_CW, true, false},
                          Case{"counter-clockwise", CULL_CCW, false, true}}) {
        SCOPED_TRACE(c.name);
        for (const bool ccw : {true, false}) {
            beginFrame();
            device().setRenderState(RenderState::CullMode, c.cullMode);
            EXPECT_EQ(quad(kSquare, kBrown, ccw ? counterClockwise : clockwise), S_OK);
            EXPECT_EQ(endFrame().countOther({0, 0, 0}) > 0, ccw ? c.counterClockwiseShown : c.clockwiseShown)
                << (ccw ? "counter-clockwise" : "clockwise");
        }
    }
}

TEST_F(GlPreview, DepthKeepsTheNearerSurfaceAndTheNearPlaneClips) {
    const std::array<D3DXVECTOR3, 4> nearer = {{{-20, -20, -50}, {20, -20, -50}, {20, 20, -50}, {-20, 20, -50}}};
    const uint32_t red = 0xFFFF0000, green = 0xFF00FF00;
    for (bool nearFirst : {false, true}) {
        beginFrame();
        quad(nearFirst ? nearer : kSquare, nearFirst ? red : green);
        quad(nearFirst ? kSquare : nearer, nearFirst ? green : red);
        const Rgb centre = endFrame().at(kSize / 2, kSize / 2);
        EXPECT_GT(centre.r, 200) << "near first: " << nearFirst;
        EXPECT_NEAR(centre.g, 80, 1) << "only the ambient of the red quad; near first: " << nearFirst;
    }
    // 0.7 in front of the eye, inside the near plane at 1: clipped away, as depth 0..1 clips it.
    const std::array<D3DXVECTOR3, 4> tooNear = {
        {{-1, -1, -299.3f}, {1, -1, -299.3f}, {1, 1, -299.3f}, {-1, 1, -299.3f}}};
    EXPECT_EQ(drawQuad(tooNear, red).countOther({0, 0, 0}), 0);
}

TEST_F(GlPreview, DrawsThatWouldReadOutsideTheirBuffersAreRefused) {
    beginFrame();
    EXPECT_EQ(quad(kSquare, kBrown, {0, 1, 4}), E_FAIL) << "index past the 4 vertices";
    EXPECT_EQ(quad(kSquare, kBrown, {0, 1}), S_OK) << "no whole triangle: nothing to draw";
    // More triangles than the index buffer holds.
    EXPECT_EQ(device().drawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 0, 3), E_FAIL);
    EXPECT_EQ(device().drawIndexedPrimitive(PrimitiveType::TriangleList, 1, 0, 4, 0, 0), S_OK);
    EXPECT_EQ(endFrame().countOther({0, 0, 0}), 0);
}

// The device's users own what it draws with and may destroy it while it is still set (a model
// replaced, its textures remade): a later draw without setting them again must find nothing set,
// never the freed objects.
TEST_F(GlPreview, ObjectsDestroyedWhileSetAreNoLongerDrawnWith) {
    auto texture = device().createTextureFromImage({.width = 1, .height = 1, .pixels = {255, 255, 255, 255}});
    ASSERT_NE(texture, nullptr);
    beginFrame(texture.get());
    EXPECT_EQ(quad(kSquare, kBrown), S_OK);
    texture.reset();
    buffers_.clear();
    EXPECT_EQ(device().drawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 0, 2), E_FAIL)
        << "the buffers set went with their owner";
    EXPECT_EQ(quad(kSquare, kBrown), S_OK) << "new buffers, and no texture";
    const Frame f = endFrame();
    EXPECT_GT(f.countOther({0, 0, 0}), 0);
}

TEST_F(GlPreview, TheWidgetPathShowsTheLastFrameUprightAndScaled) {
    ASSERT_TRUE(surface_->makeCurrent());
    QOpenGLFramebufferObject target(200, 100);
    auto paint = [&] {
        EXPECT_TRUE(surface_->makeCurrent());
        gl::paintPreviewFrame(state_->m_pDevice.get(), target.handle(), 200, 100);
        return target.toImage().convertToFormat(QImage::Format_RGB32);
    };
    EXPECT_EQ(paint().pixel(100, 50), qRgb(0, 0, 0)) << "black before the first frame";

    // A quad in the upper half only.
    const std::array<D3DXVECTOR3, 4> upper = {{{-200, 10, 0}, {200, 10, 0}, {200, 200, 0}, {-200, 200, 0}}};
    const Frame f = drawQuad(upper, kBrown);
    const QImage shown = paint();
    const Rgb top = f.at(kSize / 2, kSize / 4);
    EXPECT_EQ(shown.pixel(100, 25), qRgb(top.r, top.g, top.b));
    EXPECT_EQ(shown.pixel(100, 75), qRgb(0, 0, 0));
    EXPECT_GT(qRed(shown.pixel(1, 25)), 100) << "stretched over the whole width";
}

TEST_F(GlPreview, TheClearColourFillsAFrameWithoutAModel) {
    state_->m_crBackground = makeColorRef(10, 200, 30);
    ASSERT_EQ(state_->RenderPreview(), S_OK);
    const Frame f = frame();
    EXPECT_EQ(f.countOther({10, 200, 30}), 0);
    EXPECT_EQ(surface_->framesPresented(), 1);
}

TEST_F(GlPreview, TheModelAppearsWhereTheMatricesProjectIt) {
    state_->m_crBackground = makeColorRef(0, 0, 64);
    // A small square off the centre of the model: model x 30, z 40, facing the camera side.
    test::GeosetDesc g = test::square(30, 40, 0, 8);
    for (auto& v : g.vertices) v = {v[0], 0, v[1]};  // into the model's x-z plane (z is up)
    g.normals = {{0, -1, 0}, {0, -1, 0}, {0, -1, 0}, {0, -1, 0}};
    open(test::modelBytes({g}));
    state_->RenderPreview();
    const Frame f = frame();

    // Where the preview's matrices put the square's centre (y negated as the preview vertices are).
    D3DXMATRIX world, view, projection, wv, wvp;
    D3DXMatrixRotationYawPitchRoll(&world, 0, -1.5707964f, 2.0943952f);
    const D3DXVECTOR3 eye{0, 150, -300}, at{0, 50, 0}, up{0, 1, 0};
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, 0.785398163f, 1, 1, 50000);
    D3DXMatrixMultiply(&wv, &world, &view);
    D3DXMatrixMultiply(&wvp, &wv, &projection);
    const float c[4] = {30, -0.0f, 40, 1};
    float clip[4];
    for (int j = 0; j < 4; ++j) clip[j] = c[0] * wvp.m[0][j] + c[1] * wvp.m[1][j] + c[2] * wvp.m[2][j] + wvp.m[3][j];
    const double px = (clip[0] / clip[3] + 1) / 2 * kSize, py = (1 - clip[1] / clip[3]) / 2 * kSize;

    double cx = 0, cy = 0;
    const int covered = f.countOther({0, 0, 64}, &cx, &cy);
    EXPECT_GT(covered, 4);
    EXPECT_LT(covered, 400);
    RecordProperty("centroid", std::to_string(cx) + " " + std::to_string(cy) + " projected " + std::to_string(px) + " " + std::to_string(py));
    EXPECT_NEAR(cx, px, 0.4) << "covered " << covered << ", centroid " << cx << ", " << cy;
    EXPECT_NEAR(cy, py, 0.4) << "projected " << px << ", " << py;
}

TEST_F(GlPreview, AFullyFadedGeosetDisappears) {
    state_->m_crBackground = makeColorRef(20, 20, 20);
    test::GeosetDesc g = test::square(0, 60, 0, 40);
    for (auto& v : g.vertices) v = {v[0], 0, v[1]};
    open(test::modelBytes({g}, 0.0f));
    state_->m_bGeosetVisibility = true;
    state_->RenderPreview();
    EXPECT_EQ(frame().countOther({20, 20, 20}), 0);
    state_->m_bGeosetVisibility = false;
    state_->RenderPreview();
    EXPECT_GT(frame().countOther({20, 20, 20}), 100);
}

// A small mill: a lit box for the tower, and four sails on a bone that turns once a second.
std::vector<uint8_t> builderMill() {
    auto box = [](test::Vec3 lo, test::Vec3 hi, int32_t objectId) {
        test::GeosetDesc g;
        const struct Face {
            int axis;
            float sign;
        } faces[] = {{0, -1}, {0, 1}, {1, -1}, {1, 1}, {2, -1}, {2, 1}};
        for (const Face& face : faces) {
            const int u = (face.axis + 1) % 3, v = (face.axis + 2) % 3;
            const auto base = uint16_t(g.vertices.size());
            for (int k = 0; k < 4; ++k) {
                test::Vec3 p{};
                p[face.axis] = face.sign < 0 ? lo[face.axis] : hi[face.axis];
                p[u] = (k == 1 || k == 2) ? hi[u] : lo[u];
                p[v] = (k >= 2) ? hi[v] : lo[v];
                test::Vec3 n{};
                n[face.axis] = face.sign;
                g.vertices.push_back(p);
                g.normals.push_back(n);
                g.uvs.push_back({k == 1 || k == 2 ? 1.0f : 0.0f, k >= 2 ? 0.0f : 1.0f});
                g.vertexGroups.push_back(0);
            }
            g.indices.insert(g.indices.end(), {base, uint16_t(base + 1), uint16_t(base + 2), base,
                                               uint16_t(base + 2), uint16_t(base + 3)});
        }
        g.matrixGroups = {{objectId}};
        return g;
    };
    test::GeosetDesc tower = box({-12, -12, 0}, {12, 12, 90}, 0);
    test::GeosetDesc sails = box({-3, -20, 80}, {3, -16, 84}, 1);
    for (const auto& [lo, hi] : {std::pair<test::Vec3, test::Vec3>{{-4, -20, 84}, {4, -18, 130}},
                                 {{-4, -20, 34}, {4, -18, 80}},
                                 {{3, -20, 78}, {50, -18, 86}},
                                 {{-50, -20, 78}, {-3, -18, 86}}}) {
        test::GeosetDesc blade = box(lo, hi, 1);
        const auto base = uint16_t(sails.vertices.size());
        for (auto i : blade.indices) sails.indices.push_back(uint16_t(base + i));
        sails.vertices.insert(sails.vertices.end(), blade.vertices.begin(), blade.vertices.end());
        sails.normals.insert(sails.normals.end(), blade.normals.begin(), blade.normals.end());
        sails.uvs.insert(sails.uvs.end(), blade.uvs.begin(), blade.uvs.end());
        sails.vertexGroups.insert(sails.vertexGroups.end(), blade.vertexGroups.begin(), blade.vertexGroups.end());
    }
    test::QuaternionTrack turn{.interpolation = 1};
    for (int k = 0; k <= 4; ++k) {
        const float half = float(k) * 0.785398163f;  // a quarter turn about y per key
        turn.keys.push_back({k * 250, {0, std::sin(half), 0, std::cos(half)}});
    }
    return test::MdxBuilder()
        .model("Mill")
        .sequences({{.name = "Turn", .start = 0, .end = 1000}})
        .geosets({tower, sails})
        .bones({{.name = "Tower", .objectId = 0}, {.name = "Sails", .objectId = 1, .rotation = turn}})
        .pivots({{0, 0, 0}, {0, -18, 82}})
        .build();
}

TEST_F(GlPreview, TheSampleModelIsLitTexturedAndAnimated) {
    const std::filesystem::path examples = TESS_SOURCE_DIR "/examples";
    auto sample = readWholeFile((examples / "windmill.mdx").string());
    const std::vector<uint8_t> bytes = sample ? *sample : builderMill();
    surface_->resize(512, 512);
    state_->m_crBackground = makeColorRef(40, 44, 52);
    open(bytes);
    ASSERT_GT(state_->m_pModel->document().geosets.size(), 0u);

    // A texture: the sample's own when there is one, else a checker.
    std::string texturePath = (examples / "windmill.bmp").string();
    test::TempDir dir;
    if (!std::filesystem::exists(texturePath)) {
        std::vector<uint8_t> checker;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const bool light = ((x / 8) + (y / 8)) % 2 == 0;
                checker.insert(checker.end(), {uint8_t(light ? 230 : 60), uint8_t(light ? 200 : 90),
                                               uint8_t(light ? 180 : 150), 255});
            }
        texturePath = dir.write("checker.bmp", test::bitmap(64, 64, checker));
    }
    ASSERT_NE(state_->LoadTexture(0, texturePath), messages::kErrorLoading);

    const Rgb background{40, 44, 52};
    const std::string out = TESS_BINARY_DIR;
    auto renderAt = [&](int32_t time, int32_t mode) {
        state_->m_nTextureMode = mode;
        state_->m_nCurrentTime = time - state_->m_nSpeed;
        state_->RenderPreview();
        return frame();
    };
    // Posing needs non-decreasing times: select the sequence again before going back.
    const Frame plain = renderAt(100, 0);
    state_->m_pModel->animation.selectSequence(0);
    const Frame early = renderAt(100, 1);
    const Frame later = renderAt(400, 1);
    EXPECT_TRUE(plain.save(out + "/preview_sample_untextured.png"));
    EXPECT_TRUE(early.save(out + "/preview_sample_100ms.png"));
    EXPECT_TRUE(later.save(out + "/preview_sample_400ms.png"));

    // Lit: the model covers a good part of the frame; faces towards the light are bright (the light's
    // diffuse of 2 saturates white), faces away from it keep little more than the ambient.
    const int covered = plain.countOther(background);
    EXPECT_GT(covered, 512 * 512 / 50);
    int bright = 0, dim = 0;
    std::set<int> shades;
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            if (plain.is(x, y, background)) continue;
            const int r = plain.at(x, y).r;
            bright += r >= 250;
            dim += r < 160;
            if (!early.is(x, y, background)) shades.insert(early.at(x, y).r);
        }
    EXPECT_GT(bright, covered / 2);
    RecordProperty("lit", std::to_string(covered) + " covered, " + std::to_string(bright) + " bright, " + std::to_string(dim) + " dim");
    EXPECT_GT(dim, covered / 200);
    EXPECT_GT(shades.size(), 50u) << "a textured model shows the texture's many shades";
    // Textured: the texture changes the picture; animated: the frames differ.
    EXPECT_FALSE(plain == early);
    EXPECT_FALSE(early == later);
}

// A square of side 60 in front of the eye whose material is the given layers, over the textures t0.bmp,
// t1.bmp, ... The model's front faces wind counter-clockwise in its own right-handed frame; the square
// does so seen from the eye when frontToEye, else it shows the eye its back.
std::vector<uint8_t> materialSquare(const std::vector<test::LayerDesc>& layers, size_t textureCount,
                                    bool frontToEye = true) {
    test::GeosetDesc g = test::square(0, 0, 0, 30);
    if (frontToEye) g.indices = {0, 2, 1, 0, 3, 2};
    std::vector<test::TextureDesc> textures;
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on the one-expression concatenation.
    for (size_t i = 0; i < textureCount; ++i)
        textures.push_back({.path = std::string("t").append(std::to_string(i)).append(".bmp")});
    return test::MdxBuilder()
        .model("Squares")
        .sequences({{.name = "Stand", .start = 0, .end = 1000}})
        .textures(textures)
        .materials({{.layers = layers}})
        .geosets({g})
        .bones({{.name = "Root", .objectId = 0}})
        .pivots({{0, 0, 0}})
        .build();
}

// An 8 x 8 bitmap: the left half one colour, the right half another (B, G, R, A each).
std::vector<uint8_t> halves(std::array<uint8_t, 4> left, std::array<uint8_t, 4> right) {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) pixels.insert(pixels.end(), (x < 4 ? left : right).begin(), (x < 4 ? left : right).end());
    return test::bitmap(8, 8, pixels);
}

constexpr uint32_t kUnshadedTwoSided = 0x11;

TEST_F(GlPreview, EachFilterModeCombinesTheLayerWithWhatIsBehindIt) {
    struct Case {
        const char* name;
        uint32_t filterMode;
        std::array<uint8_t, 4> texel;  // B, G, R, A
        Rgb background, expected;
    };
    const Case cases[] = {
        {"none", 0, {0, 50, 100, 255}, {64, 64, 64}, {100, 50, 0}},
        {"blend", 2, {0, 100, 200, 128}, {64, 64, 64}, {132, 82, 32}},
        {"additive brightens", 3, {0, 50, 100, 255}, {64, 64, 64}, {164, 114, 64}},
        {"add alpha", 4, {0, 50, 100, 128}, {64, 64, 64}, {114, 89, 64}},
        {"modulate darkens", 5, {0, 255, 128, 255}, {100, 100, 100}, {50, 100, 0}},
        {"modulate 2x", 6, {255, 128, 64, 255}, {100, 100, 100}, {50, 100, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        dir.write("t0.bmp", halves(c.texel, c.texel));
        open(materialSquare({{.filterMode = c.filterMode, .shadingFlags = kUnshadedTwoSided, .textureId = 0}}, 1));
        const uint32_t clear = 0xFF000000u | uint32_t(c.background.r) << 16 | uint32_t(c.background.g) << 8 |
                               uint32_t(c.background.b);
        const Frame f = drawMaterials(dir, clear);
        const Rgb got = f.at(kSize / 2, kSize / 2);
        EXPECT_NEAR(got.r, c.expected.r, 2.0);
        EXPECT_NEAR(got.g, c.expected.g, 2.0);
        EXPECT_NEAR(got.b, c.expected.b, 2.0);
        EXPECT_TRUE(f.is(2, 2, c.background));
    }
}

TEST_F(GlPreview, ABlendedLayerIsDrawnWithItsAlphaTrack) {
    // Opaque texels; the track gives half alpha from the start, a quarter from 500.
    test::TempDir dir;
    dir.write("t0.bmp", halves({0, 100, 200, 255}, {0, 100, 200, 255}));
    const test::ScalarTrack track{.interpolation = 0, .keys = {{0, {0.5f}}, {500, {0.25f}}}};
    open(materialSquare({{.filterMode = 2, .shadingFlags = kUnshadedTwoSided, .textureId = 0, .alphaTrack = track}}, 1));
    for (const auto& [time, expected] : {std::pair{0, Rgb{132, 82, 32}}, std::pair{600, Rgb{98, 73, 48}}}) {
        SCOPED_TRACE(time);
        const Rgb got = drawMaterials(dir, 0xFF404040, time).at(kSize / 2, kSize / 2);
        EXPECT_NEAR(got.r, expected.r, 2.0);
        EXPECT_NEAR(got.g, expected.g, 2.0);
        EXPECT_NEAR(got.b, expected.b, 2.0);
    }
}

TEST_F(GlPreview, ATransparentLayerCutsItsTexelsBelowThreeQuartersAlpha) {
    test::TempDir dir;
    // Left alpha 191 (kept), right 190 (cut).
    dir.write("t0.bmp", halves({50, 100, 200, 191}, {50, 100, 200, 190}));
    open(materialSquare({{.filterMode = 1, .shadingFlags = kUnshadedTwoSided, .textureId = 0}}, 1));
    const Frame f = drawMaterials(dir, 0xFF204060);
    EXPECT_TRUE(f.is(kSize / 2 - 8, kSize / 2, {200, 100, 50})) << "kept texels are drawn opaque";
    EXPECT_TRUE(f.is(kSize / 2 + 8, kSize / 2, {0x20, 0x40, 0x60})) << "cut texels show the background";
}

// Whether the engine draws the first triangle of the MD3's first surface (frame 0) for an eye at
// the point given in the model's frame. ioquake3 culls GL_FRONT for every one-sided shader
// (GL_Cull, CT_FRONT_SIDED), with GL's default counter-clockwise front faces, a view that is a
// rotation (s_flipMatrix) and a glFrustum projection: it draws the triangles whose corners, in file
// order, run clockwise as the eye sees them.
bool engineDrawsFirstTriangle(const std::vector<uint8_t>& md3Bytes, D3DXVECTOR3 eye) {
    const std::span<const uint8_t> b(md3Bytes);
    const uint32_t surface = md3::readU32(b, 100);
    const uint32_t triangles = surface + md3::readU32(b, surface + 88);
    const uint32_t vertices = surface + md3::readU32(b, surface + 100);
    std::array<std::array<double, 3>, 3> p{};
    for (uint32_t k = 0; k < 3; ++k) {
        const uint32_t v = md3::readU32(b, triangles + 4 * k);
        for (uint32_t axis = 0; axis < 3; ++axis)
            p[k][axis] = md3::readI16(b, vertices + v * md3::kVertexSize + 2 * axis) / md3::kXyzScale;
    }
    const std::array<double, 3> e1 = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    const std::array<double, 3> e2 = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
    const std::array<double, 3> n = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                     e1[0] * e2[1] - e1[1] * e2[0]};
    const double toEye = n[0] * (eye.x - p[0][0]) + n[1] * (eye.y - p[0][1]) + n[2] * (eye.z - p[0][2]);
    return toEye < 0;  // clockwise from the eye: the normal by the right-hand rule points away
}

TEST_F(GlPreview, OneSidedLayersShowOnlyTheirFrontFacesAsTheEngineDoesTheWrittenMd3) {
    test::TempDir dir;
    dir.write("t0.bmp", halves({0, 0, 255, 255}, {0, 0, 255, 255}));
    struct Case {
        const char* name;
        bool frontToEye;
        uint32_t shadingFlags;
        bool shown;
    };
    for (const Case& c : {Case{"front, one-sided", true, 0x1, true}, Case{"back, one-sided", false, 0x1, false},
                          Case{"back, two-sided", false, kUnshadedTwoSided, true}}) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes =
            materialSquare({{.filterMode = 0, .shadingFlags = c.shadingFlags, .textureId = 0}}, 1, c.frontToEye);
        open(bytes);
        const Frame f = drawMaterials(dir, 0xFF000000);
        EXPECT_EQ(f.is(kSize / 2, kSize / 2, {255, 0, 0}), c.shown);
        EXPECT_EQ(f.countOther({0, 0, 0}) == 0, !c.shown);
        if (c.shadingFlags & 0x10) continue;  // the package's shader says "cull none"
        // The preview mirrors y into the device's frame and leaves z: the eye at z = -300 of the
        // device is at z = -300 of the model, where the engine puts it for the game-ready file.
        const GameReadyImage written = buildGameReadyMd3(readMdxDocument(bytes).document, {});
        ASSERT_TRUE(written.report.ok) << written.report.error;
        EXPECT_EQ(engineDrawsFirstTriangle(written.md3, {0, 0, -300}), c.shown);
    }
}

TEST_F(GlPreview, OnlyOpaqueLayersWriteDepth) {
    // A small square in front drawn first, then a large one behind it (green): where the front one's
    // layer wrote depth, the one behind is hidden.
    test::TempDir dir;
    dir.write("t0.bmp", halves({0, 0, 100, 255}, {0, 0, 100, 255}));
    dir.write("t1.bmp", halves({0, 200, 0, 255}, {0, 200, 0, 255}));
    struct Case {
        const char* name;
        uint32_t filterMode, shadingFlags;
        bool hidesWhatIsBehind;
    };
    for (const Case& c : {Case{"opaque", 0, kUnshadedTwoSided, true}, Case{"transparent", 1, kUnshadedTwoSided, true},
                          Case{"additive", 3, kUnshadedTwoSided, false},
                          Case{"opaque, no depth set", 0, kUnshadedTwoSided | 0x80, false}}) {
        SCOPED_TRACE(c.name);
        test::GeosetDesc front = test::square(0, 0, -20, 10), behind = test::square(0, 0, 0, 30);
        behind.materialId = 1;
        open(test::MdxBuilder()
                 .model("Depth")
                 .sequences({{.name = "Stand", .start = 0, .end = 1000}})
                 .textures({{.path = "t0.bmp"}, {.path = "t1.bmp"}})
                 .materials({{.layers = {{.filterMode = c.filterMode, .shadingFlags = c.shadingFlags, .textureId = 0}}},
                             {.layers = {{.filterMode = 0, .shadingFlags = kUnshadedTwoSided, .textureId = 1}}}})
                 .geosets({front, behind})
                 .bones({{.name = "Root", .objectId = 0}})
                 .pivots({{0, 0, 0}})
                 .build());
        const Frame f = drawMaterials(dir, 0xFF000000);
        EXPECT_TRUE(f.is(kSize / 2, kSize / 2, c.hidesWhatIsBehind ? Rgb{100, 0, 0} : Rgb{0, 200, 0}));
        EXPECT_TRUE(f.is(kSize / 2 + 10, kSize / 2, {0, 200, 0})) << "the one behind, beside the one in front";
    }
}

TEST_F(GlPreview, TheOtherTextureModesDrawAsBeforeAfterAFrameWithMaterials) {
    test::TempDir dir;
    dir.write("t0.bmp", halves({0, 50, 100, 255}, {0, 50, 100, 255}));
    // Laid in the plane the preview's camera looks at, as in the other frames of the window.
    test::GeosetDesc g = test::square(0, 60, 0, 40);
    for (auto& v : g.vertices) v = {v[0], 0, v[1]};
    open(test::MdxBuilder()
             .model("Square")
             .sequences({{.name = "Stand", .start = 0, .end = 1000}})
             .textures({{.path = "t0.bmp"}})
             .materials({{.layers = {{.filterMode = 3, .shadingFlags = 0xD1, .textureId = 0}}}})
             .geosets({g})
             .bones({{.name = "Root", .objectId = 0}})
             .pivots({{0, 0, 0}})
             .build());
    state_->m_crBackground = makeColorRef(20, 20, 20);
    state_->m_nTextureMode = 0;
    state_->RenderPreview();
    const Frame before = frame();
    ASSERT_GT(before.countOther({20, 20, 20}), 100);
    const Frame withMaterials = drawMaterials(dir, 0xFF141414);
    EXPECT_FALSE(withMaterials == before);
    state_->RenderPreview();
    EXPECT_TRUE(frame() == before);
}

}  // namespace
}  // namespace tess
