#pragma once
// Why an export wrote nothing, as a kind that callers act on (a hint to give, a model to skip, an
// exit status); the export's sentence says the rest to the user.

namespace tess {

enum class Refusal {
    None,
    BadOptions,     // options that cannot be used (a scale, a rate or a budget out of range, a shader name)
    UnknownChoice,  // a choice naming what the model does not have (a sequence, a game animation, a bone)
    FrameLimit,     // more frames than the limit that guards against damaged files
    SizeLimit,      // a file larger than that limit
    TooLarge,       // more than the format can address
    NothingToDraw,  // no triangle to draw (particles, ribbons or lights only)
    CannotFit,      // anything else the model cannot be made into (no height to scale to, a player it cannot be cut into)
    OtherPackage,   // the destination holds another model's package, which is not to be replaced
};

}  // namespace tess
