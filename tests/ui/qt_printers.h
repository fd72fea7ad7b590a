#pragma once
// Readable QString values in failure messages. Every test source of this suite includes it
// before using QString in an assertion, so all of them print the same way.

#include <QString>

#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
