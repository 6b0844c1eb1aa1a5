/*
 * Declares the way from a received line to the connection's signals: parseLine() is the sole
 * entry, dispatch() chooses a handler, and the handlers report to the connection they are given.
 * They can emit its signals from outside because Qt makes signals public. The connection is used
 * without a null check, so callers must pass a live one.
 */
#pragma once

class IRCConnection;
class QString;
struct IRCMessage;

// Turns one received line into the engine's notifications. Stateless: what
// ties several replies together (LIST totals, the nick list) lives in the engine.
class IRCParser
{
public:
    static void parseLine(const QString &line, IRCConnection *connection);

private:
    // `line` is the trimmed text that the message's views point into.
    static void dispatch(IRCMessage &m, const QString &line, IRCConnection *c);
    // Handlers take the message by non-const reference because liftTrailing() changes it.
    static void onPing(IRCMessage &m, IRCConnection *c);
    static void onPrivmsg(IRCMessage &m, IRCConnection *c);
    static void onJoin(IRCMessage &m, IRCConnection *c);
    static void onPart(IRCMessage &m, IRCConnection *c);
    static void onQuit(IRCMessage &m, IRCConnection *c);
    static void onKick(IRCMessage &m, IRCConnection *c);
    static void onNick(IRCMessage &m, IRCConnection *c);
    static void onWelcome(IRCMessage &m, IRCConnection *c);
    // Handlers with a `line` parameter do not fit the table in dispatch() and need a test of their
    // own there.
    static void onNickInUse(IRCMessage &m, const QString &line, IRCConnection *c);
    static void onNames(IRCMessage &m, IRCConnection *c);
    static void onNamesEnd(IRCMessage &m, IRCConnection *c);
    static void onListStart(IRCMessage &m, IRCConnection *c);
    static void onListChannel(IRCMessage &m, IRCConnection *c);
    static void onListEnd(IRCMessage &m, IRCConnection *c);
    static void onTopic(IRCMessage &m, IRCConnection *c);
    static void onWhoisUser(IRCMessage &m, IRCConnection *c);
    static void onWhoisServer(IRCMessage &m, IRCConnection *c);
    static void onWhoisOperator(IRCMessage &m, IRCConnection *c);
    static void onWhoisIdle(IRCMessage &m, IRCConnection *c);
    static void onWhoisChannels(IRCMessage &m, IRCConnection *c);
    static void onWhoisEnd(IRCMessage &m, IRCConnection *c);
    static void onAway(IRCMessage &m, IRCConnection *c);
    static void onWatch(IRCMessage &m, IRCConnection *c);
    static void onNotice(IRCMessage &m, IRCConnection *c);
    static void onTopicChange(IRCMessage &m, IRCConnection *c);
    static void onNickRefused(IRCMessage &m, const QString &line, IRCConnection *c);
    static void onMode(IRCMessage &m, IRCConnection *c);
    static void onIsupport(IRCMessage &m, const QString &line, IRCConnection *c);
};
