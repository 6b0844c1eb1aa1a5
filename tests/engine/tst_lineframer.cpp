// The framer alone: the same bytes must give the same lines wherever the
// reads cut them, including at the long-line bound.

#include "LineFramer.h"

#include <QByteArrayView>
#include <QStringList>
#include <QTest>

#include <set>
#include <vector>

namespace {

// Feeds byte streams to LineFramer in pieces and checks that the lines and over-long reports do
// not depend on where the pieces end. Each data row is framed whole, then with one cut, then with
// two, by helpers that drain each read's Lines into a Framed for comparison. Separate tests cover
// clear(), Lines objects read after later feeds, and views that point into the read itself. Within
// a run one framer takes the reads in stream order, since it carries the unfinished line from one
// to the next.
constexpr int Max = LineFramer::MaxLineBytes;
// Inputs up to this size are cut at every position and every pair of positions.
constexpr qsizetype ShortInput = 64;

// What a whole run of reads produced. Lines are compared in order, but over-long lines only by
// count, so where one fell among the others is not checked.
struct Framed
{
    QStringList lines;
    int overLong = 0;

    bool operator==(const Framed &other) const
    {
        return lines == other.lines && overLong == other.overLong;
    }
    bool operator!=(const Framed &other) const { return !(*this == other); }
};

// A PRIVMSG line of exactly `length` bytes.
QByteArray lineOfLength(int length)
{
    // The head is 12 bytes, so `length` must be at least 12. The CR LF is not part of the length;
    // callers append it.
    const QByteArray head = "PRIVMSG #c :";
    return head + QByteArray(length - head.size(), 'x');
}

QString text(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

// Drains one read's lines until End, adding to `out` so that several reads can share one result.
// Each view is decoded to a QString before the next call reuses it.
void collect(LineFramer::Lines &lines, Framed *out)
{
    QByteArrayView line;
    for (;;) {
        const LineFramer::Cut cut = lines.next(&line);
        if (cut == LineFramer::Cut::End)
            return;
        if (cut == LineFramer::Cut::OverLong)
            ++out->overLong;
        else
            out->lines << QString::fromUtf8(line);
    }
}

// Feeds `bytes` cut at `cuts` (ascending), one read per piece.
Framed frame(const QByteArray &bytes, const std::vector<qsizetype> &cuts)
{
    // One framer serves all the pieces. With the cut {2}, "A\r\nB\r\n" arrives as "A\r" and
    // "\nB\r\n", and the first line can only end if the CR is remembered.
    LineFramer framer;
    Framed out;
    qsizetype from = 0;
    std::vector<qsizetype> ends = cuts;
    ends.push_back(bytes.size());
    for (const qsizetype end : ends) {
        // The sliced piece is a temporary that is gone before collect() runs, so this also relies
        // on Lines keeping alive the bytes its views point to.
        LineFramer::Lines lines = framer.feed(bytes.sliced(from, end - from));
        collect(lines, &out);
        from = end;
    }
    return out;
}

// Sizes rather than the lines themselves: a line may be 64 KiB long.
QString describe(const Framed &framed)
{
    QStringList sizes;
    for (const QString &line : framed.lines)
        sizes << QString::number(line.size());
    return QStringLiteral("lines of %1 characters, %2 over-long")
        .arg(sizes.join(QStringLiteral(", ")), QString::number(framed.overLong));
}

// Where a long input is cut: near its start and end, near every line's
// start, CR LF and each multiple of the bound within it, and a few places
// in between.
std::vector<qsizetype> cutPositions(const QByteArray &bytes)
{
    std::set<qsizetype> near{0, bytes.size(), bytes.size() / 3, bytes.size() / 2,
                             2 * bytes.size() / 3};
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype crLf = bytes.indexOf("\r\n", start);
        const qsizetype end = crLf < 0 ? bytes.size() : crLf;
        // For a line of 2 * Max + 10 bytes this marks offsets 0, Max and 2 * Max from its start;
        // the CR LF is added separately below.
        for (qsizetype at = start; at <= end; at += Max)
            near.insert(at);
        near.insert(end);
        // Steps over the CR LF. When none was found, `end` is the input size and this ends the
        // loop.
        start = end + 2;
    }
    std::set<qsizetype> positions;
    for (const qsizetype at : near) {
        // Three bytes either side covers the cuts before, inside and after a CR LF, and just under
        // and over the bound. Offsets 0 and size are left out because they would only make an
        // empty read. The set drops duplicates and sorts, which gives frame() the ascending order
        // it needs.
        for (qsizetype d = -3; d <= 3; ++d) {
            if (at + d > 0 && at + d < bytes.size())
                positions.insert(at + d);
        }
    }
    return {positions.cbegin(), positions.cend()};
}

// Every cut that leaves both pieces non-empty: 6 bytes give positions 1 to 5, and so 10 pairs.
std::vector<qsizetype> everyPosition(const QByteArray &bytes)
{
    std::vector<qsizetype> positions;
    for (qsizetype at = 1; at < bytes.size(); ++at)
        positions.push_back(at);
    return positions;
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data supplies the rows
// for the one it is named after.
class TestLineFramer : public QObject
{
    Q_OBJECT

private slots:
    void sameLinesHoweverCut_data();
    void sameLinesHoweverCut();
    void clearForgetsTheUnfinishedLine_data();
    void clearForgetsTheUnfinishedLine();
    void linesOutliveTheNextRead();
    void completeLinesKeepTheReadsBytes();
};

void TestLineFramer::sameLinesHoweverCut_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("overLong");

    QTest::newRow("a line") << QByteArray("PRIVMSG #c :hello\r\n")
                            << QStringList{QStringLiteral("PRIVMSG #c :hello")} << 0;
    QTest::newRow("two lines") << QByteArray("A\r\nB\r\n")
                               << QStringList{QStringLiteral("A"), QStringLiteral("B")} << 0;
    QTest::newRow("several lines")
        << QByteArray("A\r\nB\r\nC\r\n")
        << QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")} << 0;
    // The empty line is dropped: it is neither handed on nor counted as over-long.
    QTest::newRow("empty line between lines")
        << QByteArray("A\r\n\r\nB\r\n") << QStringList{QStringLiteral("A"), QStringLiteral("B")} << 0;
    QTest::newRow("lone LF stays in the line")
        << QByteArray("A\nB\r\n") << QStringList{QStringLiteral("A\nB")} << 0;
    QTest::newRow("lone CR stays in the line")
        << QByteArray("A\rB\r\n") << QStringList{QStringLiteral("A\rB")} << 0;
    // Only the last CR belongs to the line end. A read that stops after the first CR must not
    // settle yet whether that CR is content.
    QTest::newRow("CR before the CR LF stays in the line")
        << QByteArray("A\r\r\nB\r\n") << QStringList{QStringLiteral("A\r"), QStringLiteral("B")} << 0;
    QTest::newRow("unfinished line is held back")
        << QByteArray("A\r\nB") << QStringList{QStringLiteral("A")} << 0;
    // A cut can fall between C3 and A9, so the bytes have to be joined before they are decoded.
    QTest::newRow("2-byte UTF-8 character")
        << QByteArray("PRIVMSG #c :caf\xC3\xA9\r\n")
        << QStringList{QStringLiteral("PRIVMSG #c :caf\u00e9")} << 0;
    QTest::newRow("4-byte UTF-8 character")
        << QByteArray("X \xF0\x9F\x98\x80\r\n")
        << QStringList{QStringLiteral("X ") + QString::fromUcs4(U"\U0001F600", 1)} << 0;

    const QByteArray under = lineOfLength(Max - 1);
    const QByteArray exact = lineOfLength(Max);
    const QByteArray over = lineOfLength(Max + 1);
    const QString b = QStringLiteral("B");
    QTest::newRow("one byte under the bound")
        << under + "\r\nB\r\n" << QStringList{text(under), b} << 0;
    QTest::newRow("exactly the bound") << exact + "\r\nB\r\n" << QStringList{text(exact), b} << 0;
    QTest::newRow("one byte over the bound") << over + "\r\nB\r\n" << QStringList{b} << 1;
    QTest::newRow("far over the bound, then a short line")
        << lineOfLength(Max + 1000) + "\r\nB\r\n" << QStringList{b} << 1;
    QTest::newRow("short line, over-long line, short line")
        << "A\r\n" + lineOfLength(Max + 5) + "\r\nB\r\n" << QStringList{QStringLiteral("A"), b} << 1;
    // However far a line runs past the bound, it counts as one over-long line, and the line after
    // it still arrives.
    QTest::newRow("over twice the bound")
        << lineOfLength(2 * Max + 10) + "\r\nB\r\n" << QStringList{b} << 1;
    QTest::newRow("two over-long lines in a row")
        << over + "\r\n" + over + "\r\nB\r\n" << QStringList{b} << 2;
    // The content is Max - 1 bytes plus a CR, exactly Max, so it is still accepted.
    QTest::newRow("lone CR as the last byte at the bound")
        << under + "\r\r\nB\r\n" << QStringList{text(under + '\r'), b} << 0;
    // Here the extra CR makes Max + 1 bytes. After a read ending in that CR the framer cannot tell
    // yet: an LF next would make the line exactly Max long, but another CR makes it over-long.
    QTest::newRow("lone CR one byte past the bound")
        << exact + "\r\r\nB\r\n" << QStringList{b} << 1;
}

void TestLineFramer::sameLinesHoweverCut()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QFETCH(int, overLong);
    const Framed expected{lines, overLong};

    // The uncut input comes first, so a wrong expectation shows up apart from any trouble with
    // cuts.
    const Framed whole = frame(bytes, {});
    QVERIFY2(whole == expected, qPrintable(describe(whole)));

    const bool isShort = bytes.size() <= ShortInput;
    const std::vector<qsizetype> positions = isShort ? everyPosition(bytes) : cutPositions(bytes);
    for (size_t i = 0; i < positions.size(); ++i) {
        const Framed two = frame(bytes, {positions[i]});
        if (two != expected)
            QFAIL(qPrintable(QStringLiteral("cut at %1: %2").arg(QString::number(positions[i]),
                                                                  describe(two))));
        // Starting at i + 1 keeps each pair ascending and tries it once. Two cuts also give a
        // middle read that may hold neither the start nor the end of a line.
        for (size_t j = i + 1; j < positions.size(); ++j) {
            const Framed three = frame(bytes, {positions[i], positions[j]});
            if (three != expected)
                QFAIL(qPrintable(QStringLiteral("cut at %1 and %2: %3")
                                     .arg(QString::number(positions[i]),
                                          QString::number(positions[j]), describe(three))));
        }
    }
}

void TestLineFramer::clearForgetsTheUnfinishedLine_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("part of a line") << QByteArray("PRIVMSG #c :hal") << QByteArray("A\r\n")
                                    << QStringList{QStringLiteral("A")};
    // With the CR forgotten, the LF is ordinary content and opens the next line. Had it been kept,
    // the lines would be "A" and "B".
    QTest::newRow("CR of a CR LF") << QByteArray("A\r") << QByteArray("\nB\r\n")
                                   << QStringList{QStringLiteral("\nB")};
    // The old line is already past the bound with no CR LF seen. Without clear(), "B" would be
    // taken as its tail and lost.
    QTest::newRow("rest of a discarded line")
        << lineOfLength(Max + 1) << QByteArray("B\r\nC\r\n")
        << QStringList{QStringLiteral("B"), QStringLiteral("C")};
}

// As a new connection does: nothing of the old stream leaks into the new one.
void TestLineFramer::clearForgetsTheUnfinishedLine()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(QStringList, lines);
    LineFramer framer;
    framer.feed(before);
    framer.clear();

    Framed out;
    LineFramer::Lines next = framer.feed(after);
    collect(next, &out);
    QCOMPARE(out.lines, lines);
    // An over-long line from before clear() must not be reported by a later read.
    QCOMPARE(out.overLong, 0);
}

// A receiver may run the event loop while lines are handed on, so more reads
// (or a new connection) can reach the framer before the lines are all taken.
void TestLineFramer::linesOutliveTheNextRead()
{
    LineFramer framer;
    LineFramer::Lines first = framer.feed(QByteArray("A\r\nB\r\nC"));
    // "C" was left unfinished by the first read, so it comes out of this one, ahead of "D".
    LineFramer::Lines second = framer.feed(QByteArray("\r\nD\r\n"));
    framer.clear();
    // The result is dropped on purpose: "E" must not turn up in the Lines objects taken earlier.
    framer.feed(QByteArray("E\r\n"));

    Framed out;
    collect(first, &out);
    collect(second, &out);
    QCOMPARE(out.lines, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                     QStringLiteral("D")}));
}

// With nothing unfinished before it, a read's complete lines are handed on
// from the read's own bytes.
void TestLineFramer::completeLinesKeepTheReadsBytes()
{
    const QByteArray read("A\r\nBC\r\npartial");
    LineFramer framer;
    LineFramer::Lines lines = framer.feed(read);

    QByteArrayView line;
    QCOMPARE(lines.next(&line), LineFramer::Cut::Line);
    // Compares addresses, not contents, so a copy of the line would fail here.
    QCOMPARE(line.data(), read.constData());
    QCOMPARE(lines.next(&line), LineFramer::Cut::Line);
    // "A\r\n" takes 3 bytes, so "BC" starts at offset 3. The pointer says nothing about the
    // length, which the next check covers.
    QCOMPARE(line.data(), read.constData() + 3);
    QCOMPARE(line, QByteArrayView("BC"));
    // "partial" has no CR LF yet, so it is not handed on.
    QCOMPARE(lines.next(&line), LineFramer::Cut::End);
}

QTEST_GUILESS_MAIN(TestLineFramer)
#include "tst_lineframer.moc"
