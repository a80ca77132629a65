#pragma once
// Sine and cosine that give the same bits on every machine and library, for generated models whose
// bytes are committed or compared: a Taylor series after reduction to [-pi/2, pi/2].
namespace tess::test {

inline constexpr double kPi = 3.14159265358979323846;

inline double steadySine(double x) {
    while (x > kPi) x -= 2 * kPi;
    while (x < -kPi) x += 2 * kPi;
    if (x > kPi / 2) x = kPi - x;
    if (x < -kPi / 2) x = -kPi - x;
    double term = x, sum = x;
    for (int n = 1; n < 12; ++n) {
        term = -term * x * x / ((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

inline double steadyCosine(double x) { return steadySine(x + kPi / 2); }

}  // namespace tess::test
