// MDL text: generated models read back to the text they were written from, the dialects of the
// tools that write it, and syntax errors that say where and what was expected.
#include <gtest/gtest.h>

#include <string>

#include "model/mdl_reader.h"
#include "model/model_file.h"
#include "tests/support/mdl_writer.h"
#include "tests/support/mdx_builder.h"
#include "tests/support/random_model.h"

namespace tess::test {
namespace {

// Passes the string's bytes to the reader as they stand. The span takes its length from size(), so
// the terminating NUL is not part of the input and an embedded one would not end it.
MdxLoad readText(const std::string& text) {
    return readMdlDocument(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// Whatever the writer writes, the reader keeps: the text of what was read is the text written,
// with every line end, comments, and skin weights with and without their count.
TEST(Mdl, GeneratedModelsReadBackToTheirText) {
    // Picked by seed % 3, while the format version goes by seed % 2. As 2 and 3 share no factor,
    // the 60 seeds meet each of the six pairings ten times: seed 1 writes version 800 with CRLF
    // and comments, seed 6 version 1000 with the defaults.
    const MdlWriteOptions variants[] = {{}, {.crlf = true, .comments = true}, {.skinCounts = false}};
    for (uint64_t seed = 1; seed <= 60; ++seed) {
        RandomModelOptions options = randomOptions(seed);
        // Set after randomOptions so that it replaces that function's own choice; the variant
        // without skin counts tests nothing extra on a model that has no skin.
        options.skinChance = 0.5;
        MdxDocument document = *makeRandomDocument(seed, options);
        document.formatVersion = seed % 2 ? 800 : 1000;
        // As either reader keeps them: without geoset animations no bone names one.
        if (document.geosetAnimations.empty())
            for (ModelNode& n : document.nodes) n.geosetAnimationId = -1;
        const MdlWriteOptions& o = variants[seed % 3];
        SCOPED_TRACE(seed);
        const std::string text = writeMdl(document, o);
        const MdxLoad load = readText(text);
        // Stops the whole test at the first text that does not parse, since comparing such a
        // document means little. A mere difference in text, further down, is recorded and the next
        // seed still runs.
        ASSERT_EQ(load.report.header, HeaderCheck::Valid) << load.report.syntaxLine << ":" << load.report.syntaxColumn << " "
                                                          << load.report.syntaxError;
        EXPECT_EQ(load.report.format, ModelFormat::Mdl);
        // Must use the same options as the first write, or line ends and comments alone would make
        // the texts differ.
        const std::string again = writeMdl(*load.document, o);
        if (again != text) {
            // The first line that differs, rather than two whole models.
            size_t at = 0;
            while (at < text.size() && at < again.size() && text[at] == again[at]) ++at;
            // The texts agree before `at`, so a line start found there in one holds for the other.
            // If the difference is in the first line, rfind gives npos and adding 1 wraps to 0,
            // the start of the text.
            const size_t line = text.rfind('\n', at) + 1;
            ADD_FAILURE() << "written:\n" << text.substr(line, 200) << "\nread back:\n" << again.substr(line, 200);
        }
    }
}

// One text mixes the spellings, so a construct read wrongly can also upset the blocks after it.
// The checks follow the order of the text.
TEST(Mdl, DialectsOfTheToolsThatWriteIt) {
    // A raw literal, so the reader gets each backslash as typed: \" inside a string is an escaped
    // quote, while the backslash in back\slash or Textures\Hero.blp is an ordinary character.
    const std::string text = R"(// a comment before everything
Version {
	FormatVersion 1100,
}
Model "Quote \"and\" back\slash" {
	NumGeosets 1, // counts the reader does not trust
	MinimumExtent { -1, -1, -1 },
}
Sequences 1 {
	Anim "Stand" {
		Interval { 100, 900 },
		NonLooping,
		MoveSpeed 270,
	}
}
Textures 2 {
	Bitmap {
		Image "Textures\Hero.blp",
		WrapHeight,
	}
	Bitmap {
		Image "",
		ReplaceableId 1,
	}
}
Materials 3 {
	Material {
		PriorityPlane -1,
		Layer {
			FilterMode Transparent,
			TwoSided,
			TextureID 1,
			Alpha 2 {
				Bezier,
				GlobalSeqId 0,
				0: 1,
					InTan 0.5,
					OutTan 0.25,
				500: 0,
					InTan 0,
					OutTan 0,
			}
		}
	}
	Material {
		Layer {
			FilterMode None,
			ShaderTypeId 1, //HD
			static TextureID 0,
			static NormalTextureID 1,
			static TeamColorTextureID 1,
			static Alpha 0.5,
		}
	}
	Material {
		Layer {
			FilterMode Additive,
			TextureID 2 {
				DontInterp,
				0: 1,
				300: 0,
			}
		}
	}
}
Geoset {
	Vertices 2 {
		{ 1, 2, 3 },
		{ -4.5e1, 0.25, 7 },
	}
	TVertices 2 {
		{ 0.5, 0.75 },
		{ 1, 0 },
	}
	VertexGroup {
		0,
		1,
	}
	SkinWeights {
		0, 1, 0, 0, 128, 127, 0, 0,
		1, 0, 0, 0, 255, 0, 0, 0,
	}
	Faces 1 3 {
		Triangles {
			{ 0, 1, 1 },
		}
	}
	Groups 2 2 {
		Matrices { 0 },
		Matrices { 1 },
	}
	Anim {
		BoundsRadius 5,
	}
	MaterialID 2,
	Unselectable,
	LevelOfDetail 0,
	Name "Hero_LOD0",
}
GeosetAnim {
	static Alpha 0.75,
	GeosetId 0,
}
Bone "Root" {
	ObjectId 0,
	GeosetId Multiple,
	GeosetAnimId None,
	DontInherit { Rotation },
	Rotation 1 {
		Hermite,
		0: { 0, 0, 0, 1 },
			InTan { 0, 0, 0, 1 },
			OutTan { 0, 0, 0, 1 },
	}
}
Helper "Aim" {
	ObjectId 1,
	Parent 0,
	Translation 1 {
		Linear,
		0: { 1, 0, 0 },
	}
}
ParticleEmitter2 "Smoke" {
	ObjectId 2,
	Parent 1,
	static Speed 10,
	Visibility 1 { DontInterp, 0: 1, }
	SegmentColor { Color { 1, 1, 1 }, },
}
Attachment "Hand Right Ref " {
	ObjectId 3,
	Parent 0,
	AttachmentID 2,
	Visibility 1 {
		DontInterp,
		0: 0,
	}
}
PivotPoints 4 {
	{ 0, 0, 0 },
	{ 1, 2, 3 },
	{ 9, 9, 9 },
	{ 4, 5, 6 },
}
)";
    const auto [m, report] = readText(text);
    ASSERT_EQ(report.header, HeaderCheck::Valid) << report.syntaxLine << ":" << report.syntaxColumn << " " << report.syntaxError;
    // Blocks and fields that are passed over, such as the particle emitter, must not count as
    // damage.
    EXPECT_EQ(report.damageCount, 0u);
    EXPECT_EQ(m->formatVersion, 1100u);
    EXPECT_EQ(m->modelName, "Quote \"and\" back\\slash");
    ASSERT_EQ(m->sequences.size(), 1u);
    EXPECT_EQ(m->sequences[0].start, 100);
    EXPECT_EQ(m->sequences[0].nonLooping, 1u);
    ASSERT_EQ(m->textures.size(), 2u);
    EXPECT_EQ(m->textures[0].path, "Textures\\Hero.blp");
    EXPECT_EQ(m->textures[0].flags, 2u);
    EXPECT_EQ(m->textures[1].replaceableId, 1u);

    ASSERT_EQ(m->materials.size(), 3u);
    const MaterialLayer& faded = m->materials[0].layers.at(0);
    EXPECT_EQ(m->materials[0].priorityPlane, -1);
    EXPECT_EQ(faded.filterMode, 1u);
    EXPECT_EQ(faded.shadingFlags, 0x10u);
    EXPECT_EQ(faded.textureId, 1);  // the older unmarked static value
    EXPECT_EQ(faded.alphaTrack.interpolation, 3u);
    // Global sequence 0 is a real id and has to stay distinct from -1, which a track without one
    // holds.
    EXPECT_EQ(faded.alphaTrack.globalSequenceId, 0);
    ASSERT_EQ(faded.alphaTrack.inTangents.size(), 2u);
    EXPECT_EQ(faded.alphaTrack.outTangents[0].value, 0.25f);
    const Material& hd = m->materials[1];
    EXPECT_EQ(hd.layers.at(0).textureId, 0);
    EXPECT_EQ(hd.layers[0].alpha, 0.5f);
    // One slot for each of the layer's three static ids, in text order: TextureID,
    // NormalTextureID, TeamColorTextureID. They are kept on the material, and the layer's own
    // textureId is still filled from the first.
    ASSERT_EQ(hd.hdSlots.size(), 3u);
    EXPECT_EQ(hd.hdSlots[2].slot, uint32_t(HdSlot::TeamColour));
    const MaterialLayer& flipping = m->materials[2].layers.at(0);
    EXPECT_EQ(flipping.textureId, 1);  // a track's first key stands for the static id
    EXPECT_EQ(flipping.textureIdTrack.keys.size(), 2u);

    ASSERT_EQ(m->geosets.size(), 1u);
    const Geoset& g = m->geosets[0];
    ASSERT_EQ(g.bindVertices.size(), 2u);
    EXPECT_EQ(g.bindVertices[1].position[0], -45.0f);
    EXPECT_EQ(g.bindVertices[1].vertexGroup, 1);
    EXPECT_EQ(g.bindVertices[0].texCoord[1], 0.75f);
    // Each vertex has eight numbers, four bone indices and then four weights. The first row is 0,
    // 1, 0, 0, 128, 127, 0, 0, so weights[1] is its sixth number. The block gives no vertex count
    // here.
    EXPECT_EQ(g.skin.at(0).weights[1], 127);
    EXPECT_EQ(g.indices, (std::vector<uint16_t>{0, 1, 1}));
    EXPECT_EQ(g.materialId, 2u);
    EXPECT_EQ(g.selectionFlags, 4u);
    EXPECT_EQ(g.lodName, "Hero_LOD0");
    EXPECT_EQ(m->geosetAnimations.at(0).staticAlpha, 0.75f);

    // Bones before helpers; pivots by object id; the emitter passed over.
    ASSERT_EQ(m->nodes.size(), 2u);
    EXPECT_EQ(m->boneCount, 1u);
    // None becomes -1, the same value as for a bone that names no geoset animation.
    EXPECT_EQ(m->nodes[0].geosetAnimationId, -1);
    EXPECT_EQ(m->nodes[0].rotationKeys.size(), 1u);
    EXPECT_EQ(m->nodes[1].parentId, 0);
    // Object id 1 selects the second pivot, { 1, 2, 3 }, whose third value is 3.
    EXPECT_EQ(m->nodes[1].pivot[2], 3.0f);
    ASSERT_EQ(m->attachments.size(), 1u);
    EXPECT_EQ(m->attachments[0].node.name, "Hand Right Ref ");
    EXPECT_EQ(m->attachments[0].attachmentId, 2);
    // The skipped emitter still owns object id 2 and its pivot { 9, 9, 9 }. Handing out pivots by
    // counting only the kept nodes would give the attachment 9 instead of the 4 that id 3 leads
    // to.
    EXPECT_EQ(m->attachments[0].node.pivot[0], 4.0f);
    EXPECT_EQ(m->attachments[0].visibility.keys.size(), 1u);
}

TEST(Mdl, SyntaxErrorsSayWhereAndWhatWasExpected) {
    struct Case {
        const char* what;
        std::string text;
        // Both count from 1 and point at the start of the offending token. A tab is one column and
        // CRLF one line end: in the index case three tabs, a brace, a space, "0," and a space put
        // 70000 at column 9.
        uint32_t line, column;
        // Only a part of the message, looked for anywhere in it, so a case may name just what was
        // expected or just what was found.
        std::string error;
    };
    const Case cases[] = {
        {"no brace", "Version {\n\tFormatVersion 800,\n}\nModel \"A\"\n\tBlendTime 150,\n}\n", 5, 2,
         "expected '{', found the word BlendTime"},
        {"CRLF lines", "Model \"A\" {\r\n}\r\nGeoset {\r\n\tVertices 1 {\r\n\t\t{ 1, 2 },\r\n", 5, 10, "expected ',', found '}'"},
        {"interpolation", "Bone \"B\" {\n\tTranslation 1 {\n\t\tSmooth,\n", 3, 3, "expected DontInterp, Linear, Hermite or Bezier"},
        {"open string", "Model \"A {\n}\n", 1, 7, "expected a quoted string, found a string that is not closed"},
        {"cut short", "Geoset {\n\tVertices 1 {\n", 3, 1, "found the end of the file"},
        {"not a block", "Model \"A\" {\n}\n113 + 4\n", 3, 1, "expected a block such as Model, Geoset or Bone, found the number 113"},
        {"a signed number first", "-13.8, 80 },\n", 1, 1, "found the number -13.8"},
        {"a stray mark", "Model \"A\" {\n\tBlendTime 150;\n}\n", 2, 15, "found the character ';'"},
        {"index past 16 bits", "Geoset {\n\tFaces 1 3 {\n\t\tTriangles {\n\t\t\t{ 0, 70000, 1 },\n", 4, 9, "expected a whole number in range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MdxLoad load = readText(c.text);
        EXPECT_EQ(load.report.header, HeaderCheck::MdlSyntaxError);
        EXPECT_EQ(load.report.syntaxLine, c.line);
        EXPECT_EQ(load.report.syntaxColumn, c.column);
        EXPECT_NE(load.report.syntaxError.find(c.error), std::string::npos) << load.report.syntaxError;
    }
}

// Which reader a file goes to is decided by its bytes, not its name.
TEST(Mdl, TextAndBinaryFilesAreToldApart) {
    // Starts with a UTF-8 byte order mark and a comment, so the format has to be recognised past
    // both. The slash is no hex digit and therefore ends the \xBF escape.
    const std::string text = "\xEF\xBB\xBF// exported\nVersion {\n\tFormatVersion 800,\n}\nModel \"Box\" {\n}\n";
    const MdxLoad fromText = readModelFile(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    EXPECT_EQ(fromText.report.format, ModelFormat::Mdl);
    EXPECT_EQ(fromText.document->modelName, "Box");
    const MdxLoad fromBinary = readModelFile(MdxBuilder().model("Box").build());
    EXPECT_EQ(fromBinary.report.format, ModelFormat::Mdx);
    const std::string prose = "Hello, this is not a model.\n";
    const MdxLoad neither = readModelFile(std::span(reinterpret_cast<const uint8_t*>(prose.data()), prose.size()));
    // Prose is turned down as no model at all, not as MDL with a syntax error, which is what
    // readMdlDocument reports when handed unsuitable text directly.
    EXPECT_EQ(neither.report.header, HeaderCheck::NotMdx);
}

}  // namespace
}  // namespace tess::test
