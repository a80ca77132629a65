// A material layer's alpha over the sequence: its KMTA track stepped like a geoset's alpha, or its
// constant alpha when the track does not take part.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "anim/layer_alpha.h"

namespace tess {
namespace {

MaterialLayer layerWith(std::vector<FloatKey> keys, float constant = 0.9f) {
    MaterialLayer layer;
    layer.alpha = constant;
    layer.alphaTrack.interpolation = 1;  // stepped all the same
    layer.alphaTrack.keys = std::move(keys);
    return layer;
}

TEST(LayerAlpha, StepsTheTrackWithinTheSequence) {
    // Sequence 100..500; keys before, at the start, within, and after the end.
    const MaterialLayer layer = layerWith({{0, 0.1f}, {100, 0.2f}, {300, 0.6f}, {400, 0.8f}, {600, 0.0f}});
    struct Case {
        int32_t time;
        float alpha;
    };
    for (const Case& c : {Case{100, 0.2f}, Case{299, 0.2f}, Case{300, 0.6f}, Case{399, 0.6f}, Case{400, 0.8f},
                          Case{500, 0.8f}, Case{700, 0.8f}, Case{50, 0.2f},
                          Case{std::numeric_limits<int32_t>::max(), 0.8f}}) {
        EXPECT_EQ(layerAlphaAt(layer, 100, 500, c.time, true), c.alpha) << c.time;
    }
}

TEST(LayerAlpha, TheConstantAlphaWhereTheTrackTakesNoPart) {
    struct Case {
        const char* name;
        std::vector<FloatKey> keys;
        bool animated;
    };
    const Case cases[] = {
        {"no keys", {}, true},
        {"no key at the sequence start", {{99, 0.1f}, {101, 0.2f}, {300, 0.3f}}, true},
        {"visibility animation off", {{100, 0.1f}, {300, 0.3f}}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(layerAlphaAt(layerWith(c.keys), 100, 500, 300, c.animated), 0.9f) << c.name;
}

TEST(LayerAlpha, KeysOutOfOrderStopWhereTheGeosetAlphaWould) {
    // A later key at an earlier time is stepped onto at once; a key past the end never is.
    const MaterialLayer layer = layerWith({{0, 0.1f}, {200, 0.2f}, {50, 0.3f}, {900, 0.4f}, {60, 0.5f}});
    EXPECT_EQ(layerAlphaAt(layer, 0, 500, 10, true), 0.1f);
    EXPECT_EQ(layerAlphaAt(layer, 0, 500, 200, true), 0.3f);
    EXPECT_EQ(layerAlphaAt(layer, 0, 500, 1000, true), 0.3f);
}

}  // namespace
}  // namespace tess
