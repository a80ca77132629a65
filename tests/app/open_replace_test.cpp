// Opening a large textured scene over itself on the OpenGL device, its textures missing one time
// and found the next, with the preview drawing the model's own materials in between. Run under the
// sanitizers this is where a texture, buffer or binding that outlives its model shows.
#include <QDir>
#include <QComboBox>
#include <QTest>

#include "app/messages.h"
#include "app/resource.h"
#include "tests/app/app_test_support.h"
#include "tests/support/blp_writer.h"
#include "tests/support/mdx_builder.h"

namespace tess::app::test {
namespace {

using tess::test::GeosetDesc;
using tess::test::LayerDesc;
using tess::test::MaterialDesc;
using tess::test::MdxBuilder;
using tess::test::TextureDesc;

constexpr int kTextures = 248;

// A grid of quads per geoset, two textured layers each, one texture file per layer.
std::vector<uint8_t> scene() {
    std::vector<GeosetDesc> geosets;
    std::vector<MaterialDesc> materials;
    std::vector<TextureDesc> textures;
    for (int t = 0; t < kTextures; ++t) textures.push_back({.path = "Textures\\Part" + std::to_string(t) + ".blp"});
    for (int g = 0; g < kTextures / 2; ++g) {
        GeosetDesc geoset;
        constexpr int kSide = 12;
        for (int y = 0; y <= kSide; ++y)
            for (int x = 0; x <= kSide; ++x) {
                geoset.vertices.push_back({float(x * 10 + (g % 12) * 130), float(y * 10 + (g / 12) * 130), float(g)});
                geoset.normals.push_back({0, 0, 1});
                geoset.uvs.push_back({float(x) / kSide, float(y) / kSide});
                geoset.vertexGroups.push_back(0);
            }
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const auto a = static_cast<uint16_t>(y * (kSide + 1) + x), b = static_cast<uint16_t>(a + 1),
                           c = static_cast<uint16_t>(a + kSide + 1), d = static_cast<uint16_t>(c + 1);
                geoset.indices.insert(geoset.indices.end(), {a, b, d, a, d, c});
            }
        geoset.matrixGroups = {{0}};
        geoset.materialId = static_cast<uint32_t>(g);
        geosets.push_back(std::move(geoset));
        materials.push_back({.layers = {LayerDesc{.filterMode = 0, .textureId = 2 * g},
                                        LayerDesc{.filterMode = 2, .textureId = 2 * g + 1}}});
    }
    return MdxBuilder()
        .model("Scene")
        .sequences({{.name = "Stand", .start = 0, .end = 2000}})
        .materials(materials)
        .textures(textures)
        .geosets(geosets)
        .bones({{.name = "Root", .objectId = 0,
                 .rotation = tess::test::QuaternionTrack{.interpolation = 1,
                                                         .keys = {{0, {0, 0, 0, 1}}, {2000, {0, 0, 1, 0}}}}}})
        .pivots({{0, 0, 0}})
        .build();
}

class OpenReplace : public WindowTest {};

TEST_F(OpenReplace, SceneReopenedWithItsTexturesFoundWhileModelTexturesAreShown) {
    const std::vector<uint8_t> model = scene();
    ASSERT_TRUE(QDir(dir.path()).mkpath("bare") && QDir(dir.path()).mkpath("found/Textures"));
    const QString bare = writeFile("bare/scene.mdx", model);
    const QString found = writeFile("found/scene.mdx", model);
    const QString text = writeFile("text.mdx", std::vector<uint8_t>(100, 'x'));
    // Palette and JPEG content, as a game's textures mix them.
    RgbaImage image{.width = 64, .height = 64, .pixels = std::vector<uint8_t>(64 * 64 * 4, 200)};
    for (int t = 0; t < kTextures; ++t) {
        image.pixels[0] = static_cast<uint8_t>(t);
        writeFile(QStringLiteral("found/Textures/Part%1.blp").arg(t),
                  t % 2 ? tess::test::writeBlpJpeg(image) : tess::test::writeBlpPalette(image));
    }
    // A box is modal: the preview goes on drawing behind it.
    ui.onBox = [](const ShownBox&) { QTest::qWait(40); };

    createWindow(/*openGl=*/true);
    click(IDC_GROUND_GRID);
    const int rounds = std::max(qEnvironmentVariableIntValue("TESS_OPEN_REPLACE_ROUNDS"), 2);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        openModel(bare);
        ASSERT_NE(dlg->m_pModel, nullptr);
        click(IDC_USE_MODEL_TEXTURES);
        QTest::qWait(40);
        openModel(found);
        ASSERT_NE(dlg->m_pModel, nullptr);
        EXPECT_EQ(dlg->m_nTextureMode, 3);
        QTest::qWait(40);
        // A refused file over it, then another team's colours.
        openModel(text);
        ASSERT_NE(dlg->m_pModel, nullptr);
        qobject_cast<QComboBox*>(dlg->GetDlgItem(IDC_TEAM))->setCurrentIndex(round % 12);
        dlg->resize(dlg->size() + QSize(round % 2 ? 40 : -40, 0));
        QTest::qWait(40);
    }
    // A package of the scene with its textures, written while the window opens it again.
    acceptExportOptions();
    ui.answerSave(dir.filePath("package"), 3);
    click(IDC_CONVERT_MD3);
    openModel(bare);
    QTest::qWait(40);
    dlg->waitForExport();
    EXPECT_TRUE(QFile::exists(dir.filePath("package/models/package/package.md3")));
    for (const ShownBox& box : ui.boxes)
        EXPECT_TRUE(box.text.startsWith("text.mdx") || box.caption == messages::kExportDoneCaption)
            << box.text.toStdString();
}

}  // namespace
}  // namespace tess::app::test
