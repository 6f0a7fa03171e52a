/*
 * Fills the markers of a diagnostic in one pass over the pattern; inserted arguments are not
 * scanned again.
 */
#include "hardware/TaskRules.h"

namespace TaskRules {

QString fill(const char* text, const Arguments& arguments)
{
    const QString pattern = QString::fromLatin1(text);
    QString filled;
    filled.reserve(pattern.size());
    for (int i = 0; i < pattern.size(); ++i) {
        int number = 0;
        int end = i + 1;
        if (pattern.at(i) == QLatin1Char('%')) {
            // Markers run from %1 to %99, as QString::arg reads them.
            for (; end < pattern.size() && end < i + 3 && pattern.at(end).isDigit(); ++end)
                number = number * 10 + pattern.at(end).digitValue();
        }
        // With two arguments "%3", "%0" and a lone "%" stay as written; with twelve, "%123" gives
        // the twelfth followed by "3".
        if (number >= 1 && number <= arguments.size()) {
            filled += arguments.at(number - 1);
            i = end - 1;
        } else {
            filled += pattern.at(i);
        }
    }
    return filled;
}

} // namespace TaskRules
