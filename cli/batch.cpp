#include "cli/batch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <sstream>
#include <thread>

#include "cli/cli_support.h"
#include "cli/json_text.h"
#include "cli/memory_budget.h"
#include "cli/progress.h"
#include "cli/game_ready_cli.h"
#include "cli/texture_cli.h"
#include "io/file_io.h"
#include "io/letter_case.h"
#include "io/number_text.h"
#include "md3/frame_workers.h"
#include "package/package.h"

namespace tess::cli {
namespace {

namespace fs = std::filesystem;

// Models are binary (.mdx) or text (.mdl); --check takes MD3 files.
bool wantedFile(const fs::path& path, bool check) {
    const std::string ext = lowerAscii(path.extension().string());
    return check ? ext == ".md3" || ext == ".iqm" : ext == ".mdx" || ext == ".mdl";
}

std::string outputFor(const Options& options, const fs::path& relative) {
    if (options.outDir.empty()) return {};
    return withFormatExtension((fs::path(options.outDir) / relative).string(), options.format);
}

// Why a symbolic link found in a folder gives no file: "x.mdx is a symbolic link to gone.mdx, which
// does not exist".
std::string brokenLinkReason(const fs::path& link, int errnum) {
    std::error_code ec;
    const std::string target = fs::read_symlink(link, ec).string();
    if (errnum == ELOOP) return "cannot read " + link.string() + ": it is a symbolic link in a loop of links";
    return "cannot read " + link.string() + ": it is a symbolic link to " + target +
           (errnum == ENOENT ? ", which does not exist" : ", which cannot be reached (" + std::string(std::strerror(errnum)) + ")");
}

// The folder's files of the wanted kind, in name order.
void scanFolder(const Options& options, const fs::path& folder, std::vector<BatchItem>& items, std::ostream& err,
                bool& scanFailed) {
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    std::vector<fs::path> found;
    std::vector<BatchItem> broken;  // links that lead nowhere
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        if (!wantedFile(it->path(), options.check)) continue;
        if (it->is_regular_file(typeError)) {
            found.push_back(it->path());
        } else if (struct stat target {}; it->is_symlink(typeError) && ::stat(it->path().c_str(), &target) != 0) {
            broken.push_back({it->path().string(), {}, 0, brokenLinkReason(it->path(), errno), kExitBadInput});
        }
    }
    if (ec) {
        error(err) << "cannot read the folder " << folder.string() << ": " << ec.message() << "\n";
        scanFailed = true;
    }
    std::sort(found.begin(), found.end());
    for (const fs::path& path : found) {
        std::error_code sizeError;
        const uintmax_t size = fs::file_size(path, sizeError);
        items.push_back({path.string(), outputFor(options, path.lexically_relative(folder)), sizeError ? 0 : size, {}});
    }
    std::sort(broken.begin(), broken.end(), [](const BatchItem& a, const BatchItem& b) { return a.input < b.input; });
    items.insert(items.end(), broken.begin(), broken.end());
}

// A second input that would write the output of an earlier one is not run.
void refuseSharedOutputs(const Options& options, std::vector<BatchItem>& items) {
    std::set<std::string> seen;
    for (BatchItem& item : items) {
        const std::string output = item.output.empty() ? withFormatExtension(item.input, options.format) : item.output;
        if (!seen.insert(fs::weakly_canonical(output).string()).second) {
            item.problem = item.input + ": another input already writes " + output;
            item.problemExit = kExitRefused;
        }
    }
}

// Two game-ready models whose names come out the same (Foot Man.mdx and foot_man.mdx), in one
// package folder or beside each other, would name the same shaders and skin, or merge into one
// package: the second is not run.
void refuseSharedNames(const Options& options, std::vector<BatchItem>& items) {
    std::map<std::string, std::string> firstByName;
    const bool folderPackage = !options.package.empty() && !endsWithPk3(options.package);
    if (!folderPackage && !options.shader.empty()) return;  // one shader named, and no skin written
    for (BatchItem& item : items) {
        if (!item.problem.empty()) continue;
        const fs::path output = item.output.empty() ? fs::path(withFormatExtension(item.input, options.format)) : fs::path(item.output);
        const std::string name = packageName(output.string());
        const std::string where = folderPackage ? options.package : output.parent_path().string();
        const auto [first, isNew] = firstByName.emplace(fs::weakly_canonical(where.empty() ? "." : where).string() + "/" + name, item.input);
        if (!isNew) {
            item.problem = item.input + ": its name \"" + name + "\" (its package's, skin's and shaders') is that of " +
                           first->second + (folderPackage ? " in " + options.package : "") + "; rename one of them";
            item.problemExit = kExitRefused;
        }
    }
}

// What the job printed as its first error.
std::string firstError(const std::string& text) {
    const std::string prefix = std::string(kProgram) + ": error: ";
    const size_t at = text.find(prefix);
    if (at == std::string::npos) return {};
    const size_t start = at + prefix.size();
    // With no newline after the message, find returns npos, and npos - start is still a count past
    // the end, so substr takes the rest of the text.
    return text.substr(start, text.find('\n', start) - start);
}

// The folders a run makes for its outputs: made before any work, so that no job removes one another
// needs, and removed at the end when nothing was written into them (their models failed).
class MadeFolders {
public:
    ~MadeFolders() {
        std::sort(made_.begin(), made_.end(), [](const fs::path& a, const fs::path& b) { return a.string().size() > b.string().size(); });
        for (const fs::path& folder : made_) {
            std::error_code ec;
            if (fs::is_empty(folder, ec)) fs::remove(folder, ec);
        }
    }
    // Makes the folder and those above it that are missing; nothing, or why it could not (a file
    // standing where a folder should is named as such).
    std::optional<Error> make(const fs::path& folder) {
        if (folder.empty()) return std::nullopt;
        std::error_code ec;
        std::vector<fs::path> missing;
        fs::path existing = folder;
        for (; !existing.empty() && !fs::exists(existing, ec); existing = existing.parent_path()) missing.push_back(existing);
        if (!existing.empty() && !fs::is_directory(existing, ec))
            return Error::fromErrno(ErrorCode::CannotWrite, existing.string(), ENOTDIR);
        if (!fs::create_directories(folder, ec) && ec) return Error::fromErrno(ErrorCode::CannotWrite, folder.string(), ec.value());
        made_.insert(made_.end(), missing.begin(), missing.end());
        return std::nullopt;
    }
    // The folders of the items' outputs; an item whose folder cannot be made is not run.
    void makeFor(std::vector<BatchItem>& items) {
        for (BatchItem& item : items) {
            if (item.output.empty() || !item.problem.empty()) continue;
            if (const std::optional<Error> why = make(fs::path(item.output).parent_path())) item.problem = why->message();
        }
    }

private:
    std::vector<fs::path> made_;
};

// Why a destination cannot take what the run writes, found before any work: the report's folder
// (which must exist), an output folder that is a file, -o naming a folder.
std::optional<Error> unusableDestination(const Options& options) {
    const auto failure = [](const std::string& path, int errnum) { return Error::fromErrno(ErrorCode::CannotWrite, path, errnum); };
    std::error_code ec;
    if (!options.report.empty()) {
        const fs::path report(options.report);
        const fs::path folder = report.parent_path().empty() ? fs::path(".") : report.parent_path();
        if (fs::is_directory(report, ec)) return failure(options.report, EISDIR);
        if (!fs::exists(folder, ec)) return failure(options.report, ENOENT);
        if (!fs::is_directory(folder, ec)) return failure(options.report, ENOTDIR);
        if (::access(folder.c_str(), W_OK | X_OK) != 0) return failure(options.report, errno);
    }
    if (!options.outDir.empty() && fs::exists(options.outDir, ec) && !fs::is_directory(options.outDir, ec))
        return failure(options.outDir, ENOTDIR);
    if (!options.output.empty() && options.output != "-" && fs::is_directory(options.output, ec))
        return failure(options.output, EISDIR);
    return std::nullopt;
}

const char* plural(size_t n, const char* one, const char* many) { return n == 1 ? one : many; }

// Seconds in the report: to the microsecond, so that a quick model has no zero time.
std::string secondsText(double seconds) { return trimmedText(seconds, 6); }

ItemResult runItem(const Options& options, const BatchItem& item, MemoryBudget& budget, std::ostream& out,
                   std::ostream& err) {
    ItemResult result;
    result.input = item.input;
    const auto start = std::chrono::steady_clock::now();
    Options one = options;
    one.model = item.input;
    one.output = item.output;
    one.outcome = &result.outcome;
    one.errIsTerminal = false;  // the batch draws the progress
    one.inBatch = true;
    if (!item.problem.empty()) {
        error(err) << item.problem << "\n";
        result.exit = item.problemExit;
    } else {
        uint64_t held = 0;
        one.loaded = [&](const MdxDocument& model) {
            held = expectedPeakBytes(model, one, item.size);
            budget.acquire(held);
        };
        // One model that cannot be had in memory must not end the others.
        try {
            result.exit = strictExit(one, result.outcome, runOne(one, out, err));
        } catch (const std::bad_alloc&) {
            error(err) << item.input << " is too large: not enough memory to convert it\n";
            result.exit = kExitBadInput;
        }
        if (held) budget.release(held);
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A model with nothing to write is passed over, not failed: a game's folders are full of them.
    if (!result.outcome.skipped.empty()) result.exit = kExitOk;
    result.status = !result.outcome.skipped.empty() ? "skipped"
                    : result.exit != kExitOk       ? "failed"
                    : result.outcome.warned()      ? "warned"
                    : options.check                ? "clean"
                                                   : "converted";
    return result;
}

// How many inputs ended in each status; the text summary and the report count the same.
struct Tally {
    size_t done = 0, warned = 0, skipped = 0, failed = 0;  // done: converted, or clean with --check

    explicit Tally(const std::vector<ItemResult>& results) {
        for (const ItemResult& r : results)
            ++(r.status == "failed" ? failed : r.status == "warned" ? warned : r.status == "skipped" ? skipped : done);
    }
};

// Each note once, with the number of models it applies to, in the order first met.
std::vector<std::pair<std::string, size_t>> notesOf(const std::vector<ItemResult>& results) {
    std::vector<std::pair<std::string, size_t>> notes;
    for (const ItemResult& r : results)
        for (const Warning& w : r.outcome.warnings) {
            if (!w.note()) continue;
            auto it = std::find_if(notes.begin(), notes.end(), [&w](const auto& n) { return n.first == w.text; });
            if (it == notes.end()) notes.emplace_back(w.text, 1);
            else ++it->second;
        }
    return notes;
}

void printSummary(const Options& options, const std::vector<ItemResult>& results, double seconds, std::ostream& err) {
    const Tally t(results);
    err << kProgram << ": " << results.size() << plural(results.size(), " model", " models") << ": " << t.done
        << (options.check ? " clean, " : " converted, ") << t.warned << " with warnings, ";
    if (t.skipped) err << t.skipped << " skipped, ";
    err << t.failed << " failed, in " << durationText(seconds) << "\n";
    for (const auto& [text, count] : notesOf(results))
        err << kProgram << ": note: " << count << " of " << results.size() << plural(results.size(), " model", " models")
            << ": " << text << "\n";
}

}  // namespace

std::vector<BatchItem> gatherInputs(const Options& options, std::ostream& err, bool& scanFailed) {
    std::vector<BatchItem> items;
    for (const std::string& input : options.inputs) {
        std::error_code ec;
        if (fs::is_directory(input, ec)) {
            scanFolder(options, input, items, err, scanFailed);
            continue;
        }
        // A file as given, even with another extension; it fails later if it cannot be read.
        const uintmax_t size = fs::file_size(input, ec);
        items.push_back({input, outputFor(options, fs::path(input).filename()), ec ? 0 : size, {}});
    }
    if (!options.check) {
        refuseSharedOutputs(options, items);
        if (options.gameReady) refuseSharedNames(options, items);
    }
    return items;
}

uint64_t expectedPeakBytes(uint64_t inputSize) {
    // Before the model is read only its size is known: the document holds a few times the file,
    // and the MD3 at least as much again. MemoryBudget corrects this once the frames are known.
    constexpr uint64_t kBase = 16ull << 20;
    // A 10 MiB input is expected to need 16 + 80 = 96 MiB.
    return kBase + inputSize * 8;
}

uint64_t availableMemory() {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    uint64_t kib = 0;
    std::string unit;
    // Reads name, number and unit as a triple. If the file cannot be opened or a triple does not
    // parse, the loop ends and the result is 0, meaning unknown.
    while (meminfo >> key >> kib >> unit)
        if (key == "MemAvailable:") return kib * 1024;
    return 0;
}

int chooseJobs(const Options& options, const std::vector<BatchItem>& items, uint64_t memoryAvailable, unsigned cores) {
    // The core count may be reported as 0 when it is unknown, hence the lower limit of 1.
    int jobs = options.jobs > 0 ? options.jobs : static_cast<int>(std::max(1u, cores));
    jobs = std::min<int>(jobs, static_cast<int>(std::max<size_t>(items.size(), 1)));
    // Unknown memory sets no limit, so the count from options, cores and items stands.
    if (memoryAvailable == 0) return std::max(jobs, 1);
    std::vector<uint64_t> peaks;
    for (const BatchItem& item : items) peaks.push_back(expectedPeakBytes(item.size));
    // Sorting through reverse iterators puts the largest first.
    std::sort(peaks.rbegin(), peaks.rend());
    // The worst case: the largest models all running at once.
    uint64_t sum = 0;
    int fit = 0;
    for (uint64_t peak : peaks) {
        // Inputs of 10, 2 and 2 MiB have peaks of 96, 32 and 32 MiB. With 130 MiB available, 96 +
        // 32 = 128 fits and a third would make 160, so two jobs run.
        if (fit >= jobs || sum + peak > memoryAvailable) break;
        sum += peak;
        ++fit;
    }
    // A model larger than the available memory still gets one job, since the batch could not
    // proceed with none.
    return std::max(fit, 1);
}

int strictExit(const Options& options, const Outcome& outcome, int exit) {
    return options.strict && exit == kExitOk && outcome.lostData() ? kExitStrict : exit;
}

void printReportJson(const std::vector<ItemResult>& results, double seconds, int jobs, std::ostream& out) {
    const auto records = [&out](const std::vector<Warning>& all, bool notes) {
        bool first = true;
        for (const Warning& w : all) {
            if (w.note() != notes) continue;
            out << (first ? "\n       " : ",\n       ") << "{\"code\": " << jsonString(warningCodeName(w.code));
            if (!notes) out << ", \"lostData\": " << (w.lostData() ? "true" : "false");
            out << ", \"message\": " << jsonString(w.text);
            if (w.geoset >= 0) out << ", \"geoset\": " << w.geoset;
            if (w.sequence >= 0) out << ", \"sequence\": " << w.sequence;
            if (!w.file.empty()) out << ", \"file\": " << jsonString(w.file);
            out << "}";
            first = false;
        }
    };
    out << "{\n  \"reportVersion\": " << kReportVersion << ",\n  \"models\": [";
    for (size_t i = 0; i < results.size(); ++i) {
        const ItemResult& r = results[i];
        const Outcome& o = r.outcome;
        out << (i ? ",\n" : "\n") << "    {\"input\": " << jsonString(r.input) << ", \"status\": \"" << r.status
            << "\", \"exit\": " << r.exit << ", \"error\": " << (r.error.empty() ? "null" : jsonString(r.error))
            << ", \"skipped\": " << (o.skipped.empty() ? "null" : jsonString(o.skipped)) << ",\n     \"outputs\": [";
        for (size_t k = 0; k < o.outputs.size(); ++k) out << (k ? ", " : "") << jsonString(o.outputs[k]);
        out << "],\n     \"warnings\": [";
        records(o.warnings, false);
        out << "],\n     \"notes\": [";
        records(o.warnings, true);
        out << "],\n     \"surfaces\": " << o.surfaces << ", \"frames\": " << o.frames << ", \"bytes\": " << o.bytes
            << ", \"seconds\": " << secondsText(r.seconds) << ",\n     \"sequences\": [";
        for (size_t k = 0; k < o.sequences.size(); ++k)
            out << (k ? ", " : "") << "{\"name\": " << jsonString(o.sequences[k].name) << ", \"frames\": " << o.sequences[k].frameCount
                << ", \"fps\": " << trimmedText(o.sequences[k].framesPerSecond, 3) << "}";
        out << "], \"leftOut\": [";
        for (size_t k = 0; k < o.leftOut.size(); ++k)
            out << (k ? ", " : "") << "{\"name\": " << jsonString(o.leftOut[k].name) << ", \"wantedFrames\": " << o.leftOut[k].frameCount << "}";
        out << "]}";
    }
    const Tally t(results);
    out << "\n  ],\n  \"summary\": {\"models\": " << results.size() << ", \"converted\": " << t.done
        << ", \"warned\": " << t.warned << ", \"skipped\": " << t.skipped << ", \"failed\": " << t.failed
        << ", \"jobs\": " << jobs << ", \"seconds\": " << secondsText(seconds) << "}\n}\n";
}

int runBatch(const Options& options, std::ostream& out, std::ostream& err) {
    bool scanFailed = false;
    std::vector<BatchItem> items = gatherInputs(options, err, scanFailed);
    if (items.empty()) {
        // Asked to convert a folder that holds nothing to convert: say so rather than succeed.
        error(err) << "no " << (options.check ? "*.md3 or *.iqm" : "*.mdx or *.mdl") << " files were found in the inputs\n";
        return kExitBadInput;
    }
    MadeFolders madeFolders;
    if (!options.check) madeFolders.makeFor(items);
    const uint64_t memory = availableMemory();
    const int jobs = chooseJobs(options, items, memory, std::thread::hardware_concurrency());
    if (options.verbose)
        err << kProgram << ": " << items.size() << plural(items.size(), " input", " inputs") << ", " << jobs
            << plural(static_cast<size_t>(jobs), " job", " jobs") << " at once (" << (memory >> 20)
            << " MiB of memory available)\n";

    // A fifth of the memory is left to everything else.
    MemoryBudget budget(memory / 5 * 4);
    // The jobs' exports share out their frames among the process's one pool of threads, which
    // takes only the cores the jobs leave (each job's thread counts as busy): one per core while
    // every job runs, the last jobs helped by the cores the others left.
    std::vector<ItemResult> results(items.size());
    std::vector<std::string> outputs(items.size());
    BatchProgress progress(options, err, items.size());
    std::mutex lock;  // over err, out and progress
    std::atomic<size_t> next{0};
    // Text goes out as it comes, JSON in the inputs' order at the end.
    const bool printOut = options.info || options.check || options.verbose;
    const bool collectJson = options.json;
    const auto worker = [&] {
        for (size_t i = next++; i < items.size(); i = next++) {
            {
                const std::lock_guard<std::mutex> hold(lock);
                progress.started(items[i].input);
            }
            std::ostringstream jobOut, jobErr;
            ItemResult result = [&] {
                const md3::OccupiedThread busy;
                return runItem(options, items[i], budget, jobOut, jobErr);
            }();
            const std::string errText = jobErr.str(), outText = jobOut.str();
            result.error = firstError(errText);
            const std::lock_guard<std::mutex> hold(lock);
            // The progress line makes way for what the job printed, and is drawn again below it.
            const bool printing = !errText.empty() || (printOut && !collectJson && !outText.empty());
            if (printing) progress.finish();
            err << errText;
            if (collectJson)
                outputs[i] = outText;
            else if (printOut)
                out << outText << std::flush;
            progress.finished(items[i].input, result.status, result.outcome.skipped, result.seconds);
            results[i] = std::move(result);
        }
    };
    std::vector<std::thread> pool;
    for (int j = 1; j < jobs; ++j) pool.emplace_back(worker);
    worker();
    for (std::thread& t : pool) t.join();
    progress.finish();
    const double seconds = progress.elapsed();

    if (collectJson) {
        out << "[";
        for (size_t i = 0; i < outputs.size(); ++i) {
            std::string text = outputs[i];
            while (!text.empty() && text.back() == '\n') text.pop_back();
            out << (i ? ",\n" : "\n") << text;
        }
        out << "\n]\n";
    }
    if (!options.quiet) printSummary(options, results, seconds, err);

    int worst = scanFailed ? kExitBadInput : kExitOk;
    for (const ItemResult& r : results) worst = std::max(worst, r.exit);
    if (!options.report.empty()) {
        std::ostringstream json;
        printReportJson(results, seconds, jobs, json);
        const std::string text = json.str();
        if (const std::optional<Error> why = writeWholeFile(options.report, {reinterpret_cast<const uint8_t*>(text.data()), text.size()})) {
            error(err) << why->message() << "\n";
            worst = std::max<int>(worst, kExitCannotWrite);
        }
    }
    return worst;
}

// Where run() begins: one model as before, or the batch.
int run(const Options& options, std::ostream& out, std::ostream& err) {
    allowInPlaceWrites(options.inPlace);
    if (!options.texture.empty()) return convertTexture(options, out, err);
    if (const std::optional<Error> why = unusableDestination(options)) {
        error(err) << why->message() << "\n";
        return kExitCannotWrite;
    }
    std::error_code ec;
    const bool batch = options.inputs.size() != 1 || !options.outDir.empty() || !options.report.empty() ||
                       fs::is_directory(options.inputs[0], ec);
    if (batch) return runBatch(options, out, err);
    Options one = options;
    Outcome outcome;
    if (one.model.empty()) one.model = options.inputs[0];
    if (!one.outcome) one.outcome = &outcome;
    // -o's folder is made as --out-dir's are, and goes again if nothing was written into it.
    MadeFolders madeFolders;
    const bool writes = !options.info && !options.check && options.output != "-";
    if (writes && !options.output.empty())
        if (const std::optional<Error> why = madeFolders.make(fs::path(options.output).parent_path())) {
            error(err) << why->message() << "\n";
            return kExitCannotWrite;
        }
    return strictExit(one, *one.outcome, runOne(one, out, err));
}

}  // namespace tess::cli
