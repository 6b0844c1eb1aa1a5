/*
 * Supplies the content of the two windows as finished values: HTML strings, icon settings and a
 * ready label. The HTML functions fill fixed templates and escape what they insert, and the icon
 * settings are plain values that pair a size with a substitute text. iconLabel takes one of those
 * settings together with a resource path and decides between image and text. Nothing is kept
 * between calls, so the functions can be called in any order.
 */
#include "AboutHelp.h"

#include "ProjectInfo.h"

#include <QLabel>
#include <QPixmap>

namespace AboutHelp {

// Both values go in through one arg call, which fills the template in a single pass. A percent
// sequence in the address, such as %20, is therefore not taken for a placeholder.
QString descriptionHtml()
{
    // U+2011 keeps "cross-platform" on one line when the label wraps.
    return QStringLiteral("<p style=\"color:#555555; font-size:15px; text-align:center;\">"
                          "Velmora is a free, modern, cross\u2011platform IRC client<br>"
                          "for macOS, Linux and Windows.<br><br>"
                          "<a href=\"%1\" style=\"color:#007AFF;\">%2</a></p>")
        .arg(ProjectInfo::homePage().toHtmlEscaped(), ProjectInfo::homePageText().toHtmlEscaped());
}

namespace {

struct CommandRow
{
    const char16_t* command;
    const char16_t* description;
};

// The rows appear in the table in this order. The texts are plain, not HTML: commandTableHtml
// escapes them, so an entity such as &lt; written here would show up literally.
const CommandRow Commands[] = {
    {u"/join #channel", u"Join a channel"},
    {u"/part [#channel]", u"Leave a channel (or current tab)"},
    {u"/msg nick message", u"Send a private message"},
    {u"/whois nick", u"Show information about a user"},
    {u"/nick newnick", u"Change your nickname"},
    {u"/away message", u"Set away status (use /back to return)"},
    {u"/list", u"List channels on the server"},
    {u"/topic [#channel]", u"Show or change the channel topic"},
    {u"/kick nick [reason]", u"Kick a user from the channel"},
    {u"/me action", u"Send an action message"},
    {u"/quit [message]", u"Disconnect from the server"},
    {u"/notice nick message", u"Send a notice (like /msg but silent)"},
    {u"/ctcp nick command", u"Send a CTCP request (e.g., /ctcp nick VERSION)"},
    {u"/mode #channel +o nick", u"Change channel or user modes"},
    {u"/invite nick #channel", u"Invite a user to a channel"},
    {u"/who #channel", u"Show users in a channel"},
    {u"/help [command]", u"Show help (server\u2011specific)"},
};

} // namespace

QString commandTableHtml()
{
    QString html = QStringLiteral(
        "<table style=\"border-collapse:collapse; width:100%; font-size:13px; color:#333;\">"
        "<tr style=\"border-bottom:1px solid #ccc;\">"
        "<th style=\"text-align:left; padding:4px 8px; font-weight:bold;\">Command</th>"
        "<th style=\"text-align:left; padding:4px 8px; font-weight:bold;\">Description</th></tr>");
    // Only the first command cell keeps its text on one line: it sets the
    // column's width for the rest.
    QString commandStyle = QStringLiteral("padding:2px 8px; white-space:nowrap;");
    for (const CommandRow& row : Commands) {
        // Escaping comes before insertion, so the tags of the template stay the row's only markup.
        // The style is a parameter because the first row differs from the rest.
        html += QStringLiteral("<tr><td style=\"%1\">%2</td><td style=\"padding:2px 8px;\">%3</td></tr>")
                    .arg(commandStyle, QString::fromUtf16(row.command).toHtmlEscaped(),
                         QString::fromUtf16(row.description).toHtmlEscaped());
        commandStyle = QStringLiteral("padding:2px 8px;");
    }
    html += QStringLiteral("</table>");
    return html;
}

IconLook aboutIcon()
{
    return {96, QStringLiteral("Velmora"), QStringLiteral("font-size: 42px; font-weight: bold; color: #007AFF;")};
}

IconLook helpIcon()
{
    return {48, QStringLiteral("?"), QStringLiteral("font-size: 36px; color: #007AFF;")};
}

QLabel* iconLabel(const QString& resource, const IconLook& look)
{
    auto* label = new QLabel;
    label->setAlignment(Qt::AlignCenter);
    const QPixmap image(resource);
    // A null pixmap covers both a missing resource and one that cannot be decoded.
    if (image.isNull()) {
        label->setText(look.fallbackText);
        label->setStyleSheet(look.fallbackStyle);
    } else {
        // The side bounds the longer edge: with side 96, a 200x100 image becomes 96x48, and a
        // smaller one is enlarged to fit.
        label->setPixmap(image.scaled(look.side, look.side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    return label;
}

} // namespace AboutHelp
