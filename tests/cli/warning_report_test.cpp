// The report and --strict sort warnings by the record each export makes, never by its words: a
// sentence reworded, even into another warning's words, keeps its code, its lost-data flag and what
// it concerns. Refusals likewise.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "cli/batch.h"
#include "cli/game_ready_cli.h"
#include "cli/outcome.h"
#include "io/warning.h"

namespace tess::test {
namespace {

using cli::ItemResult;
using cli::Options;

// What the program must do with one warning code whatever its sentence says. The tests compare
// these columns with the outcome, the exit code, the printed heading and the JSON report.
struct Case {
    WarningCode code;
    const char* name;
    // Decides the exit under --strict: only a code with this set turns success into kExitStrict.
    bool lostData;
    // A note is printed under its own heading, does not make the outcome count as warned, and has
    // no lostData field in the report.
    bool note;
};

// Every code with its name in the report: the names are what scripts read, so they never change.
constexpr Case kCases[] = {
    {WarningCode::ChunkOrder, "chunkOrder", false, false},
    {WarningCode::TruncatedInput, "truncatedInput", true, false},
    {WarningCode::CountsCut, "countsCut", true, false},
    {WarningCode::Damaged, "damaged", true, false},
    {WarningCode::Clamped, "clamped", true, false},
    {WarningCode::NonFinite, "nonFinite", true, false},
    {WarningCode::NoSurfaces, "noSurfaces", true, false},
    {WarningCode::NoFrames, "noFrames", true, false},
    {WarningCode::DroppedTriangles, "droppedTriangles", true, false},
    {WarningCode::MissingTexture, "missingTexture", true, false},
    {WarningCode::SequenceClamped, "sequenceClamped", true, false},
    {WarningCode::SequencesLeftOut, "sequencesLeftOut", true, false},
    {WarningCode::ShaderTooLong, "shaderTooLong", false, false},
    {WarningCode::BindPose, "bindPose", false, false},
    {WarningCode::EngineRefuses, "engineRefuses", false, false},
    {WarningCode::GameReady, "gameReady", false, false},
    {WarningCode::ShaderScript, "shaderScript", false, true},
};

// Words that a search of sentences would take for other warnings.
constexpr const char* kMisleading[] = {
    "3 coordinate values were clamped",
    "Texture 0 was not found; some triangles were left out",
    "Some materials need the shader script that the game package writes",
    "nothing at all",
};

// Wraps one outcome in a batch of a single item and returns the JSON text. The input and status
// are fixed, so what differs between two calls comes from the outcome.
std::string reportOf(const cli::Outcome& outcome) {
    ItemResult item;
    item.input = "m.mdx";
    item.status = "warned";
    item.outcome = outcome;
    std::ostringstream json;
    cli::printReportJson({item}, 0, 1, json);
    return json.str();
}

TEST(TypedWarnings, RewordingASentenceKeepsItsCodeAndLostDataFlag) {
    // Every code is paired with every sentence, 17 times 4 or 68 rounds. A code picked from the
    // words would fail in most of them, since a sentence can fit only a few codes.
    for (const Case& c : kCases)
        for (const char* words : kMisleading) {
            SCOPED_TRACE(std::string(c.name) + ": " + words);
            // Options keeps only a pointer to the outcome, so the outcome is declared first and
            // outlives it. Both are new in each round, which is why exactly one warning is
            // expected.
            cli::Outcome outcome;
            Options options;
            options.outcome = &outcome;
            options.strict = true;
            std::ostringstream err;
            GameReadyReport report;
            report.warnings.emplace_back(c.code, words);
            cli::warnAll(options, report, err);
            ASSERT_EQ(outcome.warnings.size(), 1u);
            EXPECT_EQ(outcome.lostData(), c.lostData);
            EXPECT_EQ(outcome.warned(), !c.note);
            // Strict looks at lost data, not at warnings as such: a chunkOrder warning leaves the
            // exit at kExitOk, while a missingTexture one changes it to kExitStrict.
            EXPECT_EQ(cli::strictExit(options, outcome, cli::kExitOk), c.lostData ? cli::kExitStrict : cli::kExitOk);
            // The expected text runs from the code up to the message key, so it checks the order
            // of the fields and, for a note, that no lostData stands between them.
            const std::string record = c.note ? std::string("{\"code\": \"") + c.name + "\", \"message\": "
                                              : std::string("{\"code\": \"") + c.name + "\", \"lostData\": " +
                                                    (c.lostData ? "true" : "false") + ", \"message\": ";
            const std::string json = reportOf(outcome);
            EXPECT_NE(json.find(record), std::string::npos) << json;
            // Printed under its own heading whatever it says.
            EXPECT_NE(err.str().find(c.note ? "note: " : "warning: "), std::string::npos) << err.str();
        }
}

// An adjustment carries a kind instead of a warning code, and warnAll turns the kinds that lose
// data into warnings. The words are crossed over: the LeftOut one speaks of clamping and the
// Frames one of leaving out.
TEST(TypedWarnings, FittingsThatLoseDataAreRecordedByTheirKind) {
    cli::Outcome outcome;
    Options options;
    options.outcome = &outcome;
    std::ostringstream err;
    GameReadyReport report;
    report.adjustments.push_back({GameReadyAdjustment::Kind::Clamped, "Some words"});
    report.adjustments.push_back({GameReadyAdjustment::Kind::LeftOut, "were clamped"});
    report.adjustments.push_back({GameReadyAdjustment::Kind::Frames, "left out, the least needed first"});
    cli::warnAll(options, report, err);
    // Three adjustments give two warnings: Clamped and LeftOut are recorded in that order, and
    // Frames adds none although its words sound like a loss.
    ASSERT_EQ(outcome.warnings.size(), 2u);
    EXPECT_EQ(outcome.warnings[0].code, WarningCode::SequenceClamped);
    EXPECT_EQ(outcome.warnings[1].code, WarningCode::SequencesLeftOut);
    EXPECT_TRUE(outcome.lostData());
}

TEST(TypedWarnings, TheReportNamesWhatAWarningConcerns) {
    cli::Outcome outcome;
    Options options;
    options.outcome = &outcome;
    std::ostringstream err;
    // The sentences are written as they would be printed. The report is expected to drop the final
    // full stop and to begin "Sequence" with a small letter.
    Warning geoset(WarningCode::DroppedTriangles, "2 triangles of geoset 3 were left out.");
    geoset.geoset = 3;
    Warning sequence(WarningCode::GameReady, "Sequence \"Walk\" ends before it starts.");
    // Zero is a real index, the first sequence, so it must appear in the report and not be taken
    // for "none".
    sequence.sequence = 0;
    Warning texture(WarningCode::MissingTexture, "Texture 0 was not found.");
    texture.file = "Textures\\Footman.blp";
    for (const Warning& w : {geoset, sequence, texture}) cli::warn(options, err, w);
    const std::string json = reportOf(outcome);
    // The closing brace is part of the expected text: the geoset is the last field, so no sequence
    // or file may follow it for this warning.
    EXPECT_NE(json.find("\"message\": \"2 triangles of geoset 3 were left out\", \"geoset\": 3}"), std::string::npos) << json;
    EXPECT_NE(json.find("\"message\": \"sequence \\\"Walk\\\" ends before it starts\", \"sequence\": 0}"), std::string::npos) << json;
    // The path holds one backslash, which JSON writes as two; the four in this literal stand for
    // those two.
    EXPECT_NE(json.find("\"file\": \"Textures\\\\Footman.blp\"}"), std::string::npos) << json;
}

// A refusal's hint, and whether a batch skips the model, come from its kind, whatever its words.
TEST(TypedWarnings, ARefusalIsToldByItsKindNotItsWords) {
    struct RefusalCase {
        Refusal refusal;
        // Null means that neither hint may be printed.
        const char* hint;  // what the command line adds, or nothing
        bool skipped;
    };
    // NothingToDraw is the only kind that marks the model as skipped, and only the two limits have
    // an option that lifts them.
    const RefusalCase cases[] = {
        {Refusal::FrameLimit, "--max-frames N lifts the limit", false},
        {Refusal::SizeLimit, "--max-ratio R lifts the limit", false},
        {Refusal::NothingToDraw, nullptr, true},
        {Refusal::CannotFit, nullptr, false},
    };
    // Each sentence sounds like one particular kind, and all three are tried with all four kinds,
    // so in most rounds the words point to the wrong one.
    for (const RefusalCase& c : cases)
        for (const char* words : {"the model has nothing to draw", "42 frames, more than the limit of 7",
                                  "9 bytes, more than the limit of 8"}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(c.refusal)) + ": " + words);
            cli::Outcome outcome;
            Options options;
            options.outcome = &outcome;
            // Skipping is a matter for batches, so the flag is set for every kind; the result then
            // depends on the kind alone.
            options.inBatch = true;
            options.model = "m.mdx";
            GameReadyReport report;
            report.error = words;
            report.refusal = c.refusal;
            std::ostringstream err;
            // The exit code is the same for every kind; what differs is the hint and the skipped
            // mark.
            EXPECT_EQ(cli::refuse(options, report, err), cli::kExitRefused);
            EXPECT_EQ(outcome.skipped.empty(), !c.skipped);
            // Both hints are looked for each time and must be present exactly when they belong to
            // the kind: FrameLimit needs the first and must lack the second. The null test comes
            // first because a std::string cannot be made from a null pointer.
            for (const char* hint : {"--max-frames N lifts the limit", "--max-ratio R lifts the limit"})
                EXPECT_EQ(err.str().find(hint) != std::string::npos, c.hint && std::string(c.hint) == hint) << err.str();
        }
}

}  // namespace
}  // namespace tess::test
