// Cost of rendering a channel topic for the topic bar: a 300-character topic
// with bold, italic, underline, colours with backgrounds and two web addresses,
// from IRC codes to the label's rich text.
//
// Prints:
//   topic_render_us: N   mean microseconds per formatTopicHtml call (the
//                        median of several runs of many calls each)

#include "IrcFormat.h"

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Calls = 20000;
constexpr int Runs = 7;
constexpr int TopicLength = 300;

QString realisticTopic()
{
    QString topic = QStringLiteral(
        "\u0002Welcome to #velmora\u0002 | \u000304,01Release 2.0 is out\u0003: get it at "
        "https://velmora.example.org/download?os=linux&arch=x86_64 | \u000312Rules:\u0003 be kind, "
        "no spam, no \u001Dflooding\u001D, \u001Fask, don't ask to ask\u001F | Logs: "
        "http://logs.example.net/velmora/2024/ | Meeting \u000307Thursday 18:00 UTC\u0003 in "
        "\u0002#velmora-dev\u0002 | Bugs go to the tracker, not the channel");
    // Padded or cut to the length of a full topic.
    while (topic.size() < TopicLength)
        topic += QStringLiteral(" thanks");
    topic.truncate(TopicLength);
    return topic;
}

} // namespace

int main()
{
    const QString topic = realisticTopic();
    qsizetype sink = 0;
    std::vector<double> means;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < Calls; ++i)
            sink += formatTopicHtml(topic).size();
        means.push_back(double(timer.nsecsElapsed()) / 1000.0 / Calls);
    }
    std::sort(means.begin(), means.end());
    std::fprintf(stderr, "topic of %d characters, %lld characters rendered\n", int(topic.size()),
                 static_cast<long long>(sink / (Calls * Runs)));
    std::printf("topic_render_us: %.2f\n", means[means.size() / 2]);
    return 0;
}
