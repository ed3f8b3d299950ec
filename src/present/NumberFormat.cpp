// SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "present/NumberFormat.h"

#include "platform/Rounding.h"

#include <cmath>

namespace vx {

namespace {

// |rounded value| as decimal digits, and whether it is negative.
QString magnitudeDigits(double value, bool &negative)
{
    // Non-finite input counts as zero, and a value that rounds to zero, even from below, leaves
    // negative false, so no "-0" is written.
    double r = std::isfinite(value) ? roundHalfEven(value) : 0.0;
    negative = r < 0;
    return QString::number(std::fabs(r), 'f', 0);
}

} // namespace

QString formatDigits(double value, int minDigits)
{
    bool negative = false;
    QString digits = magnitudeDigits(value, negative);
    // The sign is not counted in minDigits: formatDigits(-42, 4) pads "42" to "0042" and returns
    // "-0042".
    if (digits.size() < minDigits)
        digits = QString(minDigits - digits.size(), QLatin1Char('0')) + digits;
    return negative ? QLatin1Char('-') + digits : digits;
}

QString formatGrouped(double value)
{
    bool negative = false;
    const QString digits = magnitudeDigits(value, negative);
    QString out;
    const auto n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A comma goes before a digit when the count of digits from it to the end is a multiple of
        // three, so "1234567" gets commas before its second and fifth digits and becomes
        // "1,234,567".
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits[i];
    }
    return negative ? QLatin1Char('-') + out : out;
}

QString printItem(long long value)
{
    return (value < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + QString::number(value < 0 ? -value : value)
        + QLatin1Char(' ');
}

} // namespace vx
