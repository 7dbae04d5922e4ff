#include "orphans/Characters.h"

#include <QTextBoundaryFinder>

namespace lintbrook::characters {

namespace {

// Printable ASCII never combines with a neighbour ("\r\n" does, hence not all of ASCII), so
// such text has one cluster per code unit. Names of Library entries mostly are like that, and
// the matcher counts characters in a loop.
bool isPlainAscii(const QString& text) {
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

// Other_Uppercase (PropList.txt, Unicode 15): code points that are upper-case without being
// letters of category Lu, which is all QChar::isUpper() knows.
bool isOtherUppercase(char32_t ucs4) {
    return (ucs4 >= 0x2160 && ucs4 <= 0x216F) || (ucs4 >= 0x24B6 && ucs4 <= 0x24CF) ||
           (ucs4 >= 0x1F130 && ucs4 <= 0x1F149) || (ucs4 >= 0x1F150 && ucs4 <= 0x1F169) ||
           (ucs4 >= 0x1F170 && ucs4 <= 0x1F189);
}

} // namespace

int count(const QString& text) {
    if (isPlainAscii(text))
        return static_cast<int>(text.size());
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int clusters = 0;
    while (finder.toNextBoundary() != -1)
        ++clusters;
    return clusters;
}

QString droppingLast(const QString& text, int n) {
    if (isPlainAscii(text))
        return text.size() > n ? text.left(text.size() - n) : QString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    for (int i = 0; i < n; ++i)
        if (finder.toPreviousBoundary() <= 0)
            return {};
    return text.left(finder.position());
}

bool startsWithUppercase(const QString& text) {
    if (text.isEmpty())
        return false;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    const char32_t first = text.at(0).isHighSurrogate() && text.size() > 1
                               ? QChar::surrogateToUcs4(text.at(0), text.at(1))
                               : text.at(0).unicode();
    const qsizetype firstLength = QChar::requiresSurrogates(first) ? 2 : 1;
    if (end != firstLength)
        return false; // a cluster of several code points (a letter with a combining mark)
    return QChar::isUpper(first) || isOtherUppercase(first);
}

} // namespace lintbrook::characters
