#pragma once
// tessaline-convert's help and man page, made from the one list of options that parse() declares
// (as the shell completion is): an option added there appears in all of them.
#include <CLI/CLI.hpp>

#include <iosfwd>
#include <string>
#include <vector>

namespace tess::cli {

inline constexpr size_t kHelpWidth = 80;

// The text cut into lines of at most width columns (words longer than that stand alone), each
// after indent spaces; the first line after firstIndent.
std::string wrapText(const std::string& text, size_t width, size_t indent, size_t firstIndent);

// CLI11's help in lines of at most 80 columns: each option with its argument, then its
// description wrapped below; without CLI11's "Needs:" and "Excludes:" lists, which the
// descriptions say in words.
class HelpFormatter : public CLI::Formatter {
public:
    std::string make_description(const CLI::App* app) const override;
    std::string make_option(const CLI::Option* opt, bool is_positional) const override;
    std::string make_option_opts(const CLI::Option* opt) const override;
    std::string make_footer(const CLI::App* app) const override;
};

// The text after the options: exit status and examples.
std::string helpFooter();

// One option as the man page and the completion need it.
struct OptionDoc {
    std::vector<std::string> names;  // "-o", "--output"
    std::string argument;            // "FILE", empty for a flag
    std::string description;
};
std::vector<OptionDoc> optionDocs(const CLI::App& app);

// tessaline-convert.1 in roff (man) format.
void printManPage(const CLI::App& app, std::ostream& out);

}  // namespace tess::cli
