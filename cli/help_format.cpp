/*
 * Renders the options declared on a CLI::App in two ways: as wrapped --help text and as a roff man
 * page. The HelpFormatter overrides shape CLI11's own help and wrap descriptions with wrapText,
 * while optionDocs collects names, arguments and descriptions as plain data that printManPage
 * escapes and prints. Both ways share the exit status and example constants, so those hold plain
 * text, and each way adds its own wrapping or escapes.
 */
#include "cli/help_format.h"

#include <ostream>
#include <sstream>

#include "cli/cli_support.h"

namespace tess::cli {
namespace {

constexpr size_t kOptionIndent = 2;
// Leaves 80 - 26 = 54 columns of each help line for the description.
constexpr size_t kDescriptionColumn = 26;

// The examples, shared by --help and the man page: command, then what it does.
const std::pair<const char*, const char*> kExamples[] = {
    {"tessaline-convert unit.mdx", "writes unit.md3 beside it, ready for the game: sequence 0, every geoset"},
    {"tessaline-convert --info unit.mdx", "what the model holds (--json for JSON)"},
    {"tessaline-convert unit.mdx --sequences all -o out/unit.md3", "every sequence, with its frame tables"},
    {"tessaline-convert unit.mdx --sequences all --package unit.pk3",
     "the same with its skin, shader script and textures, zipped for the game"},
    {"tessaline-convert unit.mdx --package unit.pk3 --player unit",
     "a player model: lower, upper and head, animation.cfg, skins and icon"},
    {"tessaline-convert unit.mdx --plain", "the MD3 the desktop program's \"Convert To MD3\" writes"},
    {"tessaline-convert --out-dir out --report out/report.json models/",
     "every *.mdx under models/, mirrored under out/, on every core"},
    {"tessaline-convert --check -j 8 out/", "checks every MD3 under out/"},
    {"tessaline-convert - -o - < unit.mdx > unit.md3", "standard input to standard output"},
};

const char* kExitStatus =
    "Exit status: 0 done, 1 the model was refused before anything was written (nothing to draw, more frames than "
    "--max-frames, larger than --max-ratio allows, no player to cut from it, a name another model has), 2 wrong "
    "command line, 3 an input cannot be read, 4 no such sequence, "
    "geoset, attachment or game animation, 5 an output cannot be written, 6 --check found what engines refuse or get "
    "wrong, 7 --strict and data was lost. Over several inputs, the highest of their statuses; a model with nothing "
    "to draw is skipped there.";

// Works character by character on the original text, so a backslash it has added is never escaped
// again: "-o" becomes "\-o".
std::string roffEscape(const std::string& text) {
    std::string s;
    for (char c : text) {
        if (c == '\\') s += "\\e";
        else if (c == '-') s += "\\-";
        else s += c;
    }
    // A line starting with a dot or a quote would be read as a request.
    if (!s.empty() && (s[0] == '.' || s[0] == '\'')) s = "\\&" + s;
    return s;
}

std::string joined(const std::vector<std::string>& names, const char* separator) {
    std::string s;
    for (const std::string& n : names) s += (s.empty() ? "" : separator) + n;
    return s;
}

}  // namespace

// Splits at whitespace, so runs of spaces and line breaks in the text become single spaces. The
// width includes the indent. Text without words still gives one line, the first indent and a line
// break, so the result is never empty.
std::string wrapText(const std::string& text, size_t width, size_t indent, size_t firstIndent) {
    std::string out, line(firstIndent, ' ');
    std::istringstream words(text);
    std::string word;
    bool lineEmpty = true;
    while (words >> word) {
        // The 1 is the space before the word: after 70 characters a 9-letter word makes exactly 80
        // and stays, a 10-letter one wraps. Without the lineEmpty test an overlong word would
        // first push out a line of bare indent.
        if (!lineEmpty && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line.assign(indent, ' ');
            lineEmpty = true;
        }
        if (!lineEmpty) line += ' ';
        line += word;
        lineEmpty = false;
    }
    return out + line + "\n";
}

std::string HelpFormatter::make_description(const CLI::App* app) const {
    return wrapText(app->get_description(), kHelpWidth, 0, 0);
}

// A non-empty result begins with a space, which make_option needs after the name and optionDocs
// cuts off again. Text set on the option wins over its type name; type size 0 marks a flag, which
// takes no argument.
std::string HelpFormatter::make_option_opts(const CLI::Option* opt) const {
    if (!opt->get_option_text().empty()) return " " + opt->get_option_text();
    if (opt->get_type_size() == 0) return {};
    std::string s = " " + opt->get_type_name();
    if (opt->get_expected_max() == CLI::detail::expected_max_vector_size) s += " ...";
    return s;
}

std::string HelpFormatter::make_option(const CLI::Option* opt, bool is_positional) const {
    const std::string name = std::string(kOptionIndent, ' ') + make_option_name(opt, is_positional) +
                             (is_positional ? "" : make_option_opts(opt));
    // The text starts with 26 spaces even when the description is empty, so a name of up to 24
    // characters can overwrite them and keep two spaces before the description. A name of 25 gets
    // its own line, with the description below.
    std::string text = wrapText(make_option_desc(opt), kHelpWidth, kDescriptionColumn, kDescriptionColumn);
    if (name.size() + 2 <= kDescriptionColumn) return text.replace(0, name.size(), name);
    return name + "\n" + text;
}

std::string HelpFormatter::make_footer(const CLI::App* app) const { return app->get_footer() + "\n"; }

std::string helpFooter() {
    std::string s = wrapText(kExitStatus, kHelpWidth, 0, 0) + "\nExamples:\n";
    for (const auto& [command, what] : kExamples) s += "  " + std::string(command) + "\n" + wrapText(what, kHelpWidth, 6, 6);
    // wrapText ends with a line break and make_footer adds another, so the last one is dropped
    // here.
    s.pop_back();
    return s;
}

std::vector<OptionDoc> optionDocs(const CLI::App& app) {
    HelpFormatter formatter;
    std::vector<OptionDoc> docs;
    for (const CLI::Option* opt : app.get_options()) {
        if (opt->get_group().empty() || opt->get_positional()) continue;  // hidden, or the inputs
        OptionDoc d;
        for (const std::string& s : opt->get_snames()) d.names.push_back("-" + s);
        for (const std::string& l : opt->get_lnames()) d.names.push_back("--" + l);
        d.argument = formatter.make_option_opts(opt);
        if (!d.argument.empty()) d.argument.erase(0, 1);
        d.description = opt->get_description();
        docs.push_back(std::move(d));
    }
    return docs;
}

// The fixed strings already carry their roff escapes; text from the app and the shared constants
// goes through roffEscape instead.
void printManPage(const CLI::App& app, std::ostream& out) {
    out << ".TH TESSALINE-CONVERT 1 \"\" \"tessaline " << TESS_VERSION << "\" \"User Commands\"\n"
        << ".SH NAME\ntessaline\\-convert \\- convert Warcraft III models (MDX) into Quake III models (MD3)\n"
        << ".SH SYNOPSIS\n.B tessaline\\-convert\n[\\fIOPTIONS\\fR] \\fIINPUT\\fR...\n.br\n"
        << ".B tessaline\\-convert \\-\\-texture\n\\fIIN\\fR \\fB\\-o\\fR \\fIOUT\\fR\n"
        << ".SH DESCRIPTION\n" << roffEscape(app.get_description()) << "\n.PP\n"
        << "Each INPUT is an MDX file or a folder, searched recursively for files ending in .mdx in any letter "
           "case (with \\fB\\-\\-check\\fR, .md3). Several models are converted at once, one per core; a model that "
           "fails never stops the others. On a terminal a progress line is drawn on standard error, elsewhere one "
           "line per model, and a summary at the end.\n"
        << ".SH OPTIONS\n";
    for (const OptionDoc& d : optionDocs(app)) {
        // .TP takes the next input line as the tag and what follows as its indented body, so names
        // and argument stay on one line and the description begins a new one.
        out << ".TP\n";
        std::vector<std::string> bold;
        // Escaped before the font marks are added; the other way round, the backslashes of \fB and
        // \fR would be printed as text.
        for (const std::string& n : d.names) bold.push_back("\\fB" + roffEscape(n) + "\\fR");
        out << joined(bold, ", ");
        if (!d.argument.empty()) out << " \\fI" << roffEscape(d.argument) << "\\fR";
        out << "\n" << roffEscape(d.description) << "\n";
    }
    out << ".SH EXIT STATUS\n" << roffEscape(kExitStatus) << "\n.SH EXAMPLES\n";
    for (const auto& [command, what] : kExamples)
        out << ".TP\n.B " << roffEscape(command) << "\n" << roffEscape(what) << "\n";
    out << ".SH SEE ALSO\n.BR tessaline (1)\n";
}

}  // namespace tess::cli
