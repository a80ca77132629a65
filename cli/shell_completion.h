#pragma once
// tessaline-convert's shell completion for bash, zsh and fish, made from the options parse()
// declares: what each option's value is (a folder, a file of a kind, a number, one of a few words)
// follows from its argument's name, so a new option completes as its neighbours do.
#include <CLI/CLI.hpp>

#include <iosfwd>
#include <string>

namespace tess::cli {

// The shells printCompletion knows, for messages: "bash, zsh or fish".
inline constexpr const char* kCompletionShells = "bash, zsh or fish";

// The completion script for "bash", "zsh" or "fish"; false for another shell.
bool printCompletion(const CLI::App& app, const std::string& shell, std::ostream& out);

}  // namespace tess::cli
