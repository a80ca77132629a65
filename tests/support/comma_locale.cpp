/*
 * Sets a comma-decimal locale for the process and undoes it: the constructor saves the old setting
 * and tries the installed locale before compiling one, and the destructor restores the setting
 * before removing what was compiled.
 */
#include "tests/support/comma_locale.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace tess::test {
namespace {

constexpr const char* kName = "de_DE.UTF-8";

bool takeCommaLocale() {
    if (!std::setlocale(LC_ALL, kName)) return false;
    const std::lconv* numbers = std::localeconv();
    return numbers && numbers->decimal_point && std::string(numbers->decimal_point) == ",";
}

}  // namespace

CommaDecimalLocale::CommaDecimalLocale() {
    const char* current = std::setlocale(LC_ALL, nullptr);
    // Copied at once, because a later setlocale call may overwrite the string it returned.
    previous_ = current ? current : "C";
    if (takeCommaLocale()) return;
    folder_ = (std::filesystem::temp_directory_path() / ("tess_locale_" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(folder_);
    const std::string command = "localedef -c -i de_DE -f UTF-8 '" + folder_ + "/" + kName + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        failure_ = "localedef could not compile de_DE.UTF-8 (Debian's locales package holds its sources)";
    else if (::setenv("LOCPATH", folder_.c_str(), 1) != 0 || !takeCommaLocale())
        failure_ = "the compiled de_DE.UTF-8 cannot be set, or its decimal point is no comma";
}

CommaDecimalLocale::~CommaDecimalLocale() {
    std::setlocale(LC_ALL, previous_.c_str());
    // An empty folder_ means the installed locale served, so LOCPATH was not touched.
    if (folder_.empty()) return;
    ::unsetenv("LOCPATH");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

}  // namespace tess::test
