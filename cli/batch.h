#pragma once
// Several inputs at once: files and folders gathered into a list of models, converted (or checked)
// by a pool of jobs as memory allows, with progress, a summary and a JSON report.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/outcome.h"

namespace tess::cli {

struct BatchItem {
    std::string input;   // the file as found
    std::string output;  // where its MD3 goes; empty: beside the input
    uint64_t size = 0;   // of the input, for the memory estimate
    std::string problem; // why it cannot be run (two inputs writing one output), as the error says it
    int problemExit = kExitCannotWrite;  // the status the problem gives
};

// The files of the inputs: each file as given, and under each folder (recursively, in name order,
// symbolic links to folders not followed) every file ending in .mdx or .mdl, or .md3 with --check, in any
// letter case. With --out-dir, each output mirrors the input's path below the folder it was found
// in (a file given on its own goes straight under DIR). A symbolic link of such a name that leads
// nowhere (its target missing, or a loop of links) is an input that fails, with its reason. Folders
// that cannot be read are reported on err and make scanFailed true.
std::vector<BatchItem> gatherInputs(const Options& options, std::ostream& err, bool& scanFailed);

// What one conversion is expected to need at its peak, from the input's size alone (a lower
// bound; see MemoryBudget for the estimate once the model is read).
uint64_t expectedPeakBytes(uint64_t inputSize);

// The jobs to run at once: options.jobs, or one per core, but never more than the largest models'
// expected peaks fit into memoryAvailable, and never more than there are items; at least one.
// While they run, each waits after reading its model until its expected peak fits the memory
// left (MemoryBudget).
int chooseJobs(const Options& options, const std::vector<BatchItem>& items, uint64_t memoryAvailable, unsigned cores);

// The memory the system can give without swapping (MemAvailable); 0 when unknown.
uint64_t availableMemory();

struct ItemResult {
    std::string input;
    int exit = kExitOk;
    std::string status;  // "converted" ("clean" with --check), "warned", "skipped" or "failed"
    std::string error;   // the first error printed, without the "tessaline-convert: error: " prefix
    double seconds = 0;
    Outcome outcome;
};

// The report's layout; raised when a field changes meaning or goes (fields may be added freely).
inline constexpr int kReportVersion = 2;

// The report's JSON: its version, one entry per input, then the summary.
void printReportJson(const std::vector<ItemResult>& results, double seconds, int jobs, std::ostream& out);

// The exit code --strict makes of a conversion's: kExitStrict when it succeeded but lost data.
int strictExit(const Options& options, const Outcome& outcome, int exit);

// Runs the batch; returns the worst (highest) exit code of all inputs.
int runBatch(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace tess::cli
