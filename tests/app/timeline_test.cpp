// The timeline of the preview: the export's frames, playback by the time that passed, pause, frame
// steps and scrubbing.
#include <gtest/gtest.h>

#include "app/dialog_state.h"
#include "app/timeline.h"
#include "preview/headless_device.h"
#include "tests/preview/preview_fixtures.h"

namespace tess {
namespace {

using test::MdxBuilder;
using test::NodeDesc;
using test::VectorTrack;

TEST(Timeline, TheExportsFramesAtFifteenASecond) {
    EXPECT_EQ(timelineFrameCount(0, 1000), 15);
    EXPECT_EQ(timelineFrameCount(500, 520), 1) << "shorter than a frame: one frame at the start";
    EXPECT_EQ(timelineFrameCount(900, 100), 1);
    struct Case {
        int32_t frame, time;
    };
    for (const Case& c : {Case{0, 0}, {1, 71}, {7, 500}, {14, 1000}, {15, 1000}, {-3, 0}})
        EXPECT_EQ(timelineFrameTime(c.frame, 0, 1000), c.time) << c.frame;
    for (const Case& c : {Case{0, -5}, {0, 70}, {1, 71}, {1, 141}, {2, 142}, {14, 1000}, {14, 99999}})
        EXPECT_EQ(timelineFrameAt(c.time, 0, 1000), c.frame) << c.time;
    EXPECT_EQ(timelineFrameTime(3, 2000, 3000), 2214);
}

// A bone sliding along x over the sequence, so that the pose shows the time.
std::vector<uint8_t> slidingModel() {
    MdxBuilder b;
    b.model("Slide").sequences({{.name = "Go", .start = 0, .end = 1000}}).geosets({test::square(0, 0, 0, 1)});
    NodeDesc bone{.name = "Root", .objectId = 0};
    bone.translation = VectorTrack{.interpolation = 1, .keys = {{.time = 0, .value = {0, 0, 0}}, {.time = 1000, .value = {1000, 0, 0}}}};
    b.bones({bone}).pivots({{0, 0, 0}});
    return b.build();
}

struct Playing {
    HeadlessSurface surface;
    MainDialogState state{PreviewServices{.direct3DCreate = [] { return std::make_unique<HeadlessDirect3D>(); }}};
    Playing() {
        EXPECT_EQ(state.InitD3D(surface), S_OK);
        state.m_pModel = test::loadModel(state.m_pDevice.get(), slidingModel());
        state.m_pGeosetSelected = {1};
        state.m_pModel->animation.selectSequence(0);
        state.m_nSequenceEnd = state.m_pModel->animation.sequenceEnd;
    }
    float posedX() const { return state.m_pModel->animation.vertices[0][0].position[0]; }
};

TEST(Timeline, PlaybackFollowsTheTimeThatPassed) {
    struct Case {
        int32_t speed;
        std::vector<uint32_t> ticks;
        int32_t time;
    };
    const Case cases[] = {
        {20, {20, 20, 20}, 60},
        {20, {25, 25, 25, 25, 25, 25, 25, 25}, 200},  // late ticks lose nothing
        {30, {30}, 45},
        {7, {5, 5, 5, 5}, 7},                         // fractions carry over
        {20, {100000}, 250},                          // a stall counts as its longest tick
        {100, {0, 0}, 0},
    };
    for (const Case& c : cases) {
        Playing p;
        p.state.m_nSpeed = c.speed;
        for (uint32_t ms : c.ticks) p.state.Tick(ms);
        EXPECT_EQ(p.state.m_nCurrentTime, c.time) << c.speed;
    }
    // The timer's own interval is exactly the classic tick.
    Playing p;
    p.state.m_nSpeed = 33;
    p.state.Tick(20);
    p.state.OnTimer(0);
    EXPECT_EQ(p.state.m_nCurrentTime, 66);
}

TEST(Timeline, PauseStepAndScrub) {
    Playing p;
    auto& s = p.state;
    s.Tick(20);
    s.SetPaused(true);
    auto* device = dynamic_cast<HeadlessDevice*>(s.m_pDevice.get());
    const int presented = device->presents;
    for (int i = 0; i < 3; ++i) s.Tick(20);
    EXPECT_EQ(s.m_nCurrentTime, 20);
    EXPECT_EQ(device->presents, presented + 3) << "a paused preview still draws";

    struct Step {
        int32_t frames, time;
    };
    for (const Step& step : {Step{1, 71}, {1, 142}, {-1, 71}, {-5, 0}, {20, 1000}, {-1, 928}}) {
        s.StepFrame(step.frames);
        EXPECT_EQ(s.m_nCurrentTime, step.time) << step.frames;
        EXPECT_TRUE(s.m_bPaused);
    }
    // At the end the paused preview does not loop back.
    s.StepFrame(1);
    s.Tick(20);
    EXPECT_EQ(s.m_nCurrentTime, 1000);
    EXPECT_NEAR(p.posedX(), 999.0f, 1.01f);

    // Between frames a step back lands on the frame before, and scrubbing is clamped to the sequence.
    s.ScrubTo(100);
    s.StepFrame(-1);
    EXPECT_EQ(s.m_nCurrentTime, 71);
    s.ScrubTo(5000);
    EXPECT_EQ(s.m_nCurrentTime, 1000);
    // Scrubbing back poses the earlier time itself, not a pose stuck where the cursors were.
    s.ScrubTo(250);
    s.Tick(20);
    EXPECT_EQ(s.m_nCurrentTime, 250);
    EXPECT_NEAR(p.posedX(), 249.0f, 1.01f);

    s.SetPaused(false);
    s.Tick(20);
    EXPECT_EQ(s.m_nCurrentTime, 270);
}

}  // namespace
}  // namespace tess
