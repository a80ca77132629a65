// The game-ready export shares its frames out among threads; the bytes must be those of one thread
// posing every frame in order. Poses depend on the cursors that earlier frames left, so each case has
// several sequences with keys denser than the frames, geoset animations that hide vertices, and
// hooks whose tags and vertex transform record the cursors as posing left them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "export/attachment_tags.h"
#include "md3/engine_budget.h"
#include "md3/md3_format.h"
#include "md3/game_ready.h"
#include "tests/support/random_model.h"

namespace tess {
namespace {

// A tag and a move per frame made from every cursor and the time: a frame told out of order, or
// posed from cursors that lost their history, changes them.
class CursorHooks final : public GameReadyFrameHooks {
public:
    explicit CursorHooks(bool move) : move_(move) {}

    void framePosed(const AnimationState& state, size_t frame, bool bindPose) override {
        if (frame == 0) tags_.clear(), moves_.clear();
        EXPECT_EQ(frame, tags_.size()) << "frames are told in order";
        float sum = 0;
        for (const NodeCursors& c : state.cursors)
            sum += static_cast<float>(c.rotationKey + 3 * c.translationKey + 7 * c.scalingKey + 11 * c.alphaKey) +
                   c.rotationFactor + c.translationFactor;
        md3::Tag& tag = tags_.emplace_back();
        tag.name = "tag_cursors";
        tag.origin[0] = sum;
        tag.origin[1] = static_cast<float>(state.animationTime);
        tag.origin[2] = bindPose ? 1.0f : 0.0f;
        D3DXMATRIX& m = moves_.emplace_back();
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) m.m[i][j] = i == j ? 1.0f : 0.0f;
        m.m[0][1] = 0.001f * sum;  // a shear: the normals turn with it
        m.m[3][2] = 0.01f * static_cast<float>(frame);
    }
    const D3DXMATRIX* vertexTransform(size_t frame) const override { return move_ ? &moves_[frame] : nullptr; }
    size_t tagCount() const override { return 1; }
    md3::Tag tag(size_t frame, size_t) const override { return tags_[frame]; }

private:
    bool move_;
    std::vector<md3::Tag> tags_;
    std::vector<D3DXMATRIX> moves_;
};

// The random model with attachment points on some of its nodes, one of them blinking.
std::shared_ptr<const MdxDocument> withAttachments(std::shared_ptr<const MdxDocument> model) {
    auto copy = std::make_shared<MdxDocument>(*model);
    const char* names[] = {"Weapon Ref", "Head Ref", "Chest Ref"};
    int32_t id = 10000;
    for (size_t i = 0; i < 3 && i < copy->nodes.size(); ++i) {
        Attachment& a = copy->attachments.emplace_back();
        a.node.name = names[i];
        a.node.objectId = id++;
        a.node.parentId = copy->nodes[copy->nodes.size() - 1 - i].objectId;
        a.node.pivot[0] = static_cast<float>(i);
        a.attachmentId = static_cast<int32_t>(i);
    }
    if (!copy->attachments.empty() && !copy->sequences.empty()) {
        const Sequence& s = copy->sequences.front();
        copy->attachments.front().visibility.keys = {{s.start, 1}, {s.start + (s.end - s.start) / 2, 0}};
    }
    return copy;
}

std::string describe(const GameReadyReport& r) {
    std::string text = r.error + "|" + std::to_string(r.scale) + "|" + std::to_string(r.clampedValues) + "|" +
                       std::to_string(r.largestUnclampedScale) + "|" + std::to_string(r.frameCount);
    for (const GameReadyAdjustment& a : r.adjustments) text += "|" + a.text;
    for (const Warning& w : r.warnings) text += "|" + w.text;
    for (const std::string& t : r.tags) text += "|" + t;
    return text;
}

enum class Hooks { Attachments, Cursors, CursorsMoving };

TEST(GameReadyThreads, EveryThreadCountWritesTheBytesOfOneThread) {
    struct Case {
        uint64_t seed;
        Hooks hooks;
        double scale;           // large: the scale is fitted
        int64_t memoryBudget;   // small: the frames are thinned to fit
        bool bakeVisibility;
    } cases[] = {
        {1, Hooks::Attachments, 1e-5, md3::kDefaultMemoryBudgetBytes, true},
        {2, Hooks::Cursors, 40, md3::kDefaultMemoryBudgetBytes, true},
        {3, Hooks::CursorsMoving, 40, md3::kDefaultMemoryBudgetBytes, true},
        {4, Hooks::Attachments, 40, 6 << 20, true},
        {5, Hooks::CursorsMoving, 1, 6 << 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        test::RandomModelOptions o;
        o.geosetCount = 3;
        o.verticesPerGeoset = 300;
        o.trianglesPerGeoset = 200;
        o.nodeCount = 40;
        o.sequenceCount = 4;
        o.sequenceLength = 3000;
        o.keyStep = 15;  // denser than the frames: cursors lag behind and carry history
        o.geosetAnimationCount = 3;
        const auto model = withAttachments(test::makeRandomDocument(c.seed, o));
        const auto run = [&](int threads) {
            GameReadyOptions options;
            options.threads = threads;
            options.scale = c.scale;
            options.memoryBudget = c.memoryBudget;
            options.bakeVisibility = c.bakeVisibility;
            options.framesPerSecond = 20;
            if (c.hooks != Hooks::Attachments) options.frameHooks = std::make_shared<CursorHooks>(c.hooks == Hooks::CursorsMoving);
            return buildGameReadyMd3(model, options);
        };
        const GameReadyImage one = run(1);
        ASSERT_TRUE(one.report.ok) << one.report.error;
        ASSERT_GE(one.report.frameCount, 40) << "enough frames for every thread to get a few";
        for (int threads : {2, 3, 16}) {
            const GameReadyImage many = run(threads);
            EXPECT_TRUE(many.md3 == one.md3) << threads << " threads";
            EXPECT_EQ(describe(many.report), describe(one.report)) << threads << " threads";
        }
    }
}

// The attachment tags' hooks, said to move vertices: with them the export surveys every frame
// before it fits, as it must for hooks that do.
class SurveyFirst final : public GameReadyFrameHooks {
public:
    explicit SurveyFirst(const MdxDocument& model) : tags_(model, chooseTags(model, {})) {}
    void framePosed(const AnimationState& state, size_t frame, bool bindPose) override { tags_.framePosed(state, frame, bindPose); }
    size_t tagCount() const override { return tags_.tagCount(); }
    md3::Tag tag(size_t frame, size_t index) const override { return tags_.tag(frame, index); }

private:
    AttachmentTagHooks tags_;
};

// The frames the memory cannot hold are thinned before any is posed, the standing sequence alone
// posed for the scale: the same file and report as surveying every frame first.
TEST(GameReadyThreads, ThinningBeforeTheSurveyWritesWhatSurveyingEveryFrameWrites) {
    struct Case {
        uint64_t seed;
        double scale;          // 1: the standing sequence reaches beyond the field
        int64_t memoryBudget;  // small: the frames are thinned to fit
        bool bakeVisibility;
    } cases[] = {{6, 1e-3, 6 << 20, true}, {7, 1e-3, 3 << 20, false}, {8, 1, 6 << 20, true}, {9, 1e-3, 64 << 20, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        test::RandomModelOptions o;
        o.geosetCount = 3;
        o.verticesPerGeoset = 300;
        o.trianglesPerGeoset = 200;
        o.nodeCount = 40;
        o.sequenceCount = 4;
        o.sequenceLength = 20000;
        o.keyStep = 15;
        o.geosetAnimationCount = 3;
        auto model = std::make_shared<MdxDocument>(*withAttachments(test::makeRandomDocument(c.seed, o)));
        model->sequences[1].name = "Stand";
        const auto run = [&](bool surveyFirst) {
            GameReadyOptions options;
            options.scale = c.scale;
            options.memoryBudget = c.memoryBudget;
            options.bakeVisibility = c.bakeVisibility;
            if (surveyFirst) options.frameHooks = std::make_shared<SurveyFirst>(*model);
            return buildGameReadyMd3(model, options);
        };
        const GameReadyImage surveyed = run(true);
        ASSERT_TRUE(surveyed.report.ok) << surveyed.report.error;
        const GameReadyImage thinned = run(false);
        EXPECT_TRUE(thinned.md3 == surveyed.md3);
        EXPECT_EQ(describe(thinned.report), describe(surveyed.report));
    }
}

}  // namespace
}  // namespace tess
