/*
 * Sorts warning codes into those that mean lost data and the one that is a mere note, and names
 * each for reports. The answers rest on the code alone; a warning's sentence, indices and file
 * play no part. A code can be neither, as BindPose is, so one answer does not follow from the
 * other.
 */
#include "io/warning.h"

namespace tess {

bool Warning::lostData() const {
    // There is no default label, so a compiler that checks switches over enums can point out a new
    // code that was given no case.
    switch (code) {
        case WarningCode::TruncatedInput:
        case WarningCode::CountsCut:
        case WarningCode::Damaged:
        case WarningCode::Clamped:
        case WarningCode::NonFinite:
        case WarningCode::NoSurfaces:
        case WarningCode::NoFrames:
        case WarningCode::DroppedTriangles:
        case WarningCode::MissingTexture:
        case WarningCode::SequenceClamped:
        case WarningCode::SequencesLeftOut: return true;
        case WarningCode::ChunkOrder:
        case WarningCode::ShaderTooLong:
        case WarningCode::BindPose:
        case WarningCode::EngineRefuses:
        case WarningCode::GameReady:
        case WarningCode::ShaderScript: return false;
    }
    // Only a value matching no enumerator gets here, such as one cast from an integer; it counts
    // as no loss.
    return false;
}

bool Warning::note() const { return code == WarningCode::ShaderScript; }

const char* warningCodeName(WarningCode code) {
    switch (code) {
        case WarningCode::ChunkOrder: return "chunkOrder";
        case WarningCode::TruncatedInput: return "truncatedInput";
        case WarningCode::CountsCut: return "countsCut";
        case WarningCode::Damaged: return "damaged";
        case WarningCode::Clamped: return "clamped";
        case WarningCode::NonFinite: return "nonFinite";
        case WarningCode::NoSurfaces: return "noSurfaces";
        case WarningCode::NoFrames: return "noFrames";
        case WarningCode::DroppedTriangles: return "droppedTriangles";
        case WarningCode::MissingTexture: return "missingTexture";
        case WarningCode::SequenceClamped: return "sequenceClamped";
        case WarningCode::SequencesLeftOut: return "sequencesLeftOut";
        case WarningCode::ShaderTooLong: return "shaderTooLong";
        case WarningCode::BindPose: return "bindPose";
        case WarningCode::EngineRefuses: return "engineRefuses";
        case WarningCode::GameReady: return "gameReady";
        case WarningCode::ShaderScript: return "shaderScript";
    }
    return "gameReady";
}

}  // namespace tess
