/*
 * Prints a completion script for bash, zsh or fish from the same option documentation that the
 * help is built on. completedOptions reads that documentation once and sorts each option by the
 * kind of value it takes; each printer then turns the kind into its shell's own way of offering
 * folders, files or fixed words. A new kind therefore needs a case in all three printers. Since
 * the output is itself shell code, descriptions are stripped of special characters before they go
 * between quotes.
 */
#include "cli/shell_completion.h"

#include <ostream>
#include <vector>

#include "cli/help_format.h"
#include "package/player_animations.h"

namespace tess::cli {
namespace {

// What an option's value is, for the completion.
enum class ValueKind {
    None,         // a flag
    Folder,       // DIR
    FolderOrPk3,  // DIR|FILE.pk3
    AnyFile,      // FILE
    JsonFile,     // FILE.json
    Image,        // IN: an image to convert
    Choices,      // one of a few words
    Free,         // anything: a number, a name, a list
};

// One option as the three printers see it: its documentation plus what can be offered after it.
// choices is filled exactly when kind is Choices.
struct CompletedOption {
    OptionDoc doc;
    ValueKind kind = ValueKind::None;
    std::vector<std::string> choices;  // for Choices
    bool repeatable = false;           // given again, it adds a value
    bool joined = false;               // its choices end in '=' and go on without a space
};

// The file name endings each kind of file takes, as extended regular expressions' alternatives.
constexpr const char* kModelEndings = "mdx|mdl|md3|iqm";
// Used in three syntaxes: as a bash glob through anyCaseGlob, as a zsh glob group and as a regular
// expression in fish. Keep to plain letters, digits and '|', which mean the same in each.
constexpr const char* kImageEndings = "blp|dds|bmp|png|tga|jpg|jpeg";

// The fixed words for an option's value, or none when it has no such list. joined is set only for
// --anim, whose words such as "LEGS_RUN=" are half a value: the sequence name has to follow
// directly.
std::vector<std::string> choicesOf(const std::string& longName, bool& joined) {
    if (longName == "--team") {
        std::vector<std::string> teams;
        for (int i = 0; i <= 11; ++i) teams.push_back(std::to_string(i));
        return teams;
    }
    if (longName == "--sequences") return {"all"};
    if (longName == "--format") return {"md3", "iqm"};
    if (longName == "--anim") {
        joined = true;
        std::vector<std::string> names;
        for (size_t i = 0; i < kPlayerAnimCount; ++i)
            if (choosablePlayerAnim(PlayerAnim(i))) names.push_back(std::string(playerAnimName(PlayerAnim(i))) + "=");
        return names;
    }
    return {};
}

// The long form of an option, as choicesOf looks options up by it: of -o and --output it gives
// --output. The first wins among names of equal length.
std::string longestName(const OptionDoc& d) {
    std::string best;
    for (const std::string& n : d.names)
        if (n.size() > best.size()) best = n;
    return best;
}

std::vector<CompletedOption> completedOptions(const CLI::App& app) {
    std::vector<CompletedOption> options;
    for (OptionDoc& doc : optionDocs(app)) {
        CompletedOption o;
        const std::string& a = doc.argument;
        o.choices = choicesOf(longestName(doc), o.joined);
        // A list of choices outranks the argument's wording, so an option with fixed words is
        // offered them whatever its placeholder says. The placeholders are matched exactly; one
        // that is reworded in the documentation falls through to Free and loses its file
        // completion without any error.
        o.kind = a.empty()                ? ValueKind::None
                 : !o.choices.empty()     ? ValueKind::Choices
                 : a == "DIR"             ? ValueKind::Folder
                 : a == "DIR|FILE.pk3"    ? ValueKind::FolderOrPk3
                 : a == "FILE"            ? ValueKind::AnyFile
                 : a == "FILE.json"       ? ValueKind::JsonFile
                 : a == "IN"              ? ValueKind::Image
                                          : ValueKind::Free;
        // Taken from the wording of the description, so an option whose text lacks "(repeatable"
        // is treated as one to be given once.
        o.repeatable = doc.description.find("(repeatable") != std::string::npos;
        // Must stay after every use of a, which refers into doc and would be left reading a
        // moved-from string.
        o.doc = std::move(doc);
        options.push_back(std::move(o));
    }
    return options;
}

std::string joined(const std::vector<std::string>& items, const char* separator) {
    std::string s;
    for (const std::string& item : items) s += (s.empty() ? "" : separator) + item;
    return s;
}

// "mdx|md3" as a glob that matches either in any letter case: @([mM][dD][xX]|[mM][dD]3).
std::string anyCaseGlob(const std::string& endings) {
    // Letters become a pair in brackets; digits and the '|' between endings pass unchanged, so the
    // alternatives survive.
    std::string glob = "@(";
    for (char c : endings) {
        if (c >= 'a' && c <= 'z')
            glob += std::string("[") + c + static_cast<char>(c - 'a' + 'A') + "]";
        else
            glob += c;
    }
    return glob + ")";
}

// The description's first clause, short enough for a menu line, without the characters that each
// shell's quoting or option syntax would take for its own.
std::string shortDescription(const std::string& description) {
    // Without a ';' find gives npos and the whole text is kept. Over 70 bytes it is cut at the
    // last space at or before position 70, so no word is split; a text with no space there stays
    // whole.
    std::string what = description.substr(0, description.find(';'));
    if (what.size() > 70) what = what.substr(0, what.rfind(' ', 70));
    std::string out;
    for (char c : what) {
        // Replaced by a space rather than escaped, because one result serves both zsh, where
        // brackets and colons divide an option's spec, and fish, where a quote would end the
        // string.
        if (c == '[' || c == ']' || c == '\'' || c == '\\' || c == ':' || c == '"' || c == '`' || c == '$') c = ' ';
        out += c;
    }
    return out;
}

// Writes one function with a case on the previous word: if that is an option taking a value, only
// its values are offered. Otherwise a word starting with '-' completes to option names and
// anything else to model files. Flags get no branch, so the word after a flag is completed as if
// the flag were not there.
void printBash(const std::vector<CompletedOption>& options, std::ostream& out) {
    std::vector<std::string> all;
    std::vector<std::string> folders, pk3, files, json, images, free;
    for (const CompletedOption& o : options)
        for (const std::string& n : o.doc.names) {
            all.push_back(n);
            switch (o.kind) {
                case ValueKind::Folder: folders.push_back(n); break;
                case ValueKind::FolderOrPk3: pk3.push_back(n); break;
                case ValueKind::AnyFile: files.push_back(n); break;
                case ValueKind::JsonFile: json.push_back(n); break;
                case ValueKind::Image: images.push_back(n); break;
                case ValueKind::Free: free.push_back(n); break;
                case ValueKind::None:
                case ValueKind::Choices: break;
            }
        }
    out << "# bash completion for tessaline-convert (printed by tessaline-convert --completion bash); needs the\n"
           "# bash-completion package's helpers\n"
           "_tessaline_convert()\n{\n"
           "    local cur prev words cword split\n"
           "    _init_completion -s || return\n\n"
           "    case $prev in\n";
    // Writes one branch of the case, for example "-o|--output)" with its action. A kind no option
    // uses is left out, since a pattern with no names would be a syntax error in the script.
    const auto branch = [&out](const std::vector<std::string>& names, const std::string& action) {
        if (!names.empty()) out << "        " << joined(names, "|") << ")\n            " << action << "\n            return\n            ;;\n";
    };
    branch(folders, "_filedir -d");
    branch(pk3, "_filedir '" + anyCaseGlob("pk3") + "'");
    branch(files, "_filedir");
    branch(json, "_filedir '" + anyCaseGlob("json") + "'");
    branch(images, "_filedir '" + anyCaseGlob(kImageEndings) + "'");
    // Each of these gets a branch of its own because the words differ from option to option, while
    // the other kinds share one.
    for (const CompletedOption& o : options) {
        if (o.kind != ValueKind::Choices) continue;
        std::string action = "COMPREPLY=($(compgen -W '" + joined(o.choices, " ") + "' -- \"$cur\"))";
        // Keeps bash from adding a space after "LEGS_RUN=", so that the sequence name can be typed
        // on.
        if (o.joined) action += "\n            compopt -o nospace";
        branch(o.doc.names, action);
    }
    // The colon is the shell's command that does nothing: no suggestions, and the return after it
    // keeps model files from being offered as a number or a name.
    branch(free, ":");
    out << "    esac\n"
           "    $split && return\n\n"
           "    if [[ $cur == -* ]]; then\n"
           "        COMPREPLY=($(compgen -W '" << joined(all, " ") << "' -- \"$cur\"))\n"
           "        return\n"
           "    fi\n"
           "    _filedir '" << anyCaseGlob(kModelEndings) << "'\n"
           "} &&\n"
           "    complete -F _tessaline_convert tessaline-convert\n";
}

// Writes a single _arguments call, one spec to a line, each ending in a backslash that continues
// the command. A spec reads as names, then the description in brackets, then for options with a
// value a message and an action between colons.
void printZsh(const std::vector<CompletedOption>& options, std::ostream& out) {
    out << "#compdef tessaline-convert\n"
           "# zsh completion for tessaline-convert (printed by tessaline-convert --completion zsh)\n"
           "_arguments -s -S \\\n";
    for (const CompletedOption& o : options) {
        const std::string what = "[" + shortDescription(o.doc.description) + "]";
        std::string action;
        // The argument's text is cleaned too, since a colon in it would be read as the start of
        // the action.
        const std::string message = ":" + shortDescription(o.doc.argument) + ":";
        switch (o.kind) {
            case ValueKind::None: break;
            case ValueKind::Folder: action = message + "_files -/"; break;
            case ValueKind::FolderOrPk3: action = message + "_files -g \"*.(#i)pk3(-.)\""; break;
            case ValueKind::AnyFile: action = message + "_files"; break;
            case ValueKind::JsonFile: action = message + "_files -g \"*.(#i)json(-.)\""; break;
            case ValueKind::Image: action = message + "_files -g \"*.(#i)(" + std::string(kImageEndings) + ")(-.)\""; break;
            case ValueKind::Choices:
                // Plain words go in parentheses. Joined ones need compadd with an empty suffix, so
                // that no space follows the '='.
                action = o.joined ? message + "{compadd -S \"\" -- " + joined(o.choices, " ") + "}"
                                  : message + "(" + joined(o.choices, " ") + ")";
                break;
            // A lone space as the action tells _arguments that a value is required but that there
            // is nothing to offer for it.
            case ValueKind::Free: action = message + " "; break;
        }
        // -o FILE and -oFILE; --out-dir DIR and --out-dir=DIR.
        std::vector<std::string> specs;
        for (const std::string& n : o.doc.names)
            specs.push_back(n + (o.kind == ValueKind::None ? "" : n.size() == 2 ? "+" : "="));
        const std::string repeat = o.repeatable ? "*" : "";
        // Several names share one description: -o and --output become '(-o
        // --output)'{-o+,--output=}', where the list in parentheses keeps the second from being
        // offered once the first is given. Both forms leave a single quote open, which the line
        // below closes after the action.
        const std::string names = specs.size() > 1
                                      ? "'(" + joined(o.doc.names, " ") + ")'" + repeat + "{" + joined(specs, ",") + "}'"
                                      : "'" + repeat + specs[0];
        out << "  " << names << what << action << "' \\\n";
    }
    // The spec for everything that is not an option. It comes last and has no backslash, which
    // ends the command.
    out << "  '*:model or folder:_files -g \"*.(#i)(" << kModelEndings << ")(-.)\"'\n";
}

// Writes one complete command per option. File suggestions are first switched off for the whole
// program with -f, so only what an option or the last line asks for is offered.
void printFish(const std::vector<CompletedOption>& options, std::ostream& out) {
    out << "# fish completion for tessaline-convert (printed by tessaline-convert --completion fish)\n"
           "# Folders, and the files whose names end in one of the endings (a regular expression's\n"
           "# alternatives), in any letter case.\n"
           "function __tessaline_convert_files --argument-names endings\n"
           "    set -l found (complete -C \"__fish_command_without_completions \"(commandline -ct))\n"
           "    string match -r -- '^.*/$' $found\n"
           "    string match -ri --entire -- \"\\\\.(?:$endings)\\$\" $found\n"
           "end\n"
           "complete -c tessaline-convert -f\n";
    for (const CompletedOption& o : options) {
        out << "complete -c tessaline-convert";
        // Fish wants names without their dashes: -o becomes "-s o" and --output becomes "-l
        // output". A length of 2 marks the short form.
        for (const std::string& n : o.doc.names) out << (n.size() == 2 ? " -s " + n.substr(1) : " -l " + n.substr(2));
        switch (o.kind) {
            case ValueKind::None: break;
            case ValueKind::Folder: out << " -x -a '(__fish_complete_directories (commandline -ct) \"\")'"; break;
            case ValueKind::FolderOrPk3: out << " -x -a '(__tessaline_convert_files pk3)'"; break;
            // -F turns file suggestions back on for this option, against the general -f above; -x
            // in the other cases asks for a value while keeping files out.
            case ValueKind::AnyFile: out << " -r -F"; break;
            case ValueKind::JsonFile: out << " -x -a '(__tessaline_convert_files json)'"; break;
            // The endings stand in double quotes because fish would otherwise take each '|' for a
            // pipe; single words such as pk3 need none.
            case ValueKind::Image: out << " -x -a '(__tessaline_convert_files \"" << kImageEndings << "\")'"; break;
            case ValueKind::Choices: out << " -x -a '" << joined(o.choices, " ") << "'"; break;
            case ValueKind::Free: out << " -x"; break;
        }
        out << " -d '" << shortDescription(o.doc.description) << "'\n";
    }
    out << "complete -c tessaline-convert -a '(__tessaline_convert_files \"" << kModelEndings << "\")'\n";
}

}  // namespace

// Returns false for a shell it does not know, with nothing written to out, so the caller can still
// report the error.
bool printCompletion(const CLI::App& app, const std::string& shell, std::ostream& out) {
    const std::vector<CompletedOption> options = completedOptions(app);
    if (shell == "bash") printBash(options, out);
    else if (shell == "zsh") printZsh(options, out);
    else if (shell == "fish") printFish(options, out);
    else return false;
    return true;
}

}  // namespace tess::cli
