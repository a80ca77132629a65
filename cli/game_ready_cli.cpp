#include "cli/game_ready_cli.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <ostream>
#include <string_view>

#include "md3/game_ready.h"
#include "md3/md3_check.h"
#include "io/file_io.h"

namespace tess::cli {
namespace {

constexpr const char* kProgram = "tessaline-convert";

std::ostream& error(std::ostream& err) { return err << kProgram << ": error: "; }
std::ostream& warning(std::ostream& err) { return err << kProgram << ": warning: "; }

std::string trim(std::string_view s) {
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string_view::npos) return {};
    const size_t b = s.find_last_not_of(" \t");
    return std::string(s.substr(a, b - a + 1));
}

bool parseIndex(std::string_view text, int64_t& value) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value >= 0;
}

// "all", or a comma-separated list of indices, index ranges (2-5) and names, kept in its order.
bool resolveSequenceList(const MdxDocument& model, const std::string& list, std::vector<int32_t>& chosen, std::ostream& err,
                         int& exit) {
    const auto count = static_cast<int64_t>(model.sequences.size());
    if (trim(list) == "all") {
        for (int64_t i = 0; i < count; ++i) chosen.push_back(static_cast<int32_t>(i));
        return true;
    }
    size_t pos = 0;
    while (pos <= list.size()) {
        const size_t comma = std::min(list.find(',', pos), list.size());
        const std::string item = trim(std::string_view(list).substr(pos, comma - pos));
        pos = comma + 1;
        if (item.empty()) {
            error(err) << "--sequences: an empty entry in \"" << list << "\"\n";
            exit = kExitUsage;
            return false;
        }
        int64_t first = 0, last = 0;
        const size_t dash = item.find('-');
        bool numeric = parseIndex(item, first);
        last = first;
        if (!numeric && dash != std::string::npos)
            numeric = parseIndex(trim(item.substr(0, dash)), first) && parseIndex(trim(item.substr(dash + 1)), last) &&
                      first <= last;
        if (numeric) {
            if (last >= count) {
                error(err) << "there is no sequence " << (first >= count ? first : last) << " (the model has " << count;
                if (count > 0) err << ", 0 to " << count - 1;
                err << ")\n";
                exit = kExitUnknownChoice;
                return false;
            }
            for (int64_t i = first; i <= last; ++i) chosen.push_back(static_cast<int32_t>(i));
            continue;
        }
        int64_t found = -1;
        for (int64_t i = 0; i < count && found < 0; ++i)
            if (model.sequences[static_cast<size_t>(i)].name == item) found = i;
        if (found < 0) {
            error(err) << "there is no sequence named \"" << item << "\"; the model has:";
            for (int64_t i = 0; i < count; ++i)
                err << (i ? ", " : " ") << '"' << model.sequences[static_cast<size_t>(i)].name << '"';
            err << "\n";
            exit = kExitUnknownChoice;
            return false;
        }
        chosen.push_back(static_cast<int32_t>(found));
    }
    return true;
}

const char* plural(int64_t n, const char* one, const char* many) { return n == 1 ? one : many; }

}  // namespace

bool looksLikeMdx(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    return in.gcount() == 4 && std::string_view(magic, 4) == "MDLX";
}

int checkMd3File(const std::string& path, std::ostream& out, std::ostream& err) {
    const auto bytes = readWholeFile(path);
    if (!bytes) {
        error(err) << "cannot read " << path << "\n";
        return kExitBadInput;
    }
    const Md3CheckReport r = checkMd3(*bytes);
    out << path << ": " << r.surfaceCount << plural(r.surfaceCount, " surface, ", " surfaces, ") << r.frameCount
        << plural(r.frameCount, " frame, ", " frames, ") << r.vertexCount << plural(r.vertexCount, " vertex, ", " vertices, ")
        << r.triangleCount << plural(r.triangleCount, " triangle\n", " triangles\n");
    for (const Md3Finding& f : r.findings) out << "  " << severityName(f.severity) << ": " << f.message << "\n";
    if (!r.loads())
        out << path << ": the engine refuses this file\n";
    else if (!r.clean())
        out << path << ": the engine loads this file but gets some of it wrong\n";
    else
        out << path << ": the engine loads this file" << (r.findings.empty() ? "" : " (see the warnings)") << "\n";
    return r.clean() ? kExitOk : kExitCheckFailed;
}

int exportGameReady(const std::shared_ptr<const MdxDocument>& document, const Options& options, int32_t sequence, const std::vector<uint8_t>& selected,
                    const std::string& output, std::ostream& out, std::ostream& err) {
    const MdxDocument& model = *document;
    GameReadyOptions o;
    o.scale = options.scale;
    o.shader = options.shader;
    o.geosetSelected = selected;
    if (std::string why = checkGameShaderName(o.shader); !why.empty()) {
        error(err) << why << "\n";
        return kExitUsage;
    }
    if (!options.sequences.empty()) {
        int exit = kExitOk;
        if (!resolveSequenceList(model, options.sequences, o.sequences, err, exit)) return exit;
        if (o.sequences.empty()) warning(err) << "the model has no sequences; its bind pose is exported as one frame\n";
    } else if (!model.sequences.empty()) {
        o.sequences = {sequence};
    }

    const GameReadyReport r = exportGameReadyMd3(document, o, output);
    if (failed(r.result)) {
        error(err) << r.error << "\n";
        return kExitCannotWrite;
    }
    out << "Wrote " << output << " (game-ready): " << r.surfaceCount << plural(r.surfaceCount, " surface, ", " surfaces, ")
        << r.frameCount << plural(r.frameCount, " frame", " frames") << " in " << r.sequences.size()
        << plural(static_cast<int64_t>(r.sequences.size()), " sequence, ", " sequences, ") << r.fileSize << " bytes\n";
    for (const std::string& path : r.frameTablePaths) out << "Wrote " << path << "\n";
    for (const std::string& w : r.warnings) warning(err) << w << "\n";
    return kExitOk;
}

}  // namespace tess::cli
