#pragma once
// A locale whose decimal point is a comma, set for the whole process while the object lives, as
// the desktop program's toolkit sets the user's locale at start. The system's de_DE.UTF-8 when it
// is installed, else one compiled with localedef (Debian's locales package) into a folder of its
// own that LOCPATH names.
#include <string>

namespace tess::test {

class CommaDecimalLocale {
public:
    CommaDecimalLocale();
    ~CommaDecimalLocale();
    CommaDecimalLocale(const CommaDecimalLocale&) = delete;
    CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

    // Empty when the locale is in force, else why it could not be had.
    const std::string& failure() const { return failure_; }

private:
    std::string previous_;  // the LC_ALL setting to go back to
    std::string folder_;    // the compiled locale's folder, removed at the end; empty when none
    std::string failure_;
};

}  // namespace tess::test
