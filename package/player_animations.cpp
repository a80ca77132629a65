/*
 * Plans how a model's sequences become the game's fixed list of player animations, and writes that
 * list out as an animation config. planPlayerAnimations picks a sequence for each animation by its
 * name, lets the overrides replace picks, lays the sampled clips into three frame lists (deaths,
 * torso, legs), then numbers them as one run of frames in that order. Each stage reads what the
 * one before left, so their order is fixed. A refused plan returns early with error and refusal
 * set; only a plan without an error is fit for playerAnimationCfg, which reads sequence names from
 * the model again.
 */
#include "package/player_animations.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "export/drawn_extent.h"
#include "export/frame_table.h"
#include "md3/game_ready_frames.h"
#include "export/tag_names.h"
#include "io/letter_case.h"

namespace tess {
namespace {

// Indexed by PlayerAnim, so the order must be the enum's. It is also the order of the config's
// lines. The first six alternate death and dead, which the even and odd tests below rely on.
constexpr const char* kNames[kPlayerAnimCount] = {
    "BOTH_DEATH1",  "BOTH_DEAD1",   "BOTH_DEATH2",   "BOTH_DEAD2",   "BOTH_DEATH3",  "BOTH_DEAD3",  "TORSO_GESTURE",
    "TORSO_ATTACK", "TORSO_ATTACK2", "TORSO_DROP",   "TORSO_RAISE",  "TORSO_STAND",  "TORSO_STAND2", "LEGS_WALKCR",
    "LEGS_WALK",    "LEGS_RUN",     "LEGS_BACK",     "LEGS_SWIM",    "LEGS_JUMP",    "LEGS_LAND",   "LEGS_JUMPB",
    "LEGS_LANDB",   "LEGS_IDLE",    "LEGS_IDLECR",   "LEGS_TURN",
};

using A = PlayerAnim;
constexpr int32_t kFixedRate = 15;  // the rate OpenArena's own players play their weapon animations at

size_t at(PlayerAnim a) { return static_cast<size_t>(a); }

// The model's sequences by their matching keys ("Attack - 2" is "attack 2").
class SequenceNames {
public:
    // One key per sequence, none skipped, so that an index into keys_ is also an index into
    // model.sequences.
    explicit SequenceNames(const MdxDocument& model) {
        for (const Sequence& s : model.sequences) keys_.push_back(attachmentKey(s.name));
    }
    // The first sequence whose key is one of these, in the order given; -1 for none.
    int32_t exact(std::initializer_list<const char*> keys) const {
        // The keys are the outer loop, so an earlier key wins even when a later key's sequence
        // comes first in the model.
        for (const char* key : keys)
            for (size_t i = 0; i < keys_.size(); ++i)
                if (keys_[i] == key) return static_cast<int32_t>(i);
        return -1;
    }
    // The first sequence whose key is the word or starts with it ("stand" finds "stand ready").
    int32_t word(std::string_view w) const {
        // The space after the word keeps "attack" from matching a key such as "attacker". Among
        // several matches the model's order decides.
        for (size_t i = 0; i < keys_.size(); ++i)
            if (keys_[i] == w || (keys_[i].size() > w.size() && keys_[i].starts_with(w) && keys_[i][w.size()] == ' '))
                return static_cast<int32_t>(i);
        return -1;
    }
    // "death", "death 1", "death 2", ... in the order of their numbers (no number counts as 1).
    std::vector<int32_t> numbered(std::string_view w) const {
        std::vector<std::pair<long, int32_t>> found;
        // The length test leaves room for at most four digits after the space, which keeps
        // std::stol in range; "death 12345" is passed over. A key with other text after the word,
        // such as "death fast", is passed over too.
        for (size_t i = 0; i < keys_.size(); ++i) {
            const std::string& k = keys_[i];
            if (k == w) found.emplace_back(1, static_cast<int32_t>(i));
            if (k.size() > w.size() + 1 && k.starts_with(w) && k[w.size()] == ' ' &&
                std::all_of(k.begin() + static_cast<std::ptrdiff_t>(w.size()) + 1, k.end(),
                            [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) &&
                k.size() - w.size() < 6)
                found.emplace_back(std::stol(k.substr(w.size() + 1)), static_cast<int32_t>(i));
        }
        // Sorting by number puts "death 2" before "death 10". The sort is stable, so "death" and
        // "death 1", both counted as 1, keep the model's order.
        std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<int32_t> out;
        for (const auto& f : found) out.push_back(f.second);
        return out;
    }
    // A name is tried first, then plain digits as a zero-based index, so a sequence that is itself
    // named "3" wins over the fourth sequence. An index also reaches a sequence whose key repeats
    // an earlier one's. Fewer than ten digits fit a long of any size.
    int32_t byName(std::string_view name) const {
        const std::string key = attachmentKey(name);
        for (size_t i = 0; i < keys_.size(); ++i)
            if (keys_[i] == key) return static_cast<int32_t>(i);
        if (!name.empty() && name.size() < 10 && std::all_of(name.begin(), name.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
            const long i = std::stol(std::string(name));
            if (i >= 0 && static_cast<size_t>(i) < keys_.size()) return static_cast<int32_t>(i);
        }
        return -1;
    }

private:
    std::vector<std::string> keys_;
};

// The frames of a sequence sampled as the game-ready export samples it, at most kMaxClipFrames.
int32_t naturalFrames(const Sequence& s) {
    // An interval that runs backwards still gives one frame, so that each clip has at least one
    // and no two clips in a list start at the same frame.
    if (s.end < s.start) return 1;
    const double exact = exactFrameCount(s.start, s.end);
    return static_cast<int32_t>(std::clamp(exact, 1.0, static_cast<double>(kMaxClipFrames)));
}

// The rate that plays the sampled frames in the sequence's own time. N frames span N - 1 steps: 21
// frames over 2000 ms give 20 * 1000 / 2000 = 10 fps. With a single frame or no duration there is
// nothing to divide, so the default rate is used. The result stays within 1 to 1000.
int32_t rateOf(const Sequence& s, int32_t frames) {
    if (frames < 2 || s.end <= s.start) return kFramesPerSecond;
    const double fps = (frames - 1) * 1000.0 / (static_cast<double>(s.end) - s.start);
    return std::max<int32_t>(1, static_cast<int32_t>(std::lround(std::min(fps, 1000.0))));
}

// The clips of one part, each once, and where each starts among them.
struct ClipList {
    // firsts runs parallel to clips, and total is both the frames so far and the start of the next
    // new clip.
    std::vector<PlayerClip> clips;
    std::vector<int32_t> firsts;
    int32_t total = 0;

    // Returns the clip's first frame within this list, reusing a clip only when sequence and frame
    // count both match. Adding (2, 30), (5, 6), (2, 30) gives 0, 30, 0 and a total of 36; (2, 6)
    // would then be a new clip at 36.
    int32_t add(int32_t sequence, int32_t frames) {
        for (size_t i = 0; i < clips.size(); ++i)
            if (clips[i].sequence == sequence && clips[i].frameCount == frames) return firsts[i];
        clips.push_back({sequence, frames});
        firsts.push_back(total);
        total += frames;
        return firsts.back();
    }
};

// What each animation plays before the lines are numbered: its sequence and how it was found.
struct Choice {
    // Stays -1 for the BOTH_DEADn entries, which are neither chosen nor overridden. Code that
    // needs their sequence must read the BOTH_DEATHn entry just before.
    int32_t sequence = -1;
    std::string how;  // empty: the sequence's own name chose it
};

}  // namespace

const char* playerAnimName(PlayerAnim anim) { return kNames[at(anim)]; }

// The deaths sit at even positions and their held last frames at the odd ones, up to BothDead3.
bool choosablePlayerAnim(PlayerAnim anim) { return !(anim <= A::BothDead3 && at(anim) % 2 == 1); }

std::optional<PlayerAnim> findPlayerAnim(std::string_view name) {
    for (size_t i = 0; i < kPlayerAnimCount; ++i) {
        const std::string_view n = kNames[i];
        if (equalIgnoringCase(n, name))
            return static_cast<PlayerAnim>(i);
    }
    return std::nullopt;
}

namespace {

using Choices = std::array<Choice, kPlayerAnimCount>;

// What each animation plays by the unit's sequence names, and where the unit lacks one what stands in.
Choices chooseByName(const MdxDocument& model, const SequenceNames& names) {
    Choices choice;
    const auto pick = [&](PlayerAnim a, int32_t found, int32_t fallback, std::string how) {
        choice[at(a)] = found >= 0 ? Choice{found, ""} : Choice{fallback, std::move(how)};
    };
    int32_t stand = standingSequence(model);
    // The reason has to be made before stand is replaced by 0. Index 0 exists because
    // planPlayerAnimations has already refused a model without sequences.
    const std::string standHow = stand < 0 ? "the unit has no Stand: its first sequence stands in" : "";
    if (stand < 0) stand = 0;
    // A plain "walk" is preferred to a longer name such as "walk fast", even when the longer one
    // comes first in the model.
    int32_t walk = names.exact({"walk", "walk 1"});
    if (walk < 0) walk = names.word("walk");

    std::vector<int32_t> deaths = names.numbered("death");
    if (deaths.empty() && names.word("death") >= 0) deaths.push_back(names.word("death"));
    // 2 * n steps over the dead entries: 0, 2, 4 are the three deaths. With two death sequences,
    // BOTH_DEATH3 plays the second again.
    for (size_t n = 0; n < 3; ++n) {
        const auto a = static_cast<PlayerAnim>(2 * n);
        if (n < deaths.size())
            choice[at(a)] = {deaths[n], ""};
        else if (!deaths.empty())
            choice[at(a)] = {deaths.back(), "the unit has " + std::to_string(deaths.size()) + " death sequence" +
                                                (deaths.size() == 1 ? "" : "s") + ": the last one again"};
        else
            choice[at(a)] = {stand, "the unit has no Death: Stand stands in"};
    }

    int32_t gesture = names.exact({"stand victory", "spell"});
    if (gesture < 0) gesture = names.word("spell");
    pick(A::TorsoGesture, gesture, stand, "the unit has no Stand Victory or Spell: Stand stands in");
    int32_t attack = names.exact({"attack", "attack 1"});
    if (attack < 0) attack = names.word("attack");
    if (attack < 0) attack = names.word("spell");
    pick(A::TorsoAttack, attack, stand, "the unit has no Attack: Stand stands in");
    // Falls back on whatever TORSO_ATTACK was just given, so it has to follow that pick. Overrides
    // come later and do not carry over: replacing TORSO_ATTACK leaves this one as it is.
    pick(A::TorsoAttack2, names.exact({"attack 2"}), choice[at(A::TorsoAttack)].sequence,
         "the unit has no Attack - 2: TORSO_ATTACK's sequence again");
    choice[at(A::TorsoStand)] = {stand, standHow};
    pick(A::TorsoStand2, names.exact({"stand ready"}), stand, "the unit has no Stand Ready: Stand stands in");
    choice[at(A::TorsoDrop)] = choice[at(A::TorsoRaise)] = {stand, "a short slice of Stand"};

    const int32_t moving = walk >= 0 ? walk : stand;
    const std::string movingName = walk >= 0 ? "Walk" : "Stand";
    const std::string noWalk = walk >= 0 ? "" : "the unit has no Walk: Stand stands in";
    choice[at(A::LegsWalk)] = choice[at(A::LegsRun)] = choice[at(A::LegsBack)] = {moving, noWalk};
    // Only the reason differs from LEGS_WALK's; the reversal itself is done in numberLine, so it
    // also holds for an overridden LEGS_BACK.
    choice[at(A::LegsBack)].how = "played backwards" + (noWalk.empty() ? "" : "; " + noWalk);
    pick(A::LegsWalkCrouched, names.exact({"crouch walk", "walk crouch"}), moving,
         "the unit has no crouched walk: " + movingName + " stands in");
    pick(A::LegsSwim, names.word("swim"), moving, "the unit has no Swim: " + movingName + " stands in");
    pick(A::LegsJump, names.word("jump"), stand, "the unit has no Jump: Stand stands in");
    pick(A::LegsJumpBack, names.word("jump"), stand, "the unit has no Jump: Stand stands in");
    pick(A::LegsLand, names.word("land"), stand, "the unit has no Land: Stand stands in");
    pick(A::LegsLandBack, names.word("land"), stand, "the unit has no Land: Stand stands in");
    choice[at(A::LegsIdle)] = {stand, standHow};
    pick(A::LegsIdleCrouched, names.exact({"crouch", "stand crouch"}), stand, "the unit has no Crouch: Stand stands in");
    pick(A::LegsTurn, names.word("turn"), moving, "the unit has no Turn: " + movingName + " stands in");
    return choice;
}

// --anim's choices in place of the names'; why one cannot be, or empty.
// The game's animations that --anim takes.
std::string chosenAnimNames() {
    std::string list;
    for (size_t i = 0; i < kPlayerAnimCount; ++i)
        if (choosablePlayerAnim(PlayerAnim(i))) list += (list.empty() ? "" : ", ") + std::string(kNames[i]);
    return list;
}

std::string sequenceNames(const MdxDocument& model) {
    std::string list;
    for (const Sequence& s : model.sequences) list += (list.empty() ? "\"" : ", \"") + s.name + "\"";
    return list;
}

// Stops at the first override that cannot be applied, with those before it already written into
// choice, so the caller must drop choice on an error. When an animation is named twice, the later
// one wins.
std::string applyOverrides(const MdxDocument& model, const SequenceNames& names, const std::vector<AnimOverride>& overrides,
                           Choices& choice) {
    for (const AnimOverride& o : overrides) {
        const std::optional<PlayerAnim> a = findPlayerAnim(o.anim);
        if (!a)
            return "--anim " + o.anim + "=" + o.sequence + ": there is no game animation " + o.anim + "; the game's are " +
                   chosenAnimNames() + ".";
        if (!choosablePlayerAnim(*a))
            return "--anim " + o.anim + ": BOTH_DEADn is the last frame of BOTH_DEATHn; choose that instead.";
        const int32_t s = names.byName(o.sequence);
        if (s < 0)
            return "--anim " + o.anim + "=" + o.sequence + ": the model has no such sequence; it has " + sequenceNames(model) + ".";
        choice[at(*a)] = {s, "--anim"};
    }
    return {};
}

// The parts' frames: the deaths; the torso's from TORSO_GESTURE on; the legs' from LEGS_WALKCR on.
struct Layout {
    ClipList both, torso, legs;
    // local counts from the start of the animation's own list; numberLine adds the offset of the
    // lists before it. Both entries stay 0 for BOTH_DEADn.
    std::array<int32_t, kPlayerAnimCount> local{}, count{};  // each animation's first frame in its list, frames

    // A slice of Stand: drop or raise sharing Stand's frames.
    bool slice(PlayerAnim a) const {
        // Equal starts are proof enough: clips are never empty, so a clip of its own would start
        // elsewhere.
        return (a == A::TorsoDrop || a == A::TorsoRaise) && local[at(a)] == local[at(A::TorsoStand)];
    }
};

Layout layOut(const MdxDocument& model, const Choices& choice) {
    Layout l;
    const auto natural = [&](PlayerAnim a, ClipList& list) {
        const int32_t s = choice[at(a)].sequence;
        l.count[at(a)] = naturalFrames(model.sequences[static_cast<size_t>(s)]);
        l.local[at(a)] = list.add(s, l.count[at(a)]);
    };
    const auto fixed = [&](PlayerAnim a, int32_t frames) {
        l.count[at(a)] = frames;
        l.local[at(a)] = l.torso.add(choice[at(a)].sequence, frames);
    };
    for (const A a : {A::BothDeath1, A::BothDeath2, A::BothDeath3}) natural(a, l.both);
    // The gesture must open the torso list and LEGS_WALKCR the legs list. The game takes the
    // difference of those two first frames as the number of torso-only frames to subtract from the
    // legs' lines.
    natural(A::TorsoGesture, l.torso);
    fixed(A::TorsoAttack, kAttackFrames);
    fixed(A::TorsoAttack2, kAttackFrames);
    natural(A::TorsoStand, l.torso);
    natural(A::TorsoStand2, l.torso);
    // Drop and raise are the start of Stand where it is long enough, else Stand in that many frames.
    for (const auto& [a, frames] : {std::pair{A::TorsoDrop, kDropFrames}, std::pair{A::TorsoRaise, kRaiseFrames}}) {
        // Needs Stand's count, so TORSO_STAND has to be laid out before this loop. The slice adds
        // no frames to the torso list; an override with another sequence gets a clip of its own.
        if (choice[at(a)].sequence == choice[at(A::TorsoStand)].sequence && l.count[at(A::TorsoStand)] >= frames) {
            l.count[at(a)] = frames;
            l.local[at(a)] = l.local[at(A::TorsoStand)];
        } else {
            fixed(a, frames);
        }
    }
    // Runs to the end of the enum, so the legs animations must be its last entries. Walk, run and
    // back share one clip when they play the same sequence.
    for (size_t i = at(A::LegsWalkCrouched); i < kPlayerAnimCount; ++i) natural(static_cast<PlayerAnim>(i), l.legs);
    return l;
}

PlayerAnimLine numberLine(const MdxDocument& model, const Choices& choice, const Layout& l, size_t i) {
    const auto a = static_cast<PlayerAnim>(i);
    const bool isDead = a <= A::BothDead3 && i % 2 == 1;
    const size_t source = isDead ? i - 1 : i;
    PlayerAnimLine line;
    line.sequence = choice[source].sequence;
    // With 90 frames of deaths and 120 of torso, the torso starts at frame 90 and the legs at 210.
    const int32_t offset = a <= A::BothDead3 ? 0 : a < A::LegsWalkCrouched ? l.both.total : l.both.total + l.torso.total;
    // A dead line points at the last frame of its death: a death at 0 with 30 frames gives frame
    // 29, count 1.
    line.firstFrame = offset + l.local[source] + (isDead ? l.count[source] - 1 : 0);
    line.frameCount = isDead ? 1 : l.count[i];
    // A slice of Stand plays at Stand's rate; the other weapon animations at the game's.
    const bool fixedRate = a == A::TorsoAttack || a == A::TorsoAttack2 || a == A::TorsoDrop || a == A::TorsoRaise;
    // The rate comes from the frames the whole sequence was sampled in, not from those the line
    // plays. A Stand of 11 frames over 2000 ms runs at 5 fps, and so does a slice of it; counting
    // only the slice's frames would slow it down.
    const int32_t sampled = isDead ? l.count[source] : l.slice(a) ? l.count[at(A::TorsoStand)] : l.count[i];
    line.framesPerSecond =
        fixedRate && !l.slice(a) ? kFixedRate : rateOf(model.sequences[static_cast<size_t>(line.sequence)], sampled);
    const bool once = a <= A::TorsoRaise || a == A::LegsJump || a == A::LegsLand || a == A::LegsJumpBack || a == A::LegsLandBack;
    // Set before the count is negated below, so LEGS_BACK loops over a positive number of frames.
    // The game reads a negative frame count as playing in reverse.
    line.loopingFrames = once ? 0 : line.frameCount;
    if (a == A::LegsBack) line.frameCount = -line.frameCount;
    return line;
}

// "LEGS_BACK: "Walk" (frames 58-72, 14 fps; played backwards)".
std::string describe(const MdxDocument& model, const Choices& choice, const PlayerAnimLine& line, size_t i) {
    const bool isDead = static_cast<PlayerAnim>(i) <= A::BothDead3 && i % 2 == 1;
    // LEGS_BACK's count is negative, and the frame range needs its size.
    const int32_t n = std::abs(line.frameCount);
    std::string sentence = std::string(kNames[i]) + ": \"" + model.sequences[static_cast<size_t>(line.sequence)].name + "\"";
    if (isDead) sentence += ", its last frame held";
    sentence += n == 1 ? " (frame " : " (frames ";
    sentence += std::to_string(line.firstFrame);
    if (n > 1) sentence.append(1, '-').append(std::to_string(line.firstFrame + n - 1));
    sentence.append(", ").append(std::to_string(line.framesPerSecond)).append(" fps");
    if (!choice[i].how.empty() && !isDead) sentence += "; " + choice[i].how;
    return sentence + ")";
}

}  // namespace

PlayerAnimations planPlayerAnimations(const MdxDocument& model, const std::vector<AnimOverride>& overrides) {
    PlayerAnimations plan;
    if (model.sequences.empty()) {
        plan.error = "The model has no sequences, so it has nothing to animate a player with.";
        plan.refusal = Refusal::CannotFit;
        return plan;
    }
    const SequenceNames names(model);
    Choices choice = chooseByName(model, names);
    plan.error = applyOverrides(model, names, overrides, choice);
    if (!plan.error.empty()) {
        plan.refusal = Refusal::UnknownChoice;
        return plan;
    }
    Layout layout = layOut(model, choice);
    for (size_t i = 0; i < kPlayerAnimCount; ++i) {
        plan.lines[i] = numberLine(model, choice, layout, i);
        plan.mapping.push_back(describe(model, choice, plan.lines[i], i));
    }
    // The lines' numbers hold only while each list's clips are laid end to end in this order, with
    // the frame counts given here.
    plan.bothClips = std::move(layout.both.clips);
    plan.torsoClips = std::move(layout.torso.clips);
    plan.legsClips = std::move(layout.legs.clips);
    return plan;
}

// The plan must come from this same model, since its lines hold indexes into model.sequences. The
// game reads these lines by position, so none may be left out or moved; the name after the slashes
// is for people.
std::string playerAnimationCfg(const MdxDocument& model, const PlayerAnimations& plan) {
    std::string out = "// animation config file: first frame, frame count, looping frames, frames per second\n"
                      "sex m\n"
                      "footsteps normal\n\n";
    for (size_t i = 0; i < kPlayerAnimCount; ++i) {
        const PlayerAnimLine& l = plan.lines[i];
        std::string name = model.sequences[static_cast<size_t>(l.sequence)].name;
        // A line break inside a sequence name would end the comment and leave the rest to be read
        // as animation data, so control characters become spaces.
        for (char& c : name)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
        out += std::to_string(l.firstFrame) + '\t' + std::to_string(l.frameCount) + '\t' + std::to_string(l.loopingFrames) +
               '\t' + std::to_string(l.framesPerSecond) + "\t// " + kNames[i] + " (" + name + ")\n";
    }
    return out;
}

}  // namespace tess
