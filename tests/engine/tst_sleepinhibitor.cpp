/*
 * Checks that sleep is inhibited by at most one handle at a time and that each handle is given
 * back. Most tests put a fake backend under a SleepInhibitor and share a Ledger with it: the test
 * sets how requests are answered, the backend records what it was asked, and the test reads the
 * record. Requests can be parked in the Ledger and answered later, even after the inhibitor is
 * gone. The engine tests drive the same pair through an IRCConnection and a fake server, and the
 * last test uses the platform's own backend.
 */
#include "FakeIrcServer.h"
#include "IRCConnection.h"
#include "SleepInhibitor.h"

#include <QDBusConnection>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace {

// What a fake backend was asked. It outlives the backend, which the inhibitor owns.
struct Ledger
{
    // Succeed and Fail call back from inside acquire(); Later parks the callback until
    // answerWaiting().
    enum class Answer { Succeed, Fail, Later };

    Answer answer = Answer::Succeed;
    int acquires = 0;
    // Keeps every release call in order, repeats included, while `held` is a set. A handle
    // released twice would go unseen in `held` but show here as a size of 2.
    std::vector<qint64> released;
    std::set<qint64> held;
    // The highest number held at one time, which reveals an overlap that is over by the time the
    // test looks.
    size_t mostHeld = 0;
    std::vector<std::function<void(qint64)>> waiting;
    // Raised before use, so the first handle is 101. Handles stay clear of -1, the answer that
    // means failure.
    qint64 lastHandle = 100;

    // Answers the oldest request that is still waiting.
    void answerWaiting(bool success)
    {
        QVERIFY(!waiting.empty());
        // Taken off the list before it is called, so a callback that asks the backend again can
        // append to the list without disturbing this one.
        auto done = waiting.front();
        waiting.erase(waiting.begin());
        done(success ? grant() : -1);
    }

    qint64 grant()
    {
        const qint64 handle = ++lastHandle;
        held.insert(handle);
        mostHeld = std::max(mostHeld, held.size());
        return handle;
    }
};

class FakeBackend : public SleepInhibitorBackend
{
public:
    // The ledger is borrowed, so it must outlive the backend. The tests declare it before the
    // inhibitor, which is therefore destroyed first.
    explicit FakeBackend(Ledger *ledger)
        : m_ledger(ledger)
    {
    }

    void acquire(std::function<void(qint64)> done) override
    {
        ++m_ledger->acquires;
        switch (m_ledger->answer) {
        case Ledger::Answer::Succeed:
            done(m_ledger->grant());
            break;
        case Ledger::Answer::Fail:
            done(-1);
            break;
        case Ledger::Answer::Later:
            m_ledger->waiting.push_back(std::move(done));
            break;
        }
    }

    void release(qint64 handle) override
    {
        m_ledger->released.push_back(handle);
        // Erasing an unknown handle does nothing, so a wrong release leaves the right handle in
        // `held`.
        m_ledger->held.erase(handle);
    }

private:
    Ledger *m_ledger;
};

std::unique_ptr<SleepInhibitor> makeInhibitor(Ledger *ledger)
{
    return std::make_unique<SleepInhibitor>(std::make_unique<FakeBackend>(ledger));
}

} // namespace

class TestSleepInhibitor : public QObject
{
    Q_OBJECT

private slots:
    void acquireHoldsOne();
    void releaseWithoutHoldingDoesNothing();
    void destructorReleases();
    void lateSuccessAfterReleaseIsReleased();
    void acquireAgainWhileAnswerIsOnItsWay();
    void failureLeavesNothingHeld_data();
    void failureLeavesNothingHeld();
    void lateAnswerAfterDestructionIsHarmless();

    void engineHoldsWhileConnected_data();
    void engineHoldsWhileConnected();
    void engineHoldsOneAcrossReplacedConnection();

    void defaultBackendDoesNotBlock();

private:
    // The engine deletes its inhibitor, so the test watches it through a QPointer, which turns
    // null at that moment.
    struct Connected
    {
        std::unique_ptr<IRCConnection> engine;
        QPointer<SleepInhibitor> inhibitor;
    };
    void connectEngine(FakeIrcServer &server, Ledger *ledger, Connected &out);
};

void TestSleepInhibitor::acquireHoldsOne()
{
    Ledger ledger;
    auto inhibitor = makeInhibitor(&ledger);
    QVERIFY(!inhibitor->isHeld());

    inhibitor->acquire();
    QVERIFY(inhibitor->isHeld());
    // Already held, so this must not reach the backend: the count stays at 1.
    inhibitor->acquire();
    QCOMPARE(ledger.acquires, 1);
    QCOMPARE(ledger.held.size(), size_t(1));

    inhibitor->release();
    QVERIFY(!inhibitor->isHeld());
    QVERIFY(ledger.held.empty());
    // Nothing is held any more, so this second release must not be passed on either.
    inhibitor->release();
    QCOMPARE(ledger.released.size(), size_t(1));

    // Released, it can be taken again.
    inhibitor->acquire();
    QVERIFY(inhibitor->isHeld());
    QCOMPARE(ledger.acquires, 2);
    QCOMPARE(ledger.mostHeld, size_t(1));
}

void TestSleepInhibitor::releaseWithoutHoldingDoesNothing()
{
    Ledger ledger;
    auto inhibitor = makeInhibitor(&ledger);
    inhibitor->release();
    QVERIFY(ledger.released.empty());
    QCOMPARE(ledger.acquires, 0);
}

void TestSleepInhibitor::destructorReleases()
{
    Ledger ledger;
    auto inhibitor = makeInhibitor(&ledger);
    inhibitor->acquire();
    QVERIFY(inhibitor->isHeld());
    inhibitor.reset();
    QVERIFY(ledger.held.empty());
    QCOMPARE(ledger.released.size(), size_t(1));
}

void TestSleepInhibitor::lateSuccessAfterReleaseIsReleased()
{
    Ledger ledger;
    ledger.answer = Ledger::Answer::Later;
    auto inhibitor = makeInhibitor(&ledger);

    inhibitor->acquire();
    QVERIFY(inhibitor->isPending());
    QVERIFY(!inhibitor->isHeld());
    // There is no handle to give back yet. The inhibitor has to remember the release and apply it
    // when the answer comes.
    inhibitor->release();

    // Handle 101 is granted only now and must go straight back, or the machine would be kept awake
    // with nobody left to release it.
    ledger.answerWaiting(true);
    QVERIFY(!inhibitor->isHeld());
    QVERIFY(!inhibitor->isPending());
    QVERIFY(ledger.held.empty());
    QCOMPARE(ledger.released.size(), size_t(1));
}

// Connect, disconnect, connect again before the first answer: one request, held at the end.
void TestSleepInhibitor::acquireAgainWhileAnswerIsOnItsWay()
{
    Ledger ledger;
    ledger.answer = Ledger::Answer::Later;
    auto inhibitor = makeInhibitor(&ledger);

    inhibitor->acquire();
    inhibitor->release();
    inhibitor->acquire();
    QCOMPARE(ledger.acquires, 1);

    ledger.answerWaiting(true);
    QVERIFY(inhibitor->isHeld());
    QCOMPARE(ledger.held.size(), size_t(1));
    // The second acquire cancels the release in between, so the late handle is kept and not
    // swapped for a new one.
    QVERIFY(ledger.released.empty());
}

void TestSleepInhibitor::failureLeavesNothingHeld_data()
{
    QTest::addColumn<bool>("later");
    QTest::newRow("at once") << false;
    QTest::newRow("later") << true;
}

void TestSleepInhibitor::failureLeavesNothingHeld()
{
    QFETCH(bool, later);
    Ledger ledger;
    ledger.answer = later ? Ledger::Answer::Later : Ledger::Answer::Fail;
    auto inhibitor = makeInhibitor(&ledger);

    inhibitor->acquire();
    if (later)
        ledger.answerWaiting(false);
    QVERIFY(!inhibitor->isHeld());
    QVERIFY(!inhibitor->isPending());

    // The next acquire asks again, and may succeed.
    ledger.answer = Ledger::Answer::Succeed;
    inhibitor->acquire();
    QCOMPARE(ledger.acquires, 2);
    QVERIFY(inhibitor->isHeld());
}

void TestSleepInhibitor::lateAnswerAfterDestructionIsHarmless()
{
    Ledger ledger;
    ledger.answer = Ledger::Answer::Later;
    auto inhibitor = makeInhibitor(&ledger);
    inhibitor->acquire();
    inhibitor.reset();

    // The backend is gone too; its answer must not reach the dead inhibitor.
    ledger.answerWaiting(false);
    QVERIFY(ledger.released.empty());
}

// A failed check in here returns only from this helper, so callers must test
// QTest::currentTestFailed() before going on. The ledger must be unused, as the counts are
// compared with 1.
void TestSleepInhibitor::connectEngine(FakeIrcServer &server, Ledger *ledger, Connected &out)
{
    out.engine = std::make_unique<IRCConnection>();
    auto *inhibitor = new SleepInhibitor(std::make_unique<FakeBackend>(ledger));
    out.engine->setSleepInhibitor(inhibitor);
    out.inhibitor = inhibitor;
    QCOMPARE(out.engine->sleepInhibitor(), inhibitor);

    QSignalSpy connectedSpy(out.engine.get(), &IRCConnection::connected);
    out.engine->connectToServer(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("me"),
                                QStringLiteral("Me"), false);
    QVERIFY(connectedSpy.wait());
    // The engine's connected signal does not mean that the fake server has accepted its side yet,
    // and the callers go on to close or read from that side.
    QVERIFY(server.waitForClient());
    QVERIFY(out.inhibitor->isHeld());
    QCOMPARE(ledger->acquires, 1);
    QCOMPARE(ledger->held.size(), size_t(1));
}

void TestSleepInhibitor::engineHoldsWhileConnected_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("disconnectFromServer") << QStringLiteral("disconnect");
    QTest::newRow("server closes") << QStringLiteral("server closes");
    QTest::newRow("server aborts") << QStringLiteral("server aborts");
    QTest::newRow("engine destroyed") << QStringLiteral("destroy");
}

void TestSleepInhibitor::engineHoldsWhileConnected()
{
    QFETCH(QString, end);
    FakeIrcServer server;
    QVERIFY2(server.listen(), qPrintable(server.errorString()));
    Ledger ledger;
    Connected c;
    connectEngine(server, &ledger, c);
    if (QTest::currentTestFailed())
        return;

    QSignalSpy disconnectedSpy(c.engine.get(), &IRCConnection::disconnected);
    if (end == QLatin1String("disconnect")) {
        c.engine->disconnectFromServer();
        // Released at once, before the socket has finished closing.
        QVERIFY(!c.inhibitor->isHeld());
        QVERIFY(ledger.held.empty());
        QVERIFY(server.waitForLine(QStringLiteral("QUIT :Velmora leaving")));
        // The signal may already have come while waitForLine() was waiting, and wait() only sees
        // new ones, so the count is checked first.
        QVERIFY(disconnectedSpy.count() > 0 || disconnectedSpy.wait());
    } else if (end == QLatin1String("destroy")) {
        c.engine.reset();
        QVERIFY(c.inhibitor.isNull());
        // Even the destructor has to get the QUIT line out to the server.
        QVERIFY(server.waitForLine(QStringLiteral("QUIT :Velmora leaving")));
    } else {
        if (end == QLatin1String("server closes"))
            server.closeClient();
        else
            server.abortClient();
        QVERIFY(disconnectedSpy.wait());
        QVERIFY(!c.inhibitor->isHeld());
    }
    QVERIFY(ledger.held.empty());
    // Whichever side ended the connection, one handle was taken and it was given back once.
    QCOMPARE(ledger.released.size(), size_t(1));
    QCOMPARE(ledger.acquires, 1);
}

void TestSleepInhibitor::engineHoldsOneAcrossReplacedConnection()
{
    FakeIrcServer server;
    QVERIFY2(server.listen(), qPrintable(server.errorString()));
    Ledger ledger;
    Connected c;
    connectEngine(server, &ledger, c);
    if (QTest::currentTestFailed())
        return;

    QSignalSpy connectedSpy(c.engine.get(), &IRCConnection::connected);
    // Connects again without disconnecting first, so the engine itself has to drop the old
    // connection.
    c.engine->connectToServer(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("me"),
                              QStringLiteral("Me"), false);
    QVERIFY(connectedSpy.wait());
    QVERIFY(c.inhibitor->isHeld());
    QCOMPARE(ledger.acquires, 2);
    QCOMPARE(ledger.released.size(), size_t(1));
    QCOMPARE(ledger.held.size(), size_t(1));
    // Handle 101 must be released before 102 is taken; the other order would reach 2 here and
    // still end with one held.
    QCOMPARE(ledger.mostHeld, size_t(1));

    c.engine.reset();
    QVERIFY(ledger.held.empty());
}

// CI has no system bus: the platform's own backend must fail quickly and
// quietly there, without blocking the caller.
void TestSleepInhibitor::defaultBackendDoesNotBlock()
{
    // Any warning printed from here on fails the test, which is how "quietly" is checked.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    const bool haveBus = QDBusConnection::systemBus().isConnected();

    SleepInhibitor inhibitor;
    inhibitor.acquire();
    if (haveBus) {
        // The answer comes later: a blocking call would have settled it already.
        QVERIFY(inhibitor.isPending());
        // Either outcome is accepted, since the system may refuse the request; it only has to be
        // settled in time.
        QTRY_VERIFY_WITH_TIMEOUT(!inhibitor.isPending(), 10000);
    } else {
        // No bus to ask: settled at once, nothing held, nothing printed.
        QVERIFY(!inhibitor.isPending());
        QVERIFY(!inhibitor.isHeld());
    }
    inhibitor.release();
    QVERIFY(!inhibitor.isHeld());
}

QTEST_GUILESS_MAIN(TestSleepInhibitor)
#include "tst_sleepinhibitor.moc"
