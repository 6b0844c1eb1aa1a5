// Which stretches of a chat line are drawn as emoji, without a window.

#include "EmojiRuns.h"

#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(QList<TextRun>)

namespace QTest {
template<>
char* toString(const QList<TextRun>& runs)
{
    QStringList parts;
    for (const TextRun& r : runs)
        parts << u"%1+%2"_s.arg(r.start).arg(r.length);
    return QTest::toString(parts.join(u' '));
}
} // namespace QTest

class TestEmojiRuns : public QObject
{
    Q_OBJECT

private slots:
    void runs_data();
    void runs();
};

void TestEmojiRuns::runs_data()
{
    using Runs = QList<TextRun>;
    QTest::addColumn<QString>("text");
    QTest::addColumn<Runs>("runs");
    QTest::newRow("none") << u"plain text, 123 #x * ©"_s << Runs{};
    QTest::newRow("empty") << QString() << Runs{};
    QTest::newRow("three in a row") << u"😀🎉👍"_s << Runs{{0, 6}};
    QTest::newRow("among words") << u"ok 😀 fine 👍!"_s << Runs{{3, 2}, {11, 2}};
    QTest::newRow("skin tone") << u"a👍🏽b"_s << Runs{{1, 4}};
    QTest::newRow("joined family") << u"👨‍👩‍👧"_s << Runs{{0, 8}};
    QTest::newRow("flag") << u"🇩🇪 x"_s << Runs{{0, 4}};
    QTest::newRow("keycap") << u"1️⃣2"_s << Runs{{0, 3}};
    QTest::newRow("text heart as emoji") << u"I ❤️ it"_s << Runs{{2, 2}};
    QTest::newRow("text heart stays text") << u"I ❤ it"_s << Runs{};
    QTest::newRow("emoji asked to be text") << u"⌚︎ ⌚"_s << Runs{{3, 1}};
    QTest::newRow("emoji in the basic plane") << u"⚡✅⭐"_s << Runs{{0, 3}};
    QTest::newRow("rainbow flag") << u"🏳️‍🌈"_s << Runs{{0, 6}};
    QTest::newRow("Hebrew and arrows stay text") << u"שלום → ↔ ★"_s << Runs{};
    QTest::newRow("lone surrogate") << u"a\xD83D b"_s << Runs{};
}

void TestEmojiRuns::runs()
{
    QFETCH(QString, text);
    QFETCH(QList<TextRun>, runs);
    QCOMPARE(emojiRuns(text), runs);
}

QTEST_APPLESS_MAIN(TestEmojiRuns)
#include "tst_emojiruns.moc"
