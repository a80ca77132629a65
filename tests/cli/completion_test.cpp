// tessaline-convert's completion as bash (with bash-completion's helpers), zsh and fish offer it:
// file names with spaces, models in any letter case, folders for folder options, the values of
// options that take one of a few, and no errors for any option.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

namespace tess::test {
namespace {

namespace fs = std::filesystem;

// Each single quote closes the quoted text, adds an escaped quote and opens it again, so it's
// becomes 'it'\''s'. An empty string becomes '', which keeps an empty last word as an argument of
// its own.
std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Standard output and standard error of the command together.
std::string run(const std::vector<std::string>& args) {
    std::string command;
    for (const std::string& a : args) command += quoted(a) + " ";
    // popen hands the text to a shell, which is why every argument is quoted first while the
    // redirection is left bare.
    FILE* pipe = ::popen((command + "2>&1").c_str(), "r");
    if (!pipe) return {};
    std::string output;
    char buf[4096];
    // The buffer has no terminating zero, so exactly the n bytes read are appended.
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) output.append(buf, n);
    ::pclose(pipe);
    return output;
}

bool installed(const std::string& program) { return std::system(("command -v " + program + " >/dev/null").c_str()) == 0; }

// A match as the user sees it: without the shell's quoting of spaces or a folder's slash.
std::string plain(std::string match) {
    match = std::regex_replace(match, std::regex(R"(\\ )"), " ");
    if (!match.empty() && match.back() == '/') match.pop_back();
    return match;
}

// Builds a fresh folder of sample files and one completion script per shell for each test, and
// removes them all afterwards.
class Completion : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tess-completion-XXXXXX").string();
        // mkdtemp writes the final name over the six X's in place, so it needs a writable string
        // ending in them.
        root = ::mkdtemp(pattern.data());
        folder = root / "work";
        // This also creates the work folder itself, so it must come before the files are written
        // there.
        for (const char* sub : {"my models", "Folder"}) fs::create_directories(folder / sub);
        for (const char* name : {"a.Mdx", "c.MDL", "d.md3", "e.Pk3", "notes.txt", "r.json"}) std::ofstream(folder / name) << "x";
        fs::create_directories(root / "zsh");
        // zsh's completion system looks for files named with a leading underscore in the folders
        // of its function path, so its script gets a folder to itself.
        for (const auto& [shell, path] : {std::pair{"bash", root / "tessaline-convert.bash"},
                                          std::pair{"zsh", root / "zsh" / "_tessaline-convert"},
                                          std::pair{"fish", root / "tessaline-convert.fish"}}) {
            std::ofstream(path) << run({TESS_CONVERT_EXE, "--completion", shell});
        }
    }
    void TearDown() override { fs::remove_all(root); }

    // What the shell offers after the words; the last word is the one being completed.
    std::set<std::string> offered(const std::string& shell, const std::vector<std::string>& words, std::string& raw) {
        std::string line;
        // An empty last word leaves a trailing space: "tessaline-convert --team" and "" would ask
        // for the option's value, not for the option's own name. Words are joined unquoted, so
        // none may hold a space.
        for (const std::string& w : words) line += (line.empty() ? "" : " ") + w;
        std::set<std::string> matches;
        if (shell == "bash") {
            std::vector<std::string> args = {"bash", std::string(TESS_SOURCE_DIR) + "/tests/cli/complete_bash.sh",
                                              (root / "tessaline-convert.bash").string(), folder.string()};
            args.insert(args.end(), words.begin(), words.end());
            raw = run(args);
            std::istringstream lines(raw);
            for (std::string m; std::getline(lines, m);)
                if (!m.empty()) matches.insert(plain(m));
        } else if (shell == "zsh") {
            // The time limit ends a zsh that hangs, and -f keeps the user's startup files from
            // changing the result.
            raw = run({"timeout", "20", "zsh", "-f", std::string(TESS_SOURCE_DIR) + "/tests/cli/complete_zsh.zsh",
                       (root / "zsh").string(), folder.string(), line});
            // Only marked text counts as a match, ending before a carriage return or newline. The
            // iterator refers to this regex and to raw, so both must outlive the loop.
            const std::regex match("MATCH: ([^\r\n]*)");
            for (auto it = std::sregex_iterator(raw.begin(), raw.end(), match); it != std::sregex_iterator(); ++it)
                matches.insert(plain((*it)[1]));
        } else {
            raw = run({"fish", "--no-config", "-c", "source $argv[1]; cd $argv[2]; and complete -C $argv[3]",
                       (root / "tessaline-convert.fish").string(), folder.string(), line});
            std::istringstream lines(raw);
            // fish puts a tab and a description after a match that has one; without a tab, find
            // returns npos and the whole line is kept.
            for (std::string m; std::getline(lines, m);) matches.insert(plain(m.substr(0, m.find('\t'))));
        }
        return matches;
    }

    // The scripts lie in root, outside folder, so they can't turn up among the file names offered
    // there.
    fs::path root, folder;
};

TEST_F(Completion, EachShellOffersWhatTheOptionTakes) {
    using Set = std::set<std::string>;
    // Each case needs at least two words, because the trace message reads the one before the last.
    // Sets are compared whole, so an extra offer such as notes.txt fails just as a missing one
    // does.
    const struct {
        std::vector<std::string> words;
        Set expected;
    } cases[] = {
        {{"tessaline-convert", "my"}, {"my models"}},
        {{"tessaline-convert", ""}, {"Folder", "a.Mdx", "c.MDL", "d.md3", "my models"}},
        {{"tessaline-convert", "--out-dir", ""}, {"Folder", "my models"}},
        {{"tessaline-convert", "--package", ""}, {"Folder", "e.Pk3", "my models"}},
        {{"tessaline-convert", "--report", ""}, {"Folder", "my models", "r.json"}},
        {{"tessaline-convert", "--team", "1"}, {"1", "10", "11"}},
        {{"tessaline-convert", "--sequences", ""}, {"all"}},
        {{"tessaline-convert", "--anim", "LEGS_R"}, {"LEGS_RUN="}},
        {{"tessaline-convert", "--out"}, {"--out-dir", "--output"}},
        // Options that take a number offer nothing, and say nothing.
        {{"tessaline-convert", "--frame-budget", ""}, {}},
        {{"tessaline-convert", "--memory-budget", ""}, {}},
    };
    for (const std::string shell : {"bash", "zsh", "fish"}) {
        // FAIL leaves the test at once, so the shells after a missing one are not tried.
        if (shell == "bash" && !fs::exists("/usr/share/bash-completion/bash_completion"))
            FAIL() << "bash-completion is not installed (scripts/setup.sh installs it)";
        if (shell != "bash" && !installed(shell)) FAIL() << shell << " is not installed (scripts/setup.sh installs it)";
        for (const auto& c : cases) {
            SCOPED_TRACE(shell + ": " + c.words.back() + " after " + c.words[c.words.size() - 2]);
            std::string raw;
            EXPECT_EQ(offered(shell, c.words, raw), c.expected) << raw;
            // Standard error is part of raw, so this also catches complaints that the zsh branch
            // passes over when it collects matches.
            for (const char* fault : {"bad pattern", "error", "command not found", "unknown"})
                EXPECT_EQ(raw.find(fault), std::string::npos) << raw;
        }
    }
}

}  // namespace
}  // namespace tess::test
