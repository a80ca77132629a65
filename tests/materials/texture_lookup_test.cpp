#include "materials/texture_lookup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace tess {
namespace {

namespace fs = std::filesystem;

// A tree as textures are usually extracted, in whatever letter case:
//   Game/textures/KNIGHT.blp, Game/textures/footman.blp
//   Game/TEXTURES/Shield.blp, Game/Textures/Shield.blp   (two folders equal but for case)
//   Game/Exact/ROCK.blp, Rock.blp, rock.blp              (three files equal but for case)
//   Game/UNITS (a file), Game/Units/Human/Footman/footman.mdx and footman_skin.blp beside it
//   Game/replaceabletextures/TEAMCOLOR/teamcolor03.BLP
//   Game/loop -> .
//   Game/HD/Knight_Diffuse.dds, Knight_Diffuse.blp, ARMOR.TGA
//   Explicit/Textures/Footman.blp
class TextureLookupTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string pattern = (fs::temp_directory_path() / "tess-texture-lookup-XXXXXX").string();
        // mkdtemp overwrites the XXXXXX in place, so it needs the string's writable buffer, and
        // pattern holds the real folder name only after this call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = new fs::path(pattern);
        // The tree needs a file system that tells letter case apart: Game/UNITS is a file while
        // Game/Units is a folder, and the three rock files must stay separate.
        for (const char* file : {"Game/textures/KNIGHT.blp", "Game/textures/footman.blp", "Game/TEXTURES/Shield.blp",
                                 "Game/Textures/Shield.blp", "Game/Exact/ROCK.blp", "Game/Exact/Rock.blp",
                                 "Game/Exact/rock.blp", "Game/UNITS", "Game/Units/Human/Footman/footman.mdx",
                                 "Game/Units/Human/Footman/footman_skin.blp",
                                 "Game/replaceabletextures/TEAMCOLOR/teamcolor03.BLP", "Explicit/Textures/Footman.blp",
                                 "Game/HD/Knight_Diffuse.dds", "Game/HD/Knight_Diffuse.blp", "Game/HD/ARMOR.TGA",
                                 "Game/textures/ZEBRA{A}.blp"}) {
            // An ofstream creates a file but not its folders, so the parents come first.
            fs::create_directories((*root_ / file).parent_path());
            std::ofstream(*root_ / file) << file;
        }
        // A relative link target counts from the folder holding the link, so Game/loop leads to
        // Game itself and can be repeated in a path.
        fs::create_directory_symlink(".", *root_ / "Game/loop");
    }
    static void TearDownTestSuite() {
        // remove_all deletes a symbolic link without following it, so Game/loop does not send it
        // round in circles.
        fs::remove_all(*root_);
        delete root_;
    }

    static std::string in(const char* relative) { return (*root_ / relative).string(); }
    static std::string model() { return in("Game/Units/Human/Footman/footman.mdx"); }
    static std::vector<std::string> rootsWithExplicit() { return textureSearchRoots({in("Explicit")}, model()); }
    // The list starts at the model's own folder and climbs: Footman, Human, Units, Game and so on.
    // "Textures\Knight.blp" is therefore found under the fourth root, Game.
    static std::vector<std::string> modelRoots() { return textureSearchRoots({}, model()); }

    // Owned by the suite: made in SetUpTestSuite and deleted in TearDownTestSuite. in() and the
    // helpers built on it dereference it, so they may be called only between the two.
    static fs::path* root_;
};
fs::path* TextureLookupTest::root_ = nullptr;

TEST_F(TextureLookupTest, ResolvesStoredPathsUnderTheRootsInOrder) {
    // reason is compared only when found is null.
    struct Case {
        const char* stored;
        bool withExplicit;
        const char* found;  // under the temporary folder; null: missing
        MissingReason reason = MissingReason::NotFound;
    };
    // Game holds textures, Textures and TEXTURES, and a folder that matches without containing the
    // file does not end the search. "textures\Shield.blp" finds no Shield in the exact match
    // textures, so the variants follow in byte order and TEXTURES wins. The two paths with ".."
    // would reach an existing file if followed, so their null results show a refusal and not a
    // mere absence.
    const Case cases[] = {
        // Several folders above the model, letter case differing in every component.
        {"Textures\\Knight.blp", false, "Game/textures/KNIGHT.blp"},
        {"textures/knight.blp", false, "Game/textures/KNIGHT.blp"},
        {"\\Textures\\\\.\\Knight.blp", false, "Game/textures/KNIGHT.blp"},
        // The explicit root comes before the model's folders.
        {"Textures\\Footman.blp", true, "Explicit/Textures/Footman.blp"},
        {"Textures\\Footman.blp", false, "Game/textures/footman.blp"},
        // Beside the model.
        {"FOOTMAN_SKIN.BLP", false, "Game/Units/Human/Footman/footman_skin.blp"},
        // The exact name first, then the lexicographically first of the case variants.
        {"Exact\\Rock.blp", false, "Game/Exact/Rock.blp"},
        {"Exact\\rock.blp", false, "Game/Exact/rock.blp"},
        {"Exact\\rOCK.blp", false, "Game/Exact/ROCK.blp"},
        {"textures\\Shield.blp", false, "Game/TEXTURES/Shield.blp"},
        // The ends of the alphabet fold; the characters beside them do not.
        {"Textures\\zebra{a}.blp", false, "Game/textures/ZEBRA{A}.blp"},
        {"Textures\\zebra[a].blp", false, nullptr},
        {"Textures\\Shield.blp", false, "Game/Textures/Shield.blp"},
        // A file does not stand for a folder: UNITS is passed over for Units.
        {"units\\human\\footman\\footman_skin.blp", false, "Game/Units/Human/Footman/footman_skin.blp"},
        // A link is followed as far as the path names it, and no further.
        {"loop\\LOOP\\loop\\textures\\knight.blp", false, "Game/loop/loop/loop/textures/KNIGHT.blp"},
        // The stored name first, then the same name as .dds, .blp and .tga, whatever its extension.
        {"HD\\Knight_Diffuse.blp", false, "Game/HD/Knight_Diffuse.blp"},
        {"HD\\Knight_Diffuse.tif", false, "Game/HD/Knight_Diffuse.dds"},
        {"HD\\knight_diffuse", false, "Game/HD/Knight_Diffuse.dds"},
        {"HD\\Armor.blp", false, "Game/HD/ARMOR.TGA"},
        {"Textures\\Knight.dds", false, "Game/textures/KNIGHT.blp"},
        // Missing, and what is not followed.
        {"Textures\\Peasant.blp", true, nullptr},
        {"Textures", false, nullptr},  // a folder, not a file
        {"Textures\\Knight.blp\\", false, "Game/textures/KNIGHT.blp"},
        {"..\\Explicit\\Textures\\Footman.blp", false, nullptr, MissingReason::LeavesTheRoot},
        {"Textures\\..\\..\\Explicit\\Textures\\Footman.blp", true, nullptr, MissingReason::LeavesTheRoot},
        {"", true, nullptr, MissingReason::NothingToLookFor},
        {"\\.\\", true, nullptr, MissingReason::NothingToLookFor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + (c.withExplicit ? " with the explicit root" : ""));
        const TextureLookup lookup = lookUpTexturePath(c.stored, c.withExplicit ? rootsWithExplicit() : modelRoots());
        if (c.found) {
            // An ASSERT, because std::get throws when the variant holds the other alternative. A
            // failure ends the whole loop, and the trace above tells which case it was.
            ASSERT_TRUE(std::holds_alternative<TextureFound>(lookup));
            // The path carries the spelling on disk, not the stored one, so the comparison also
            // shows which case variant was taken.
            EXPECT_EQ(std::get<TextureFound>(lookup).path, in(c.found));
        } else {
            ASSERT_TRUE(std::holds_alternative<TextureMissing>(lookup));
            // The name is reported as stored, with its backslashes and dots, not in a tidied form.
            EXPECT_EQ(std::get<TextureMissing>(lookup).lookedFor, c.stored);
            EXPECT_EQ(std::get<TextureMissing>(lookup).reason, c.reason);
        }
    }
}

TEST(TextureSearchRoots, ExplicitRootsThenEachFolderUpToTheRoot) {
    const std::vector<std::string> roots =
        textureSearchRoots({"/x/textures/", "/y", "", "/x/./textures"}, "/x/a/../b/c/model.mdx");
    // Roots are normalised before they are compared: "/x/textures/" and "/x/./textures" are one
    // folder and appear once, at the first place. The empty root is dropped, and "/x/a/../b/c"
    // becomes "/x/b/c" before the climb begins.
    EXPECT_EQ(roots, (std::vector<std::string>{"/x/textures", "/y", "/x/b/c", "/x/b", "/x", "/"}));

    // Without a model path only the explicit roots remain.
    EXPECT_EQ(textureSearchRoots({"/y"}, ""), std::vector<std::string>{"/y"});
    // A relative model path is taken from the current folder; just the front is checked because
    // that folder's parents follow it.
    EXPECT_EQ(textureSearchRoots({}, "model.mdx").front(), fs::current_path().string());
    EXPECT_EQ(textureSearchRoots({}, "/model.mdx"), std::vector<std::string>{"/"});
}

TEST(TextureSearchRoots, StopsAFixedNumberOfFoldersAboveTheModel) {
    std::string deep;
    for (int i = 0; i < kMaxFoldersAbove + 8; ++i)
        deep += "/d" + std::to_string(i);
    const std::vector<std::string> roots = textureSearchRoots({}, deep + "/model.mdx");
    // The model's own folder plus kMaxFoldersAbove parents. The path is eight levels deeper than
    // the limit, so the climb ends before it gets to "/".
    ASSERT_EQ(roots.size(), size_t{kMaxFoldersAbove} + 1);
    EXPECT_EQ(roots.front(), deep);
    EXPECT_NE(roots.back(), "/");
}

TEST(ReplaceableTexturePath, KnownIdsAndTheTeamAsTwoDigits) {
    struct Case {
        uint32_t id;
        int team;
        const char* path;
    };
    // The team is clamped to 0 through 11 before it is written: 12 gives "11" and -4 gives "00".
    // The cliff and tree paths contain no team. Unknown ids give an empty name, which a lookup
    // answers with NothingToLookFor.
    const Case cases[] = {
        {1, 3, "ReplaceableTextures\\TeamColor\\TeamColor03.blp"},
        {2, 11, "ReplaceableTextures\\TeamGlow\\TeamGlow11.blp"},
        {1, 12, "ReplaceableTextures\\TeamColor\\TeamColor11.blp"},  // clamped
        {2, -4, "ReplaceableTextures\\TeamGlow\\TeamGlow00.blp"},
        {11, 3, "ReplaceableTextures\\Cliff\\Cliff0.blp"},
        {31, 3, "ReplaceableTextures\\LordaeronTree\\LordaeronSummerTree.blp"},
        {34, 3, "ReplaceableTextures\\NorthrendTree\\NorthTree.blp"},
        {37, 3, "ReplaceableTextures\\OutlandMushroomTree\\MushroomTree.blp"},
        {0, 3, ""},
        {3, 3, ""},
        {30, 3, ""},
        {38, 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " team " + std::to_string(c.team));
        EXPECT_EQ(replaceableTexturePath(c.id, c.team), c.path);
    }
}

TEST_F(TextureLookupTest, ResolvesEveryTextureOfADocument) {
    MdxDocument document;
    // The first number is the replaceable id. With 0 the stored path is used; the other entries
    // have an empty path and get their name from the id. Results are matched to these entries by
    // index, so the order here must agree with the Expected lists.
    document.textures = {
        {0, "Textures\\Footman.blp", 0}, {1, "", 0},  {2, "", 0},
        {0, "Textures\\Peasant.blp", 0}, {11, "", 0}, {99, "", 0},
    };
    struct Expected {
        const char* found;      // under the temporary folder; null: missing
        const char* lookedFor;  // when missing
        StandIn standIn;
    };
    struct Case {
        int team;
        std::vector<std::string> roots;
        std::vector<Expected> textures;
    };
    const Case cases[] = {
        {3,
         {in("Explicit")},
         {{"Explicit/Textures/Footman.blp", nullptr, StandIn::None},
          {"Game/replaceabletextures/TEAMCOLOR/teamcolor03.BLP", nullptr, StandIn::None},
          {nullptr, "ReplaceableTextures\\TeamGlow\\TeamGlow03.blp", StandIn::TeamGlow},
          {nullptr, "Textures\\Peasant.blp", StandIn::Placeholder},
          {nullptr, "ReplaceableTextures\\Cliff\\Cliff0.blp", StandIn::Placeholder},
          {nullptr, "", StandIn::Placeholder}}},
        {4,
         {},
         {{"Game/textures/footman.blp", nullptr, StandIn::None},
          {nullptr, "ReplaceableTextures\\TeamColor\\TeamColor04.blp", StandIn::TeamColour},
          {nullptr, "ReplaceableTextures\\TeamGlow\\TeamGlow04.blp", StandIn::TeamGlow},
          {nullptr, "Textures\\Peasant.blp", StandIn::Placeholder},
          {nullptr, "ReplaceableTextures\\Cliff\\Cliff0.blp", StandIn::Placeholder},
          {nullptr, "", StandIn::Placeholder}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("team " + std::to_string(c.team));
        // Only the explicit roots are passed; the model's folders are added from its path, which
        // is how files under Game are found here.
        const std::vector<ResolvedTexture> resolved = resolveTextures(document, model(), c.roots, c.team);
        ASSERT_EQ(resolved.size(), c.textures.size());
        for (size_t i = 0; i < resolved.size(); ++i) {
            SCOPED_TRACE(i);
            const ResolvedTexture& r = resolved[i];
            const Expected& e = c.textures[i];
            EXPECT_EQ(r.replaceableId, document.textures[i].replaceableId);
            EXPECT_EQ(r.standIn, e.standIn);
            ASSERT_EQ(r.found(), e.found != nullptr);
            if (e.found) {
                EXPECT_EQ(std::get<TextureFound>(r.lookup).path, in(e.found));
            } else {
                EXPECT_EQ(std::get<TextureMissing>(r.lookup).lookedFor, e.lookedFor);
                // lookedFor holds the name made from the id, not the empty stored path. It is
                // empty only for id 99, which has no known name.
                EXPECT_EQ(std::get<TextureMissing>(r.lookup).reason,
                          *e.lookedFor ? MissingReason::NotFound : MissingReason::NothingToLookFor);
            }
        }
    }
}

}  // namespace
}  // namespace tess
