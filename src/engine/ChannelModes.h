#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// One letter of a MODE line, with its parameter when the letter takes one.
// `prefix` is the member symbol the letter gives or takes ("@" for "o"),
// null for every letter that is not a member prefix.
struct ModeChange
{
    bool set = true;
    QChar letter;
    QString param;
    QChar prefix;

    bool operator==(const ModeChange &o) const
    {
        return set == o.set && letter == o.letter && param == o.param && prefix == o.prefix;
    }
};

// What a server's channel modes mean, as its 005 reply names them:
//
//   PREFIX=(qaohv)~&@%+      member letters and their symbols, highest first
//   CHANMODES=beI,k,l,imnpst list modes, always a parameter, a parameter when
//                            set, never a parameter
//
// Until a server says otherwise the defaults below hold.
class ChannelModes
{
public:
    static QString defaultPrefixLetters() { return QStringLiteral("qaohv"); }
    static QString defaultPrefixSymbols() { return QStringLiteral("~&@%+"); }

    const QString &prefixLetters() const { return m_prefixLetters; }
    const QString &prefixSymbols() const { return m_prefixSymbols; }

    // The value after "PREFIX="; false (and nothing changed) when it is not
    // of the form "(letters)symbols" with as many of each.
    bool readPrefix(QStringView value);
    // The value after "CHANMODES="; classes past the fourth are ignored.
    bool readChannelModes(QStringView value);

    QChar prefixSymbol(QChar letter) const;
    bool takesParameter(QChar letter, bool set) const;

    // "+ov-v" with "alice bob carol": one change a letter, parameters taken
    // in order. A letter that wants a parameter when none is left gets an
    // empty one; unknown letters take none.
    QList<ModeChange> parse(QStringView modes, const QStringList &params) const;

private:
    QString m_prefixLetters = defaultPrefixLetters();
    QString m_prefixSymbols = defaultPrefixSymbols();
    // Until the server names its classes: ban, exception and invite lists
    // take a parameter, a key always does, a limit only when set.
    QString m_listModes = QStringLiteral("beI");
    QString m_alwaysParameter = QStringLiteral("k");
    QString m_parameterWhenSet = QStringLiteral("l");
};
