/*
 * Keeps a server's mode classes as strings of letters and uses them to pair the letters of a MODE
 * line with their parameters. The two readers replace the defaults; parse() then asks the lookups
 * about each letter, so the classes must be read before the lines that depend on them.
 */
#include "ChannelModes.h"

bool ChannelModes::readPrefix(QStringView value)
{
    if (value.isEmpty()) {
        m_prefixLetters.clear();
        m_prefixSymbols.clear();
        return true;
    }
    const qsizetype close = value.indexOf(u')');
    if (!value.startsWith(u'(') || close < 0)
        return false;
    // For "(ov)@+" close is 3, giving "ov" and "@+". Equal lengths let prefixSymbol() use one
    // index for both strings.
    const QStringView letters = value.sliced(1, close - 1);
    const QStringView symbols = value.sliced(close + 1);
    if (letters.size() != symbols.size())
        return false;
    m_prefixLetters = letters.toString();
    m_prefixSymbols = symbols.toString();
    return true;
}

bool ChannelModes::readChannelModes(QStringView value)
{
    // Fewer than four classes change nothing; the fourth is not stored, as its letters take no
    // parameter.
    const QList<QStringView> classes = value.split(u',');
    if (classes.size() < 4)
        return false;
    m_listModes = classes.at(0).toString();
    m_alwaysParameter = classes.at(1).toString();
    m_parameterWhenSet = classes.at(2).toString();
    return true;
}

QChar ChannelModes::prefixSymbol(QChar letter) const
{
    const qsizetype at = m_prefixLetters.indexOf(letter);
    return at < 0 ? QChar() : m_prefixSymbols.at(at);
}

bool ChannelModes::takesParameter(QChar letter, bool set) const
{
    if (m_prefixLetters.contains(letter) || m_listModes.contains(letter) || m_alwaysParameter.contains(letter))
        return true;
    return set && m_parameterWhenSet.contains(letter);
}

QList<ModeChange> ChannelModes::parse(QStringView modes, const QStringList &params) const
{
    QList<ModeChange> changes;
    bool set = true;
    qsizetype next = 0;
    for (const QChar letter : modes) {
        if (letter == u'+' || letter == u'-') {
            set = letter == u'+';
            continue;
        }
        ModeChange change;
        change.set = set;
        change.letter = letter;
        change.prefix = prefixSymbol(letter);
        // A wrongly classed letter would shift every later parameter: in "-l+k" with "key", l must
        // take none.
        if (takesParameter(letter, set) && next < params.size())
            change.param = params.at(next++);
        changes.append(change);
    }
    return changes;
}
