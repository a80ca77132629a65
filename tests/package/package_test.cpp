/*
 * Builds small MDX models in memory, exports them as game packages and compares the resulting
 * files and warnings with expected ones. A model goes through MdxBuilder and the MDX reader to
 * buildPackage, which returns files by path with a report; writePackageFolder, writePackageZip and
 * writeExport then put such files on disk. Textures are generated images saved as BLP in a
 * temporary folder, so each expected TGA can be compared pixel by pixel with its source. Most
 * checks are on exact text, so a change in the wording or order of skins, shader scripts or
 * warnings shows up here.
 */
#include "package/package.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

#include "materials/team_colour.h"
#include "package/export_write.h"
#include "model/mdx_reader.h"
#include "tests/md3/game_ready_support.h"
#include "tests/support/blp_writer.h"
#include "tests/support/mdx_builder.h"

namespace tess {
namespace {

using test::MdxBuilder;

// Owns a new directory for one test and removes it with its contents on destruction, which also
// happens when an ASSERT leaves the test early. A copy would remove the same directory a second
// time, so keep a single owner.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        // mkdtemp writes the unique suffix over the six X characters in place, so it needs a
        // writable string and not a literal.
        std::string pattern = (std::filesystem::temp_directory_path() / "tess-package-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

// Parent folders are made first because an ofstream does not create them. The stream is a
// temporary, so the file is flushed and closed before this returns and can be read at once.
void writeBytes(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Reads raw bytes with no newline translation. A file that cannot be opened gives an empty vector
// and no error, so a comparison with non-empty bytes is what reveals it.
std::vector<uint8_t> slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A w x h grid of quads, one triangle per geoset when w and h are 0.
test::GeosetDesc grid(int32_t w, int32_t h, uint32_t material) {
    test::GeosetDesc g{.materialId = material};
    // Both loops include their upper end, giving (w + 1) * (h + 1) vertices, row by row. A 50 x 40
    // grid therefore has 51 * 41 = 2091 of them.
    for (int32_t y = 0; y <= h; ++y)
        for (int32_t x = 0; x <= w; ++x) {
            g.vertices.push_back({static_cast<float>(x), static_cast<float>(y), 0});
            g.normals.push_back({0, 0, 1});
            g.uvs.push_back({0, 0});
        }
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // Corner indices follow from the row length w + 1. With w = 2, the quad at x = 1, y =
            // 0 has a = 1, b = 2, c = 4, d = 5 and gives the triangles 1 2 4 and 2 5 4. Indices
            // are 16 bits wide, so a grid must stay within 65536 vertices.
            const auto a = static_cast<uint16_t>(y * (w + 1) + x), b = static_cast<uint16_t>(a + 1);
            const auto c = static_cast<uint16_t>(a + w + 1), d = static_cast<uint16_t>(c + 1);
            g.indices.insert(g.indices.end(), {a, b, c, b, d, c});
        }
    // With no width the loops above leave a line of vertices and no indices, so every array is
    // replaced together to keep their lengths in step.
    if (w == 0) {
        g.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        g.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
        g.uvs = {{0, 0}, {1, 0}, {0, 1}};
        g.indices = {0, 1, 2};
    }
    return g;
}

// Drops the read report and keeps the document alone, so a mistake in the built bytes shows only
// through what the model lacks.
std::shared_ptr<const MdxDocument> load(const std::vector<uint8_t>& bytes) { return readMdxDocument(bytes).document; }

// Makes a test pattern twice as wide as high, so swapped dimensions are noticed. Green is i * 9
// modulo 256, which differs for each of the first 256 pixels and gives away a moved pixel. Alpha
// runs from 255 down to 45 in steps of 30, so lost or altered alpha is noticed too.
RgbaImage image(uint32_t side, uint8_t seed) {
    RgbaImage im{.width = side, .height = side / 2};
    for (uint32_t i = 0; i < im.width * im.height; ++i)
        im.pixels.insert(im.pixels.end(), {static_cast<uint8_t>(seed + 40 * (i % 4)), static_cast<uint8_t>(i * 9),
                                           seed, static_cast<uint8_t>(255 - 30 * (i % 8))});
    return im;
}

// Compares decoded pixels, so the TGA encoding itself may change without failing a test. The
// ASSERT leaves only this helper; the calling test goes on.
void expectSamePixels(const std::vector<uint8_t>& tga, const RgbaImage& expected, const std::string& what) {
    const std::optional<RgbaImage> decoded = decodeTextureImage(tga);
    ASSERT_TRUE(decoded.has_value()) << what;
    EXPECT_EQ(decoded->width, expected.width) << what;
    EXPECT_EQ(decoded->height, expected.height) << what;
    EXPECT_EQ(decoded->pixels, expected.pixels) << what;
}

// Indexes copies of the files by path; if two files had one path, the later would win. Looking up
// an absent path with [] adds an empty entry, so callers that care whether a file exists must use
// count before they index.
std::map<std::string, std::vector<uint8_t>> byPath(const Package& p) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const PackageFile& f : p.files) files[f.path] = f.bytes;
    return files;
}

std::string text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Ends each warning with a newline, so comparing the whole string also fixes the number of
// warnings and their order.
std::string joined(const std::vector<Warning>& lines) {
    std::string s;
    for (const Warning& l : lines) s += l.text + "\n";
    return s;
}

TEST(PackageName, SafeLowercaseStemOfTheOutput) {
    // Both kinds of slash end a folder, and only the last extension is dropped: Foot Man.v2.pk3
    // keeps its v2. A leading dot starts no extension, so .md3 becomes _md3. Replacement works per
    // byte, which is why the two-byte UTF-8 letter gives two underscores. An empty name falls back
    // to model.
    const std::pair<std::string, std::string> cases[] = {
        {"out/Unit.md3", "unit"},
        {"C:\\models\\Foot Man.v2.pk3", "foot_man_v2"},
        {"knight", "knight"},
        {"", "model"},
        {"dir/.md3", "_md3"},
        {"\xc3\x84rger.md3", "__rger"},
        // The ends of the alphabet, and the characters beside them, which are no letters.
        {"AZaz@[`{.md3", "azaz____"},
    };
    for (const auto& [output, name] : cases) EXPECT_EQ(packageName(output), name) << output;

    // Cut to its longest, a name keeps what tells it from its neighbours: a hash of the whole.
    const std::string a = packageName("campaign_chapter_one_unit_a.mdx"), b = packageName("campaign_chapter_one_unit_b.mdx");
    EXPECT_EQ(a.size(), kMaxPackageName);
    // A cut name keeps 19 characters of the stem and an underscore before the hash. Both names
    // share this part, so only the hash can tell them apart.
    EXPECT_EQ(a.substr(0, 20), "campaign_chapter_on_");
    EXPECT_NE(a, b);
    EXPECT_EQ(a, packageName("out/Campaign Chapter One Unit A.md3")) << "the same name, however it was written";
    // The limit is inclusive: a stem of exactly the longest length stays whole and gets no hash.
    EXPECT_EQ(packageName(std::string(kMaxPackageName, 'x') + ".mdx"), std::string(kMaxPackageName, 'x')) << "not cut";
}

// A unit as the game's usually are: team colour under a blended skin, an additive unshaded glow,
// and a plain opaque part; textures as BLP files in a folder of their own.
struct UnitFixture : ::testing::Test {
    // Declared first and so destroyed last, after the other members of the fixture.
    TempDir dir;
    RgbaImage skin = image(8, 10), glow = image(4, 200);
    PackageOptions options;
    std::shared_ptr<const MdxDocument> model;

    void SetUp() override {
        // The files on disk differ in letter case from the paths in the model, and the model uses
        // backslashes. On a case-sensitive file system these are even two folders, textures and
        // Textures, so the lookup has to match both by ignoring case.
        writeBytes(dir.path / "art" / "textures" / "skin.blp", test::writeBlpPalette(skin));
        writeBytes(dir.path / "art" / "Textures" / "GLOW.blp", test::writeBlpPalette(glow));
        model = load(MdxBuilder()
                         .model("Unit")
                         .textures({{.replaceableId = 1}, {.path = "Textures\\Skin.blp"}, {.path = "Textures\\Glow.blp"}})
                         .materials({{.layers = {{.filterMode = 0, .textureId = 0}, {.filterMode = 2, .textureId = 1}}},
                                     {.layers = {{.filterMode = 3, .shadingFlags = 0x1, .textureId = 2}}},
                                     {.layers = {{.filterMode = 0, .textureId = 1}}}})
                         .geosets({grid(0, 0, 0), grid(0, 0, 1), grid(0, 0, 2)})
                         .build());
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // model without checking it again.
        ASSERT_TRUE(model);
        options.name = "out/Unit.md3";
        // No unit.mdx is ever written; the model is already in memory and the path only tells
        // where it would lie. The art is not beside it, so the textures are reached through
        // textureRoots.
        options.modelPath = (dir.path / "unit.mdx").string();
        options.textureRoots = {(dir.path / "art").string()};
    }
};

TEST_F(UnitFixture, HoldsTheModelItsSkinShadersAndTextures) {
    const Package p = buildPackage(model, options);
    ASSERT_TRUE(p.report.ok) << p.report.error;
    std::vector<std::string> paths;
    for (const PackageFile& f : p.files) paths.push_back(f.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"models/unit/unit.md3", "models/unit/unit.animation.cfg",
                                               "models/unit/unit.md3.framegroups", "models/unit/unit_default.skin",
                                               "scripts/unit.shader", "models/unit/teamcolor00.tga",
                                               "models/unit/skin.tga", "models/unit/glow.tga"}));
    auto files = byPath(p);
    // The third geoset has one opaque layer, so its surface names the image directly and needs no
    // shader. The other two need stages and point to entries of the script.
    EXPECT_EQ(text(files["models/unit/unit_default.skin"]),
              "mesh0,models/unit/mat0\nmesh1,models/unit/mat1\nmesh2,models/unit/skin.tga\n");
    // The opaque base stage carries no blendFunc, and the unshaded glow takes its colour from
    // identity where the shaded stages use lightingDiffuse. There is no mat2 entry, as nothing in
    // the skin names one.
    EXPECT_EQ(text(files["scripts/unit.shader"]),
              "models/unit/mat0\n{\n"
              "\t{\n\t\tmap models/unit/teamcolor00.tga\n\t\trgbGen lightingDiffuse\n\t}\n"
              "\t{\n\t\tmap models/unit/skin.tga\n\t\tblendFunc blend\n\t\trgbGen lightingDiffuse\n\t}\n"
              "}\n"
              "models/unit/mat1\n{\n"
              "\t{\n\t\tmap models/unit/glow.tga\n\t\tblendFunc GL_SRC_ALPHA GL_ONE\n\t\trgbGen identity\n\t}\n"
              "}\n");
    expectSamePixels(files["models/unit/skin.tga"], skin, "skin");
    expectSamePixels(files["models/unit/glow.tga"], glow, "glow");
    expectSamePixels(files["models/unit/teamcolor00.tga"], teamColourImage(0), "team colour");
    // Runs the MD3 export by itself with the shader names filled in by hand. The packaged model
    // must equal it byte for byte, so packaging may add nothing to the model but those names.
    const GameReadyImage alone = buildGameReadyMd3(model, [&] {
        GameReadyOptions o;
        o.geosetShaders = {"models/unit/mat0", "models/unit/mat1", "models/unit/skin.tga"};
        return o;
    }());
    EXPECT_EQ(files["models/unit/unit.md3"], alone.md3);
    // The team colour is no file of the model's own; everything else was found.
    EXPECT_EQ(joined(p.report.warnings), "Texture 0 (ReplaceableTextures\\TeamColor\\TeamColor00.blp) was not found; "
                                         "the team colour stands in for it.\n");

    // Only what the exported geosets use is converted.
    options.gameReady.geosetSelected = {0, 0, 1};
    // Only the third geoset is selected, and it uses the skin image alone. The script, the glow
    // and the team colour image must all go, and choosing another team must not bring one back.
    options.team = 3;
    paths.clear();
    for (const PackageFile& f : buildPackage(model, options).files) paths.push_back(f.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"models/unit/unit.md3", "models/unit/unit.animation.cfg",
                                               "models/unit/unit.md3.framegroups", "models/unit/unit_default.skin",
                                               "models/unit/skin.tga"}));
}

TEST_F(UnitFixture, WritesAFolderOrAZipArchive) {
    const Package p = buildPackage(model, options);
    ASSERT_TRUE(p.report.ok) << p.report.error;

    const std::filesystem::path folder = dir.path / "game" / "baseq3";
    // The writers return an error or nothing, so an empty optional means success. Neither game nor
    // baseq3 exists yet, so the writer has to create the whole path.
    ASSERT_FALSE(writePackageFolder(p.files, folder.string()).has_value());
    for (const PackageFile& f : p.files) EXPECT_EQ(slurp(folder / f.path), f.bytes) << f.path;

    const std::string pk3 = (dir.path / "unit.pk3").string();
    ASSERT_FALSE(writePackageZip(p.files, pk3).has_value());
    int code = 0;
    // ZIP_CHECKCONS makes libzip run stricter consistency checks on the archive and fail the open
    // if they find a fault.
    zip_t* archive = zip_open(pk3.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    ASSERT_NE(archive, nullptr) << code;
    // Equal counts rule out extra entries, such as ones for folders, and let index i below mean
    // the same file in both lists.
    ASSERT_EQ(zip_get_num_entries(archive, 0), static_cast<zip_int64_t>(p.files.size()));
    for (size_t i = 0; i < p.files.size(); ++i) {
        const PackageFile& f = p.files[i];
        EXPECT_STREQ(zip_get_name(archive, i, 0), f.path.c_str());
        zip_file_t* entry = zip_fopen_index(archive, i, 0);
        ASSERT_NE(entry, nullptr);
        // One spare byte lets an entry that is longer than expected return a larger count. With an
        // exact buffer the surplus would go unread and unnoticed.
        std::vector<uint8_t> bytes(f.bytes.size() + 1);
        EXPECT_EQ(zip_fread(entry, bytes.data(), bytes.size()), static_cast<zip_int64_t>(f.bytes.size())) << f.path;
        bytes.resize(f.bytes.size());
        EXPECT_EQ(bytes, f.bytes) << f.path;
        zip_fclose(entry);
    }
    zip_close(archive);
    const std::vector<uint8_t> first = slurp(pk3);
    // Writes over the existing archive, so this also covers replacing one. Anything that varies
    // between runs, such as the current time in an entry, could break the equality.
    ASSERT_FALSE(writePackageZip(p.files, pk3).has_value());
    EXPECT_EQ(slurp(pk3), first) << "the same package gives the same archive";

    // A file where a folder must be, and a folder that is not there.
    writeBytes(dir.path / "blocked", {1});
    // blocked is a regular file, so no folder can be created beneath it. The message has to name
    // the path the user gave.
    const std::optional<Error> blocked = writePackageFolder(p.files, (dir.path / "blocked").string());
    ASSERT_TRUE(blocked.has_value());
    EXPECT_NE(blocked->message().find((dir.path / "blocked").string()), std::string::npos) << blocked->message();
    // Unlike the folder writer, the zip writer does not create parent folders; it fails and leaves
    // nothing behind.
    const std::string nowhere = (dir.path / "no" / "such" / "unit.pk3").string();
    const std::optional<Error> missing = writePackageZip(p.files, nowhere);
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->code, ErrorCode::CannotWrite);
    EXPECT_NE(missing->message().find(nowhere), std::string::npos) << missing->message();
    EXPECT_FALSE(std::filesystem::exists(nowhere));
}

// The writer both programs use: the skin beside a bare model fails without taking the model with
// it, and is said as a failure rather than as a warning.
TEST_F(UnitFixture, ABareModelIsKeptWhenItsSkinCannotBeWritten) {
    const std::filesystem::path md3 = dir.path / "out" / "unit.md3", skinFile = dir.path / "out" / "unit_default.skin";
    std::filesystem::create_directories(skinFile);  // a folder where the skin goes
    WrittenExport w = writeExport(model, options, {ExportKind::BareModel, md3.string()});
    ASSERT_TRUE(w.package.report.ok) << w.package.report.error;
    // The report stays ok while the skin fails: the two outcomes are kept apart, and a caller has
    // to look at both.
    ASSERT_TRUE(w.skinError.has_value());
    EXPECT_EQ(w.skinError->path, skinFile.string());
    EXPECT_TRUE(w.skinPath.empty());
    // Only files that reached the disk are listed, the model first and its two frame tables after
    // it. The skin that failed is absent.
    EXPECT_EQ(w.written, (std::vector<std::string>{md3.string(), (dir.path / "out/unit.animation.cfg").string(),
                                                   (dir.path / "out/unit.md3.framegroups").string()}));
    // Counts the MD3 alone, even though frame tables were written beside it.
    EXPECT_EQ(w.bytes, slurp(md3).size());
    // The textures the skin's shaders name are still said to be missing; the failure is no warning.
    EXPECT_EQ(joined(w.package.report.warnings),
              "Texture 0 (ReplaceableTextures\\TeamColor\\TeamColor00.blp) was not found; the skin names "
              "models/unit/teamcolor00.tga for it.\n"
              "Some materials need the shader script that the game package writes; without it the engine draws those "
              "surfaces with its default shader.\n");

    // This removes a folder only if it is empty and throws otherwise, so it also shows that the
    // failed write put nothing inside.
    std::filesystem::remove(skinFile);
    w = writeExport(model, options, {ExportKind::BareModel, md3.string()});
    EXPECT_FALSE(w.skinError.has_value());
    EXPECT_EQ(w.skinPath, skinFile.string());
    EXPECT_EQ(w.written.back(), skinFile.string());
    EXPECT_EQ(text(slurp(skinFile)), "mesh0,models/unit/mat0\nmesh1,models/unit/mat1\nmesh2,models/unit/skin.tga\n");
}

// A folder package does not replace another model's of the same name unless asked to; a cancel
// before the first file leaves the folder as it was.
TEST_F(UnitFixture, AFolderPackageLeavesAnotherModelsPackageAlone) {
    const std::string game = (dir.path / "baseq3").string();
    const auto other = load(MdxBuilder().model("Other").geosets({grid(0, 0, 0)}).build());
    // Both models are exported with the same options, so both packages claim models/unit. That
    // clash is what the rest of the test is about.
    ASSERT_TRUE(writeExport(other, options, {ExportKind::PackageFolder, game}).package.report.ok);
    const std::vector<uint8_t> theirs = slurp(dir.path / "baseq3/models/unit/unit.md3");

    // The third field of the target, left at its default here, is the permission to replace. The
    // refusal must come before any file is written, so the list is empty and the earlier MD3 is
    // unchanged.
    WrittenExport w = writeExport(model, options, {ExportKind::PackageFolder, game});
    EXPECT_FALSE(w.package.report.ok);
    EXPECT_EQ(w.package.report.refusal, Refusal::OtherPackage);
    EXPECT_EQ(w.package.report.error, (dir.path / "baseq3/models/unit").string() + " holds the package of another model, \"Other\"");
    EXPECT_TRUE(w.written.empty());
    EXPECT_EQ(slurp(dir.path / "baseq3/models/unit/unit.md3"), theirs);

    bool asked = false;
    // The callback records that it was called and returns false, which means cancel. Without the
    // check on asked, a failure for some other reason could pass for a cancel.
    w = writeExport(model, options, {ExportKind::PackageFolder, game, true}, [&] { return !(asked = true); });
    EXPECT_TRUE(asked);
    EXPECT_FALSE(w.package.report.ok);
    EXPECT_TRUE(w.written.empty());
    EXPECT_EQ(slurp(dir.path / "baseq3/models/unit/unit.md3"), theirs);

    w = writeExport(model, options, {ExportKind::PackageFolder, game, true});
    ASSERT_TRUE(w.package.report.ok) << w.package.report.error;
    EXPECT_EQ(w.written.size(), w.package.files.size());
    EXPECT_EQ(slurp(dir.path / "baseq3/models/unit/unit.md3"), byPath(w.package)["models/unit/unit.md3"]);
}

TEST(Package, SkinNamesEverySurfaceOfASplitGeoset) {
    const auto model = load(MdxBuilder()
                                .textures({{.path = "Skin.blp"}})
                                .materials({{.layers = {{.filterMode = 1, .shadingFlags = 0x10}}}, {.layers = {{}}}})
                                .geosets({grid(50, 40, 0), grid(0, 0, 1)})
                                .build());
    PackageOptions options{.name = "Grid"};
    const Package p = buildPackage(model, options);
    ASSERT_TRUE(p.report.ok) << p.report.error;
    // The count is three parts of the large geoset and one surface for the small one. Parts are
    // named p1 to p3 and share one shader, while the geoset that was not split keeps the plain
    // name mesh1.
    ASSERT_EQ(p.report.surfaces.size(), 4u) << "2091 vertices and 4000 triangles take three surfaces";
    EXPECT_EQ(text(byPath(p)["models/grid/grid_default.skin"]),
              "mesh0p1,models/grid/mat0\nmesh0p2,models/grid/mat0\nmesh0p3,models/grid/mat0\nmesh1,models/grid/skin.tga\n");
}

TEST(Package, TexturesThatCannotBeHadGetThePlaceholderAndAWarning) {
    TempDir dir;
    // The file is found and starts with the BLP1 tag but ends inside its header, so it tests a
    // failed decode and not a failed search.
    writeBytes(dir.path / "Broken.blp", {'B', 'L', 'P', '1', 0, 0, 0});
    const auto model = load(MdxBuilder()
                                .textures({{.path = "Textures\\Missing.blp"}, {.path = "Broken.blp"},
                                           {.path = "Placeholder.blp"}, {.path = "Other\\Missing.blp"}})
                                .materials({{.layers = {{.textureId = 0}}}, {.layers = {{.textureId = 1}}},
                                            {.layers = {{.textureId = 9}}}, {.layers = {{.textureId = -1}}},
                                            {.layers = {{.textureId = 2}, {.filterMode = 2, .textureId = 3}}}})
                                .geosets({grid(0, 0, 0), grid(0, 0, 1), grid(0, 0, 2), grid(0, 0, 3), grid(0, 0, 7),
                                          grid(0, 0, 4)})
                                .build());
    PackageOptions options{.name = "m", .modelPath = (dir.path / "m.mdx").string()};
    const Package p = buildPackage(model, options);
    ASSERT_TRUE(p.report.ok) << p.report.error;
    auto files = byPath(p);
    // Geoset 4 names a material that does not exist, so material 4 belongs to mesh5. A reference
    // to no texture or no material ends at the shared placeholder.tga, while textures 0 and 1 keep
    // their own names although they hold the same grey image.
    EXPECT_EQ(text(files["models/m/m_default.skin"]),
              "mesh0,models/m/missing.tga\nmesh1,models/m/broken.tga\nmesh2,models/m/placeholder.tga\n"
              "mesh3,models/m/placeholder.tga\nmesh4,models/m/placeholder.tga\nmesh5,models/m/mat4\n");
    // Names taken already get a file of their own.
    EXPECT_NE(text(files["scripts/m.shader"]).find("map models/m/texture2.tga\n"), std::string::npos);
    // Texture 3 has the same stem as texture 0, so missing.tga is taken. Texture 2 is called
    // Placeholder and would collide with the shared image in the same way. Both are named by their
    // index instead.
    EXPECT_NE(text(files["scripts/m.shader"]).find("map models/m/texture3.tga\n"), std::string::npos);
    for (const char* path : {"models/m/missing.tga", "models/m/broken.tga", "models/m/placeholder.tga",
                             "models/m/texture2.tga", "models/m/texture3.tga"})
        expectSamePixels(files[path], placeholderImage(), path);
    EXPECT_EQ(files.size(), 10u) << "the MD3, two frame tables, the skin, the shader script and five images";
    const std::string warnings = joined(p.report.warnings);
    // Each message is searched for on its own, so their order does not matter and further warnings
    // may stand beside them.
    for (const std::string& expected :
         {std::string("Texture 0 (Textures\\Missing.blp) was not found; the grey placeholder stands in for it."),
          "Texture 1 (Broken.blp): " + (dir.path / "Broken.blp").string() + " could not be read as an image",
          std::string("Material 2, layer 0 names texture 9, which the model does not have"),
          std::string("Material 3, layer 0 names texture -1, which the model does not have"),
          std::string("Geoset 4 names material 7, which the model does not have")})
        EXPECT_NE(warnings.find(expected), std::string::npos) << expected << "\nin:\n" << warnings;
}

// The image with each alpha times the layer's, rounded.
RgbaImage alphaTimes(RgbaImage im, float alpha) {
    // Alpha is every fourth byte, starting at 3. Adding 0.5 before the cut rounds to nearest: 225
    // * 0.5 = 112.5 becomes 113. The factor must lie between 0 and 1 for the result to fit a byte.
    for (size_t a = 3; a < im.pixels.size(); a += 4) im.pixels[a] = static_cast<uint8_t>(im.pixels[a] * alpha + 0.5f);
    return im;
}

TEST(Package, AConstantLayerAlphaIsBakedIntoACopyOfItsImage) {
    TempDir dir;
    const RgbaImage skin = image(8, 30);
    writeBytes(dir.path / "Skin.blp", test::writeBlpPalette(skin));
    struct Case {
        const char* name;
        uint32_t filterMode;
        float alpha;
        const char* map;  // of the material's stage; null: never drawn, so not exported
        float baked;      // what the file's alpha was multiplied by
        std::vector<test::KeyDesc<1>> track = {};  // an alpha track as well
    };
    // The suffix is the layer alpha scaled to 255 and rounded: 0.5 gives 127.5 and so a128, 0.25
    // gives 63.75 and so a64. Values above one and NaN leave the image as it is, and a negative
    // alpha drops the layer. A track overrides the constant: one that stays at 0.25 is baked as
    // 0.25 even though the constant is 1.
    const Case cases[] = {
        {"half, blended", 2, 0.5f, "models/t/skin_a128.tga", 0.5f},
        {"the same alpha shares the copy", 1, 0.5f, "models/t/skin_a128.tga", 0.5f},
        {"a quarter, additive", 3, 0.25f, "models/t/skin_a64.tga", 0.25f},
        {"negative: never drawn", 2, -2.0f, nullptr, 0.0f},
        {"one: the image itself", 2, 1.0f, "models/t/skin.tga", 1.0f},
        {"above one", 2, 1.5f, "models/t/skin.tga", 1.0f},
        {"not a number", 2, std::numeric_limits<float>::quiet_NaN(), "models/t/skin.tga", 1.0f},
        {"a track that changes: the image as it is", 2, 0.5f, "models/t/skin.tga", 1.0f, {{0, {0.0f}}, {1000, {1.0f}}}},
        {"a track of one value: that value", 2, 1.0f, "models/t/skin_a64.tga", 0.25f, {{0, {0.25f}}, {1000, {0.25f}}}},
    };
    std::vector<test::MaterialDesc> materials;
    std::vector<test::GeosetDesc> geosets;
    for (const Case& c : cases) {
        materials.push_back({.layers = {{.filterMode = c.filterMode, .textureId = 0, .alpha = c.alpha}}});
        // The track is set only where the case has keys, so in the other cases the constant alpha
        // alone decides.
        if (!c.track.empty()) materials.back().layers[0].alphaTrack = test::ScalarTrack{.keys = c.track};
        // The size is taken before the new geoset is added, so case, material and geoset share one
        // index. The checks below depend on that.
        geosets.push_back(grid(0, 0, static_cast<uint32_t>(geosets.size())));
    }
    const auto model = load(MdxBuilder()
                                .sequences({{.name = "Stand", .start = 0, .end = 1000}})
                                .textures({{.path = "Skin.blp"}})
                                .materials(materials)
                                .geosets(geosets)
                                .build());
    PackageOptions options{.name = "t", .modelPath = (dir.path / "t.mdx").string()};
    const Package p = buildPackage(model, options);
    ASSERT_TRUE(p.report.ok) << p.report.error;
    auto files = byPath(p);
    const std::string script = text(files["scripts/t.shader"]);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // Shader names use the material's index in the model, so the case that is not exported
        // leaves a gap: mat3 is absent and the next is still mat4.
        const std::string name = "models/t/mat" + std::to_string(i);
        const bool exported = std::any_of(p.report.surfaces.begin(), p.report.surfaces.end(),
                                          [&](const GameReadySurface& s) { return s.geoset == static_cast<int32_t>(i); });
        EXPECT_EQ(exported, c.map != nullptr);
        if (!c.map) {
            // The newline closes the name, so that a longer one with the same beginning would not
            // match.
            EXPECT_EQ(script.find(name + "\n"), std::string::npos) << script;
            continue;
        }
        EXPECT_NE(script.find(name + "\n{\n\t{\n\t\tmap " + c.map + "\n"), std::string::npos) << script;
        // Tested with count first, because the lookup on the next line would add an empty entry
        // for an absent file and upset the total checked at the end.
        ASSERT_EQ(files.count(c.map), 1u);
        expectSamePixels(files[c.map], alphaTimes(skin, c.baked), c.map);
    }
    EXPECT_EQ(files.size(), 8u) << "the MD3, two frame tables, the skin, the shader script and three images";
    // Odd alpha values, including NaN and the layer that is never drawn, are handled without a
    // word to the user.
    EXPECT_TRUE(p.report.warnings.empty()) << joined(p.report.warnings);
}

// A unit that changes skins: layer 0 is seen in Stand and layer 1 in Avatar, each faded out by
// its alpha track elsewhere, and in Morph one fades into the other. Each layer is a surface of its
// own, collapsed in the frames its sequence fades it out; where both are seen, the upper one is
// drawn after the lower, over its depth.
TEST(Package, LayersWhoseAlphaChangesAreSurfacesOfTheirOwn) {
    TempDir dir;
    writeBytes(dir.path / "Normal.blp", test::writeBlpPalette(image(8, 30)));
    writeBytes(dir.path / "Stone.blp", test::writeBlpPalette(image(8, 90)));
    const auto step = [](std::vector<test::KeyDesc<1>> keys) { return test::ScalarTrack{.interpolation = 0, .keys = keys}; };
    // The two tracks mirror each other: at every key one is 1 and the other 0. Between 4000 and
    // 5000 they cross, so halfway through Morph both layers are about half visible, which is the
    // only overlap.
    test::ScalarTrack normal = step({{0, {1}}, {2000, {0}}, {4000, {1}}, {5000, {0}}}),
                      stone = step({{0, {0}}, {2000, {1}}, {4000, {0}}, {5000, {1}}});
    normal.interpolation = stone.interpolation = 1;  // Morph fades linearly; Stand and Avatar hold their one key
    const auto model = load(MdxBuilder()
                                .sequences({{.name = "Stand", .start = 0, .end = 1000},
                                            {.name = "Avatar", .start = 2000, .end = 3000},
                                            {.name = "Morph", .start = 4000, .end = 5000}})
                                .textures({{.path = "Normal.blp"}, {.path = "Stone.blp"}})
                                .materials({{.layers = {{.filterMode = 0, .textureId = 0, .alphaTrack = normal},
                                                        {.filterMode = 0, .textureId = 1, .alphaTrack = stone}}}})
                                .geosets({grid(2, 2, 0)})
                                .build());
    PackageOptions options{.name = "king", .modelPath = (dir.path / "king.mdx").string()};
    // The same model is exported twice and only the choice of sequences changes. The upper layer's
    // shader must therefore depend on the exported frames, not on everything the model contains.
    for (const auto& [sequences, overlap] : {std::pair{std::vector<int32_t>{0, 1}, false}, std::pair{std::vector<int32_t>{0, 1, 2}, true}}) {
        SCOPED_TRACE(overlap ? "with Morph" : "Stand and Avatar");
        options.gameReady.sequences = sequences;
        const Package p = buildPackage(model, options);
        ASSERT_TRUE(p.report.ok) << p.report.error;
        ASSERT_EQ(p.report.surfaces.size(), 2u);
        auto files = byPath(p);
        const test::ParsedMd3 md3 = test::parseMd3(files["models/king/king.md3"]);
        ASSERT_EQ(md3.surfaces.size(), 2u);
        EXPECT_EQ(md3.surfaces[0].name, "mesh0");
        EXPECT_EQ(md3.surfaces[1].name, "mesh0r2");
        // Stand's frames show layer 0 only, Avatar's layer 1 only; Morph's middle both.
        const auto seen = [&](size_t surface, int32_t frame) {
            // A collapsed surface has all its corners at one point, so comparing two corners of
            // its first triangle is enough. In the grid these start one unit apart and can
            // coincide only by being collapsed.
            const test::ParsedSurface& s = md3.surfaces[surface];
            return s.at(frame, s.triangles[0][0]) != s.at(frame, s.triangles[0][1]);
        };
        for (const GameReadySequenceFrames& seq : p.report.sequences)
            for (int32_t f = seq.firstFrame; f < seq.firstFrame + seq.frameCount; ++f) {
                if (seq.name == "Morph") {
                    // Only the middle frame of Morph is tested. Toward either end one layer fades
                    // to nothing, so what shows there depends on sampling.
                    if (f == seq.firstFrame + seq.frameCount / 2) {
                        EXPECT_TRUE(seen(0, f) && seen(1, f)) << f;
                    }
                    continue;
                }
                EXPECT_EQ(seen(0, f), seq.name == "Stand") << seq.name << " frame " << f;
                EXPECT_EQ(seen(1, f), seq.name == "Avatar") << seq.name << " frame " << f;
            }
        // Must come before the lookup below, which would create the entry and make the script seem
        // present. When there is none, script is just an empty string.
        const bool scripted = files.count("scripts/king.shader") == 1;
        const std::string script = text(files["scripts/king.shader"]);
        const std::string lower = p.report.surfaces[0].shader, upper = p.report.surfaces[1].shader;
        EXPECT_EQ(lower, "models/king/normal.tga") << "one opaque layer is the image itself";
        EXPECT_EQ(text(files["models/king/king_default.skin"]), "mesh0," + lower + "\nmesh0r2," + upper + "\n");
        if (overlap) {
            // Both surfaces have the same geometry and so the same depth. Where they are seen
            // together, the upper one needs a shader with polygonOffset and a later sort to appear
            // over the lower.
            EXPECT_EQ(upper, "models/king/mat0l1o");
            EXPECT_NE(script.find(upper + "\n{\n\tpolygonOffset\n\tsort 4\n\t{\n\t\tmap models/king/stone.tga\n"), std::string::npos)
                << script;
        } else {
            // With no shared frame, either layer can be drawn as a plain opaque image. No surface
            // needs a shader then, and the package has no script at all.
            EXPECT_EQ(upper, "models/king/stone.tga");
            EXPECT_FALSE(scripted) << script;
        }
    }
}

}  // namespace
}  // namespace tess
