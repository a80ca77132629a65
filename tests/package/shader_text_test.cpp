/*
 * Checks the exact script text that shaderText builds from a list of layers, and whether
 * isPlainImage accepts the same list. A table runs single layers through filter modes 0 to 7 and
 * several shading flags, then a second test stacks two layers. Whole strings are compared, so
 * tabs, newlines and the order of directives all count.
 */
#include "package/shader_text.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

// One stage's block as the script writes it.
std::string stage(const std::string& map, const std::string& lines) { return "\t{\n\t\tmap " + map + "\n" + lines + "\t}\n"; }

// The rgbGen line closes every expected stage, after any tcGen, alphaFunc, blendFunc or
// depthWrite.
const std::string kLit = "\t\trgbGen lightingDiffuse\n";
const std::string kUnlit = "\t\trgbGen identity\n";

TEST(ShaderText, OneStageForEachFilterModeAndFlag) {
    struct Case {
        // Flag bits act independently: 0x11 gives both the unlit rgbGen (0x1) and "cull none"
        // (0x10), while 0x80 takes depthWrite away from mode 1.
        uint32_t filterMode, shadingFlags;
        // True only where the body is one lit stage with no further directive; being unlit is
        // enough to make it false.
        bool plain;
        std::string body;  // between the braces
    } const cases[] = {
        {0, 0, true, stage("a.tga", kLit)},
        {0, 0x20, true, stage("a.tga", kLit)},  // unfogged: nothing the script says
        {0, 0x1, false, stage("a.tga", kUnlit)},
        {0, 0x10, false, "\tcull none\n" + stage("a.tga", kLit)},
        {0, 0x2, false, stage("a.tga", "\t\ttcGen environment\n" + kLit)},
        {1, 0, false, stage("a.tga", "\t\talphaFunc GE128\n\t\tdepthWrite\n" + kLit)},
        {1, 0x80, false, stage("a.tga", "\t\talphaFunc GE128\n" + kLit)},
        {1, 0x10, false, "\tcull none\n" + stage("a.tga", "\t\talphaFunc GE128\n\t\tdepthWrite\n" + kLit)},
        {2, 0, false, stage("a.tga", "\t\tblendFunc blend\n" + kLit)},
        {3, 0, false, stage("a.tga", "\t\tblendFunc GL_SRC_ALPHA GL_ONE\n" + kLit)},
        {4, 0x11, false, "\tcull none\n" + stage("a.tga", "\t\tblendFunc GL_SRC_ALPHA GL_ONE\n" + kUnlit)},
        {5, 0, false, stage("a.tga", "\t\tblendFunc GL_ZERO GL_SRC_COLOR\n" + kLit)},
        {6, 0, false, stage("a.tga", "\t\tblendFunc GL_DST_COLOR GL_SRC_COLOR\n" + kLit)},
        {7, 0, true, stage("a.tga", kLit)},  // unknown modes draw opaque
    };
    for (const Case& c : cases) {
        const std::vector<ShaderLayer> layers = {{.map = "a.tga", .filterMode = c.filterMode, .shadingFlags = c.shadingFlags}};
        // Flags print in decimal, so a failure in the 0x80 row reads "filter 1, flags 128".
        SCOPED_TRACE("filter " + std::to_string(c.filterMode) + ", flags " + std::to_string(c.shadingFlags));
        EXPECT_EQ(isPlainImage(layers), c.plain);
        EXPECT_EQ(shaderText("models/m/mat0", layers), "models/m/mat0\n{\n" + c.body + "}\n");
    }
}

TEST(ShaderText, TeamColourUnderASkinShowsThroughItsAlpha) {
    // Transparent or Blend, the skin over the team colour is blended so the colour shows where the
    // skin's alpha is low; a second stage's two-sided flag culls the whole shader.
    for (const uint32_t skinMode : {1u, 2u}) {
        // Mode 1 alone gives alphaFunc and depthWrite, but over another layer it must give the
        // same blend stage as mode 2, so one expected text serves both.
        const std::vector<ShaderLayer> layers = {{.map = "models/m/teamcolor00.tga", .filterMode = 0},
                                                 {.map = "models/m/skin.tga", .filterMode = skinMode, .shadingFlags = 0x10}};
        EXPECT_FALSE(isPlainImage(layers));
        EXPECT_EQ(shaderText("models/m/mat0", layers),
                  "models/m/mat0\n{\n\tcull none\n" + stage("models/m/teamcolor00.tga", kLit) +
                      stage("models/m/skin.tga", "\t\tblendFunc blend\n" + kLit) + "}\n")
            << skinMode;
    }
    // An empty list has no image, so it must not count as plain.
    EXPECT_FALSE(isPlainImage({}));
}

}  // namespace
}  // namespace tess
