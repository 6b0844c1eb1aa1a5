/*
 * Checks the numbered IRC colours against fixed tables: each entry's RGB value, the text colour
 * that contrasts with it, and the number found for an arbitrary colour. Each test slot runs once
 * per row of its data slot.
 */
#include "IrcColors.h"

#include <QtTest>

class TestIrcColors : public QObject
{
    Q_OBJECT

private slots:
    void palette_data();
    void palette();
    void nearest_data();
    void nearest();
};

void TestIrcColors::palette_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("textColor");

    // The row's position is the colour number, and text is itself a colour number: 0 is white text
    // and 1 is black. Orange, entry 7, thus expects black.
    const struct { const char* name; int text; } rows[] = {
        {"#ffffff", 1}, {"#000000", 0}, {"#000080", 0}, {"#008000", 0},
        {"#ff0000", 0}, {"#800000", 0}, {"#800080", 0}, {"#ffa500", 1},
        {"#ffff00", 1}, {"#00ff00", 1}, {"#008080", 0}, {"#00ffff", 1},
        {"#0000ff", 0}, {"#ff00ff", 0}, {"#808080", 0}, {"#c0c0c0", 1},
    };
    for (int n = 0; n < IrcColorCount; ++n)
        QTest::addRow("%d", n) << n << QString::fromLatin1(rows[n].name) << rows[n].text;
}

// Grey 14 sits just under the threshold: its luminance must truncate to 127.
void TestIrcColors::palette()
{
    QFETCH(int, number);
    QFETCH(QString, name);
    QFETCH(int, textColor);
    QCOMPARE(ircColorPalette.at(size_t(number)).name(), name);
    QCOMPARE(ircContrastingTextColor(number), textColor);
    if (number == 14)
        QCOMPARE(ircColorLuminance(number), 127);
}

void TestIrcColors::nearest_data()
{
    QTest::addColumn<QColor>("chosen");
    QTest::addColumn<int>("number");

    QTest::newRow("pure red") << QColor(255, 0, 0) << 4;
    QTest::newRow("near white") << QColor(250, 250, 250) << 0;
    // Red 64 is 64 away from black (0) and 64 from maroon (128), so entry 1 wins over entry 5.
    QTest::newRow("tie black and maroon goes low") << QColor(64, 0, 0) << 1;
    QTest::newRow("dark orange") << QColor(230, 150, 10) << 7;
    QTest::newRow("light grey") << QColor(200, 200, 200) << 15;
    // Each entry must find itself, which also fails if two entries share a colour.
    for (int n = 0; n < IrcColorCount; ++n)
        QTest::addRow("entry %d", n) << ircColorPalette.at(size_t(n)) << n;
}

void TestIrcColors::nearest()
{
    QFETCH(QColor, chosen);
    QFETCH(int, number);
    QCOMPARE(nearestIrcColor(chosen), number);
}

// No application object is created; QColor does not need one.
QTEST_APPLESS_MAIN(TestIrcColors)
#include "tst_irccolors.moc"
