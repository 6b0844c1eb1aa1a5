#pragma once

#include <QList>
#include <QString>

// What one submitted line asks of the window, as a value: the wire line to
// send, the echo to show once it was written, or a step the window takes
// itself. Every line that may reach the wire from the input line or its
// dialogs is built here, and none holds CR, LF or NUL: text that would put
// one there gives Refused.
struct InputAction
{
    enum class Kind {
        Send,          // wireLine; once written, echoText in echoTab (when set) as the user's own
        Refused,       // nothing is sent
        ServerTabText, // chat text typed in "Server": nothing is sent
        Unknown,       // argument: the command word
        Nick,          // argument: the nick; wireLine: its NICK
        List,          // wireLine: LIST, once registered
        Away,          // argument: the reason; wireLine: its AWAY
        Back,          // wireLine: AWAY
        Whois,         // argument: the nick; wireLine: its WHOIS
        Autojoin,      // argument: the channel, "#" included; nothing is sent
    };

    Kind kind = Kind::Refused;
    QString wireLine;
    QString argument;
    QString echoTab;
    QString echoText;
    // The text this came from: what stays in the input line when it cannot be carried out.
    QString source;

    // typed: the input line's text as it stands; tab: the current tab. A
    // command is one line, whatever it holds. Chat text is one message per
    // line, empty lines skipped, and a later line beginning with "/" is a
    // message too: a paste never runs a command it happens to contain.
    static QList<InputAction> plan(const QString& tab, const QString& typed);

    static InputAction away(const QString& reason); // trimmed; an empty reason becomes "Away"
    static InputAction back();
    static InputAction nick(const QString& nick);
    static InputAction join(const QString& channel); // "#" put in front when missing

    // The local echo of a message: an IDENTIFY or REGISTER to NickServ shows
    // its command word and a mask in place of the rest.
    static QString echoOf(const QString& target, const QString& text);

    bool operator==(const InputAction& other) const;
};
