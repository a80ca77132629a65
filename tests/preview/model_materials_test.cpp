// Drawing with the model's own materials on the recording device: the textures made for the model,
// the states set before each layer's draw, and the states left behind.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "materials/team_colour.h"
#include "preview/headless_device.h"
#include "preview/model_textures.h"
#include "tests/preview/preview_fixtures.h"

namespace tess {
namespace {

using test::GeosetDesc;
using test::LayerDesc;
using test::MaterialDesc;
using test::MdxBuilder;
using test::TextureDesc;

// Texture 0 a file that decodes, 1 team colour (not on disk), 2 a file that does not decode,
// 3 a file that is not there.
const std::vector<TextureDesc> kTextures = {
    {.path = "Textures\\Skin.bmp"}, {.replaceableId = 1}, {.path = "Broken.bmp"}, {.path = "Missing.blp"}};

// The bytes are B, G, R, A with the picture's bottom row first. The first four (10, 20, 30, 255)
// therefore decode to R 30, G 20, B 10 at the lower left, third in the top-down order that the
// decoding test expects.
std::vector<uint8_t> skinBitmap() {
    return test::bitmap(2, 2, {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 100, 110, 120, 255});
}

// Builds one square per entry of materialIds, all in the same place, with geoset i drawn by
// material materialIds[i]. Ids are written unchecked, so a test can name a material that does not
// exist. The textures are kTextures in every model.
std::vector<uint8_t> modelBytes(const std::vector<MaterialDesc>& materials, std::vector<uint32_t> materialIds,
                                const std::vector<test::GeosetAnimationDesc>& animations = {}) {
    std::vector<GeosetDesc> geosets;
    for (uint32_t id : materialIds) {
        GeosetDesc g = test::square(0, 0, 0, 5);
        g.materialId = id;
        geosets.push_back(g);
    }
    MdxBuilder b;
    b.model("Test").sequences({{.name = "Stand", .start = 0, .end = 1000}}).textures(kTextures).materials(materials);
    b.geosets(geosets);
    if (!animations.empty()) b.geosetAnimations(animations);
    // Unlike the fixture's modelBytes, no geosetAnimationId is set on the bone, so a geoset
    // animation is tied to its geoset by geosetId alone.
    b.bones({{.name = "Root", .objectId = 0}}).pivots({{0, 0, 0}});
    return b.build();
}

// The render states as the calls left them at each draw.
std::vector<std::map<uint32_t, uint32_t>> statesAtDraws(const std::vector<std::string>& calls) {
    // Replays the recorded text: "setRenderState 7 1" stores 1 under 7, "draw 4 2" takes a
    // snapshot, and other calls are passed over. The map carries over from draw to draw, so a
    // state set for an earlier layer still shows at a later one, and a state that no call has set
    // has no entry.
    std::vector<std::map<uint32_t, uint32_t>> out;
    std::map<uint32_t, uint32_t> states;
    for (const std::string& call : calls) {
        std::istringstream in(call);
        std::string verb;
        in >> verb;
        if (verb == "setRenderState") {
            uint32_t state = 0, value = 0;
            in >> state >> value;
            states[state] = value;
        } else if (verb == "draw") {
            out.push_back(states);
        }
    }
    return out;
}

uint32_t rs(RenderState s) { return static_cast<uint32_t>(s); }

// Member order matters: the model and the textures are made with the device, so it is declared
// before them and destroyed after them. The folder goes last.
struct Scene {
    test::TempDir dir;
    HeadlessDevice device;
    std::unique_ptr<MdxModel> model;
    std::unique_ptr<ModelTextures> textures;

    Scene(const std::vector<MaterialDesc>& materials, std::vector<uint32_t> materialIds, int team = 3,
          const std::vector<test::GeosetAnimationDesc>& animations = {}) {
        // Upper and lower case and the separator differ on purpose from the model's
        // "Textures\Skin.bmp". The file is only found if the lookup evens out both.
        dir.write("Textures/skin.BMP", skinBitmap());
        // Found by name, but it ends right after the signature and three more bytes, too short for
        // a bitmap header. This gives the Undecodable case as opposed to a missing file.
        dir.write("Broken.bmp", {'B', 'M', 1, 2, 3});
        model = test::loadModel(&device, modelBytes(materials, std::move(materialIds), animations));
        model->animation.selectSequence(0);
        textures = std::make_unique<ModelTextures>(device, model->document(), "", std::vector{dir.path()}, team);
        // Clearing comes after the loading and texture creation, so the record holds only what the
        // test's own draws do.
        device.clearRecord();
    }
    DrawResult draw(int32_t timeMs = 0, uint8_t visibility = 1) {
        // Only a selection byte of exactly 1 draws a geoset, so this selects them all.
        std::vector<uint8_t> selected(model->document().geosets.size(), 1);
        return model->drawPreview(timeMs, selected, visibility, *textures);
    }
};

// A null texture, or one that is not a HeadlessTexture, gives an empty vector, so a comparison
// fails instead of crashing. The vector is static because the function returns a reference.
const std::vector<uint8_t>& pixelsOf(const ITexture* t) {
    const auto* headless = dynamic_cast<const HeadlessTexture*>(t);
    static const std::vector<uint8_t> none;
    return headless ? headless->rgba() : none;
}

TEST(ModelTextures, DecodesFoundFilesAndStandsInForTheRest) {
    // No materials and no geosets are needed, since only the texture list is looked at. The team
    // is the constructor's default, 3.
    Scene s({}, {});
    const ModelTextures& t = *s.textures;
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t.sources(), (std::vector<TextureSource>{TextureSource::File, TextureSource::StandIn,
                                                       TextureSource::Undecodable, TextureSource::StandIn}));
    // The bitmap's bottom row comes last: R, G, B, A from the top left.
    EXPECT_EQ(pixelsOf(t.texture(0)),
              (std::vector<uint8_t>{90, 80, 70, 255, 120, 110, 100, 255, 30, 20, 10, 255, 60, 50, 40, 255}));
    EXPECT_EQ(pixelsOf(t.texture(1)), teamColourImage(3).pixels);
    EXPECT_EQ(pixelsOf(t.texture(2)), placeholderImage().pixels);
    EXPECT_EQ(pixelsOf(t.texture(3)), placeholderImage().pixels);
    EXPECT_EQ(pixelsOf(t.placeholder()), placeholderImage().pixels);
    // Each model texture has one of its own; ids that point at nothing get the placeholder.
    for (int64_t a = 0; a < 4; ++a)
        for (int64_t b = a + 1; b < 4; ++b) EXPECT_NE(t.texture(a), t.texture(b)) << a << " " << b;
    // Covers one below the range, the first id past the four textures, and 2 to the power 40. Cut
    // to 32 bits, that last id would become 0 and wrongly return the skin.
    for (int64_t id : {int64_t{-1}, int64_t{4}, int64_t{1} << 40}) EXPECT_EQ(t.texture(id), t.placeholder()) << id;
}

TEST(ModelTextures, AFoundTeamColourThatDoesNotDecodeShowsTheTeamsColour) {
    test::TempDir dir;
    // The file exists under team 5's name but holds only the four-byte tag. An undecodable team
    // colour must fall back to the team's own colour, not to the placeholder that Broken.bmp gets.
    dir.write("ReplaceableTextures/TeamColor/TeamColor05.blp", {'B', 'L', 'P', '1'});
    MdxBuilder b;
    b.model("Test").textures({{.replaceableId = 1}, {.replaceableId = 2}});
    const std::vector<uint8_t> bytes = b.build();
    HeadlessDevice device;
    auto model = test::loadModel(&device, bytes);
    const ModelTextures t(device, model->document(), "", {dir.path()}, 5);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t.sources()[0], TextureSource::Undecodable);
    EXPECT_EQ(pixelsOf(t.texture(0)), teamColourImage(5).pixels);
    EXPECT_EQ(pixelsOf(t.texture(1)), teamGlowImage(5).pixels);
}

TEST(HeadlessDevice, MakesTexturesFromWholeImagesOnly) {
    HeadlessDevice device;
    const RgbaImage good{2, 1, {1, 2, 3, 4, 5, 6, 7, 8}};
    auto texture = device.createTextureFromImage(good);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(pixelsOf(texture.get()), good.pixels);
    // A 2 x 1 image has two levels: 2 x 1 and 1 x 1.
    EXPECT_EQ(dynamic_cast<HeadlessTexture&>(*texture).levels(), 2u);
    // The second image has 4 of the 8 bytes it needs. The third has a zero side and no pixels, so
    // its byte count agrees with its size and only a check of the sides rejects it.
    for (const RgbaImage& bad : {RgbaImage{}, RgbaImage{2, 1, {1, 2, 3, 4}}, RgbaImage{0, 1, {}}})
        EXPECT_EQ(device.createTextureFromImage(bad), nullptr) << bad.width << " x " << bad.height;
    // Rejected images do not count as created.
    EXPECT_EQ(device.texturesCreated, 1);
}

// filterMode and shadingFlags go into the layer; the fields after them are the render state values
// expected at its draw.
struct LayerCase {
    const char* name;
    uint32_t filterMode, shadingFlags;
    uint32_t zEnable, zWrite, cull, lighting, blend, src, dest, alphaTest, alphaRef;
};

// Modes 2 to 6 blend and stop writing depth, while mode 1 tests alpha and goes on writing it. The
// blend factors are expected even where blending is off. The flag rows separate two bits: 0x80
// alone stops depth writes but keeps the test, so in 0xC0 it is 0x40 that turns the test off.
const LayerCase kLayerCases[] = {
    {"none", 0, 0, 1, 1, CULL_CW, 1, 0, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 0, 0},
    {"transparent", 1, 0, 1, 1, CULL_CW, 1, 0, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 1, 191},
    {"blend", 2, 0, 1, 0, CULL_CW, 1, 1, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 0, 0},
    {"additive", 3, 0, 1, 0, CULL_CW, 1, 1, BLEND_SRCALPHA, BLEND_ONE, 0, 0},
    {"add alpha", 4, 0, 1, 0, CULL_CW, 1, 1, BLEND_SRCALPHA, BLEND_ONE, 0, 0},
    {"modulate", 5, 0, 1, 0, CULL_CW, 1, 1, BLEND_ZERO, BLEND_SRCCOLOR, 0, 0},
    {"modulate 2x", 6, 0, 1, 0, CULL_CW, 1, 1, BLEND_DESTCOLOR, BLEND_SRCCOLOR, 0, 0},
    {"unknown mode draws opaque", 7, 0, 1, 1, CULL_CW, 1, 0, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 0, 0},
    {"two-sided, unshaded", 0, 0x11, 1, 1, CULL_NONE, 0, 0, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 0, 0},
    {"no depth test, no depth set", 0, 0xC0, 0, 0, CULL_CW, 1, 0, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 0, 0},
    {"transparent, no depth set", 1, 0x80, 1, 0, CULL_CW, 1, 0, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 1, 191},
};

TEST(DrawWithMaterials, EachFilterModeDrawsWithItsRenderStates) {
    for (const LayerCase& c : kLayerCases) {
        SCOPED_TRACE(c.name);
        Scene s({{.layers = {{.filterMode = c.filterMode, .shadingFlags = c.shadingFlags, .textureId = 0}}}}, {0});
        ASSERT_EQ(s.draw(), DrawResult::Drawn);
        const auto states = statesAtDraws(s.device.calls);
        ASSERT_EQ(states.size(), 1u);
        const std::map<uint32_t, uint32_t> expected = {
            {rs(RenderState::ZEnable), c.zEnable},          {rs(RenderState::ZWriteEnable), c.zWrite},
            {rs(RenderState::CullMode), c.cull},            {rs(RenderState::Lighting), c.lighting},
            {rs(RenderState::AlphaBlendEnable), c.blend},   {rs(RenderState::SrcBlend), c.src},
            {rs(RenderState::DestBlend), c.dest},           {rs(RenderState::AlphaTestEnable), c.alphaTest},
            {rs(RenderState::AlphaRef), c.alphaRef},        {rs(RenderState::AlphaFunc), CMP_GREATEREQUAL},
        };
        // Comparing whole maps means that a state left unset, or one set beyond these ten, fails
        // as well as a wrong value.
        EXPECT_EQ(states[0], expected);
        ASSERT_EQ(s.device.draws.size(), 1u);
        EXPECT_EQ(s.device.draws[0].texture, s.textures->texture(0));
    }
}

// The preview's states, as the window sets them, once the material draw is over.
void expectPreviewStatesRestored(const HeadlessDevice& device) {
    // Looks at the device's current states rather than the recorded calls, so it holds whichever
    // way the draw ended.
    for (const RenderStateValue& v : kPreviewRenderStates) {
        auto it = device.renderStates.find(v.state);
        ASSERT_NE(it, device.renderStates.end()) << rs(v.state);
        EXPECT_EQ(it->second, v.value) << rs(v.state);
    }
    // The entry must exist and be null: the last layer's texture may not stay bound at stage 0.
    auto bound = device.textures.find(0);
    ASSERT_NE(bound, device.textures.end());
    EXPECT_EQ(bound->second, nullptr);
}

TEST(DrawWithMaterials, DrawsTheLayersInOrderWithTheirTexturesAndAlpha) {
    // Geoset 0: team colour beneath the skin blended at half alpha; geoset 1: the skin alone.
    Scene s({{.layers = {{.filterMode = 0, .textureId = 1}, {.filterMode = 2, .textureId = 0, .alpha = 0.5f}}},
             {.layers = {{.filterMode = 1, .textureId = 0}}}},
            {0, 1});
    ASSERT_EQ(s.draw(), DrawResult::Drawn);
    // Two layers for geoset 0, then one for geoset 1.
    ASSERT_EQ(s.device.draws.size(), 3u);
    EXPECT_EQ(s.device.draws[0].texture, s.textures->texture(1));
    EXPECT_EQ(s.device.draws[1].texture, s.textures->texture(0));
    EXPECT_EQ(s.device.draws[2].texture, s.textures->texture(0));
    const auto states = statesAtDraws(s.device.calls);
    EXPECT_EQ(states[0].at(rs(RenderState::AlphaBlendEnable)), 0u);
    EXPECT_EQ(states[1].at(rs(RenderState::AlphaBlendEnable)), 1u);
    EXPECT_EQ(states[2].at(rs(RenderState::AlphaTestEnable)), 1u);

    // The layer's alpha scales each vertex's alpha and leaves its colour; an opaque layer keeps both.
    for (uint32_t v = 0; v < 4; ++v) {
        const uint32_t under = test::previewVertexAt(s.device.draws[0].vertexBytes, v).diffuse;
        const uint32_t over = test::previewVertexAt(s.device.draws[1].vertexBytes, v).diffuse;
        const uint32_t alone = test::previewVertexAt(s.device.draws[2].vertexBytes, v).diffuse;
        EXPECT_EQ(over & 0xFFFFFFu, under & 0xFFFFFFu);
        // Half of an odd alpha rounds up: 255 gives (255 + 1) / 2 = 128.
        EXPECT_EQ(over >> 24, ((under >> 24) + 1) / 2) << std::hex << under;
        EXPECT_EQ(alone, under);
    }
    expectPreviewStatesRestored(s.device);
}

TEST(DrawWithMaterials, GeosetAndLayerAlphaScaleTheVertexAlphaAsTheGameEvaluatesThem) {
    // The blended layer's track runs from a quarter at 0 to three quarters at 500 and back towards
    // a quarter across the sequence's wrap; its static alpha (0.9) applies with the visibility
    // animation off. Posing's vertex alpha takes no part.
    const test::ScalarTrack track{.interpolation = 1, .keys = {{0, {0.25f}}, {500, {0.75f}}}};
    // The expected alphas are the product of the factors times 255, rounded. At 0 the track gives
    // 0.25, so 63.75 becomes 64. At 750, halfway from the key at 500 to the wrap at 1000, it gives
    // 0.5, so 128. A geoset alpha of 0.5 with 0.75 from the track gives 95.6, so 96. The layer
    // beneath has no track and stays at 255 unless the geoset scales it.
    const std::vector<MaterialDesc> materials = {
        {.layers = {{.filterMode = 0, .textureId = 1}, {.filterMode = 2, .textureId = 0, .alpha = 0.9f, .alphaTrack = track}}}};
    struct Case {
        const char* what;
        std::vector<test::GeosetAnimationDesc> animations;
        int32_t time;
        uint8_t visibility;
        std::vector<uint32_t> alphas;  // of each layer drawn
    } const cases[] = {
        {"at the first key", {}, 0, 1, {255, 64}},
        {"between the keys", {}, 250, 1, {255, 128}},
        {"at the last key", {}, 500, 1, {255, 191}},
        {"towards the first across the wrap", {}, 750, 1, {255, 128}},
        {"visibility off: the static alpha", {}, 600, 0, {255, 230}},
        {"a geoset animation's static alpha", {{.staticAlpha = 0.5f, .geosetId = 0}}, 500, 1, {128, 96}},
        {"one that hides the geoset draws nothing", {{.geosetId = 0, .alpha = test::ScalarTrack{.keys = {{0, {0}}}}}}, 500, 1, {}},
        {"one naming another geoset", {{.geosetId = 1, .alpha = test::ScalarTrack{.keys = {{0, {0}}}}}}, 500, 1, {255, 191}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s(materials, {0}, 3, c.animations);
        // The result is Drawn even when a hidden geoset leaves nothing to draw; the count of draws
        // below tells the two apart.
        ASSERT_EQ(s.draw(c.time, c.visibility), DrawResult::Drawn);
        ASSERT_EQ(s.device.draws.size(), c.alphas.size());
        for (size_t d = 0; d < c.alphas.size(); ++d)
            for (uint32_t v = 0; v < 4; ++v) EXPECT_EQ(test::previewVertexAt(s.device.draws[d].vertexBytes, v).diffuse >> 24, c.alphas[d]);
    }
}

TEST(DrawWithMaterials, IdsThatPointAtNothingDrawOpaqueWithThePlaceholder) {
    struct Case {
        const char* name;
        std::vector<MaterialDesc> materials;
        uint32_t materialId;
    };
    // The first case gives its only material an additive layer, so falling back to material 0
    // would show up as blending switched on. Texture id 4 is the first one past the four in
    // kTextures.
    const Case cases[] = {
        {"material id past the materials", {{.layers = {{.filterMode = 3, .textureId = 0}}}}, 7},
        {"material without layers", {{}}, 0},
        {"texture id past the textures", {{.layers = {{.filterMode = 0, .textureId = 4}}}}, 0},
        {"negative texture id", {{.layers = {{.filterMode = 0, .textureId = -2}}}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s(c.materials, {c.materialId});
        ASSERT_EQ(s.draw(), DrawResult::Drawn);
        // A bad id does not make the geoset vanish: it is still drawn once.
        ASSERT_EQ(s.device.draws.size(), 1u);
        EXPECT_EQ(s.device.draws[0].texture, s.textures->placeholder());
        const auto states = statesAtDraws(s.device.calls);
        EXPECT_EQ(states[0].at(rs(RenderState::AlphaBlendEnable)), 0u);
        EXPECT_EQ(states[0].at(rs(RenderState::ZWriteEnable)), 1u);
    }
}

TEST(DrawWithMaterials, RestoresThePreviewStatesWhenABufferFails) {
    for (const bool lockFails : {true, false}) {
        SCOPED_TRACE(lockFails ? "lock" : "unlock");
        // The layer is additive, and its flags 0x51 join 0x40 (no depth test) with 0x11
        // (two-sided, unshaded), so it moves many states that must be put back. Each pass has its
        // own scene, so a failure switch never carries over.
        Scene s({{.layers = {{.filterMode = 3, .shadingFlags = 0x51, .textureId = 0}}}}, {0});
        // A state left by an earlier, successful frame.
        ASSERT_EQ(s.draw(), DrawResult::Drawn);
        s.device.setRenderState(RenderState::AlphaBlendEnable, 0);
        (lockFails ? s.device.failLock : s.device.failUnlock) = true;
        EXPECT_EQ(s.draw(), lockFails ? DrawResult::LockFailed : DrawResult::UnlockFailed);
        // The early return on a failed lock or unlock must restore the same states and unbind the
        // texture just as a finished draw does.
        expectPreviewStatesRestored(s.device);
    }
}

}  // namespace
}  // namespace tess
