#pragma once
// Numbers as text for files and messages, always with a full stop for the decimal point and no
// digit grouping: the engine and scripts read the frame tables the same way whatever locale the
// desktop program or a library caller has set, and printf's "%f" follows LC_NUMERIC.
#include <cstdint>
#include <string>

namespace tess {

// As "%.<decimals>f" in the C locale: fixedText(14.5, 3) is "14.500".
std::string fixedText(double value, int decimals);

// As "%.<digits>g" in the C locale: generalText(0.000125, 4) is "0.000125", (1e7, 4) "1e+07".
std::string generalText(double value, int digits);

// fixedText without the zeros after the decimal point that say nothing: 15, 14.5, 14.286.
std::string trimmedText(double value, int decimals);

// The count with its noun, singular for one: countText(1, "frame", "frames") is "1 frame".
std::string countText(int64_t n, const char* one, const char* many);

}  // namespace tess
