// Opening the connection dialog over a large catalogue: the 72 built-in
// entries and 300 of the user's own servers, each with a password in the
// real credential store (run inside tests/support/with-keyring.sh).
#include "ConnectDialog.h"
#include "ServerConfig.h"
#include "ServerPasswordStore.h"
#include "ServerSettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int ownServers = 300;
constexpr int runs = 15;

// Stops at the first server whose group cannot be written; the three lists below are then left
// unset, and main gives up.
bool fillStore()
{
    QSettings settings;
    QStringList custom;
    for (int i = 0; i < ownServers; ++i) {
        // The port cycles through 6660 to 6669, so i = 17 gives "irc17.example.net_6667".
        const QString id = QStringLiteral("irc%1.example.net_%2").arg(QString::number(i), QString::number(6660 + i % 10));
        ServerConfig config;
        config.nickname = QStringLiteral("user%1").arg(i);
        config.realName = QStringLiteral("Bench User");
        config.autojoin = {QStringLiteral("#chan%1").arg(i)};
        config.password = QStringLiteral("bench-password-%1").arg(i);
        if (!ServerSettings::writeGroup(settings, id, config))
            return false;
        custom.append(id);
    }
    settings.setValue(QStringLiteral("servers/customList"), custom);
    settings.setValue(QStringLiteral("servers/favorites"), custom.mid(0, 20));
    // Names the same host and port as the entry for i = 7, but in host:port form rather than with
    // the underscore of the ids.
    settings.setValue(QStringLiteral("connection/history"), QStringList{QStringLiteral("irc7.example.net:6667")});
    return true;
}

double openOnce()
{
    QElapsedTimer timer;
    timer.start();
    auto* dialog = new ConnectDialog;
    dialog->setCurrentTheme(QStringLiteral("light"));
    dialog->show();
    QCoreApplication::processEvents();
    // Read before the delete, so the figure covers construction, theme, show and one pass of the
    // event loop, but not teardown.
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    delete dialog;
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // Has to come before the first QSettings object is made, since the path does not affect
    // existing ones.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());

    QStringList reports;
    ServerPasswordStore::setFailureReporter([&reports](const QString& message) { reports.append(message); });
    bool ok = false;
    // The probe runs first, and if it leaves ok false the short circuit keeps fillStore from
    // writing anything.
    ServerPasswordStore::password(QStringLiteral("probe_1"), &ok);
    if (!ok || !fillStore()) {
        std::fprintf(stderr, "bench_connectdialog: the credential store is not usable (%s); "
                             "run it through tests/support/with-keyring.sh\n",
                     qPrintable(reports.value(0)));
        return 1;
    }
    ServerPasswordStore::setBackend(nullptr); // a fresh run: nothing known about the entries

    const double first = openOnce(); // also writes the built-in addresses
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(openOnce());
    // With 15 runs the sorted middle is index 7, seven times on either side, so one slow opening
    // does not shift the figure much.
    std::sort(times.begin(), times.end());

    std::printf("connect_dialog_open_ms: %.1f\n", times[times.size() / 2]);
    std::printf("connect_dialog_first_open_ms: %.1f\n", first);
    return 0;
}
