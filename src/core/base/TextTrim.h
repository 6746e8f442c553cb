#pragma once
#include <QString>

// Removes leading and trailing blanks and control characters (codes up to 32), the trimming
// every text comparison of the system uses (unlike QString::trimmed, which stops at
// Unicode white space and keeps other control characters).
inline QString trimBlanks(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= 32)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 32)
        --e;
    return s.mid(b, e - b);
}
