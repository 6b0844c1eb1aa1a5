/*
 * Builds a dialog for editing a channel topic as plain text that carries IRC formatting codes.
 * Toolbar actions read the current selection of one shared text edit, build a replacement with
 * codes or an emoji, and pass it to replaceSelection(), the single place where the toolbar changes
 * the text. Toolbar icons are painted at run time from letters, not loaded from files. Accepting
 * only closes the dialog with a result; the edited text is read through newTopic(), which flattens
 * it to one line.
 */
#include "EditTopicDialog.h"

#include "EmojiPicker.h"
#include "IrcColors.h"
#include "ThemeManager.h"

#include <QAction>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

constexpr int IconSide = 24;


// What glyphIcon() draws. The callers fill it by position, so reordering or inserting a field
// silently changes what their values mean.
struct Glyph
{
    QString text;
    int pixelSize = 18;
    QColor pen; // invalid: the painter's own pen
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor box; // invalid: nothing behind the text
};

QIcon glyphIcon(const Glyph& glyph)
{
    QPixmap pixmap(IconSide, IconSide);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // The box leaves a margin of 2 pixels on each side (2 + 20 + 2 = 24). NoPen keeps it free of
    // an outline and stays in force afterwards, so a glyph with a box needs a valid pen of its own
    // or its text is not drawn.
    if (glyph.box.isValid()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(glyph.box);
        painter.drawRoundedRect(QRectF(2, 2, 20, 20), 4, 4, Qt::AbsoluteSize);
        painter.setBrush(Qt::NoBrush);
    }
    QFont font = painter.font();
    font.setPixelSize(glyph.pixelSize);
    font.setBold(glyph.bold);
    font.setItalic(glyph.italic);
    font.setUnderline(glyph.underline);
    painter.setFont(font);
    if (glyph.pen.isValid())
        painter.setPen(glyph.pen);
    painter.drawText(QRect(0, 0, IconSide, IconSide), Qt::AlignCenter, glyph.text);
    // Painting ends before the icon takes its copy, so the pixmap is not shared while a painter is
    // still active on it.
    painter.end();
    return QIcon(pixmap);
}

// Colour numbers always take two digits: a reader stops after two, so a
// digit typed or selected after the code stays text ("^C04" then "12").
QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QIcon makeFormatIcon(const QString& text, bool bold, bool italic, bool underline)
{
    return glyphIcon({text, 18, QColor(0x33, 0x33, 0x33), bold, italic, underline, QColor()});
}

} // namespace

EditTopicDialog::EditTopicDialog(const QString& channel, const QString& currentTopic, const QString& theme,
                                 QWidget* parent)
    : QDialog(parent)
    , m_theme(theme)
{
    setWindowTitle(QStringLiteral("Edit Topic for %1").arg(channel));
    setMinimumSize(560, 380);
    // With CustomizeWindowHint only the listed decorations are asked for: a title and a close
    // button, no minimize or maximize.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(8);

    // The bar is made before m_topicEdit exists. That works because its actions touch the edit
    // only when triggered.
    layout->addWidget(makeToolBar());

    m_topicEdit = new QTextEdit;
    m_topicEdit->setObjectName(QStringLiteral("topicEdit"));
    m_topicEdit->setAcceptRichText(false);
    m_topicEdit->setPlainText(currentTopic);
    m_topicEdit->setMinimumHeight(140);
    // The focused border is one pixel thicker and the padding one smaller (1 + 8 = 2 + 7), so the
    // text does not shift when focus changes.
    m_topicEdit->setStyleSheet(
        QStringLiteral("QTextEdit { background-color: #FFFFFF; border: 1px solid #ccc; border-radius: 6px; "
                       "padding: 8px; font-size: 14px; }"
                       "QTextEdit:focus { border: 2px solid #007AFF; padding: 7px; }"));
    layout->addWidget(m_topicEdit);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Save)->setObjectName(QStringLiteral("connectButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Plain Return belongs to the text edit, where it starts a new line, so saving from the
    // keyboard takes a modifier.
    auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    connect(save, &QShortcut::activated, this, &QDialog::accept);

    // Must come before the white rule is appended, because applyTheme() replaces the dialog's
    // whole style sheet.
    applyTheme();
    // White in every theme, whatever the theme's own dialog sheet says.
    setStyleSheet(styleSheet() + QStringLiteral(" QDialog { background-color: #FFFFFF; }"));
}

EditTopicDialog::~EditTopicDialog() = default;

// Returns the bar without a parent; the layout it is added to gives it one.
QToolBar* EditTopicDialog::makeToolBar()
{
    auto* bar = new QToolBar;
    bar->setObjectName(QStringLiteral("topicToolBar"));
    bar->setIconSize(QSize(IconSide, IconSide));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setStyleSheet(QStringLiteral(
        "QToolBar { border: none; spacing: 2px; background: transparent; }"
        "QToolButton { min-width: 32px; min-height: 32px; margin: 0px; padding: 4px; border-radius: 4px; }"
        "QToolButton:hover { background: rgba(128,128,128,0.15); }"));

    const auto add = [bar](const QString& name, const QIcon& icon, const QString& text) {
        QAction* action = bar->addAction(icon, text);
        action->setObjectName(name);
        action->setToolTip(text);
        return action;
    };
    // The inner lambda outlives this call, so it holds the code by value. setShortcuts() binds
    // every key sequence the platform has for the standard key.
    const auto addCode = [this, add](const QString& name, const QIcon& icon, const QString& text, QChar code,
                                     QKeySequence::StandardKey key) {
        QAction* action = add(name, icon, text);
        action->setShortcuts(key);
        connect(action, &QAction::triggered, this, [this, code] { insertIrcFormatting(QString(code)); });
    };

    addCode(QStringLiteral("boldAction"),
            makeFormatIcon(QStringLiteral("B"), true, false, false),
            QStringLiteral("Bold"), IrcBoldCode, QKeySequence::Bold);
    addCode(QStringLiteral("italicAction"),
            makeFormatIcon(QStringLiteral("I"), false, true, false),
            QStringLiteral("Italic"), IrcItalicCode, QKeySequence::Italic);
    addCode(QStringLiteral("underlineAction"),
            makeFormatIcon(QStringLiteral("U"), false, false, true),
            QStringLiteral("Underline"), IrcUnderlineCode, QKeySequence::Underline);

    Glyph letter{QStringLiteral("A"), 18, QColor(QStringLiteral("#007AFF")), true, false, false, QColor()};
    QAction* textColor = add(QStringLiteral("textColorAction"), glyphIcon(letter), QStringLiteral("Text Color"));
    connect(textColor, &QAction::triggered, this, [this] { chooseIrcColor(false); });

    letter.pen = QColor(QStringLiteral("#333333"));
    letter.box = QColor(QStringLiteral("#FFFF99"));
    QAction* background = add(QStringLiteral("backgroundColorAction"), glyphIcon(letter),
                              QStringLiteral("Background Color"));
    connect(background, &QAction::triggered, this, [this] { chooseIrcColor(true); });

    const Glyph smile{QStringLiteral("\U0001F60A"), 20, QColor(), false, false, false, QColor()};
    QAction* emoji = add(QStringLiteral("emojiAction"), glyphIcon(smile), QStringLiteral("Emoji"));
    connect(emoji, &QAction::triggered, this, &EditTopicDialog::openEmojiPicker);

    return bar;
}

// A topic travels as one IRC line, and the engine refuses one holding a line
// break: each break, CR LF counted as one, becomes a single space.
QString EditTopicDialog::newTopic() const
{
    // The CR LF pair stands first so that it matches as one break. Trimming happens before the
    // replacement, so breaks at the ends vanish instead of turning into spaces, while an empty
    // line inside leaves two: "one\n\ntwo\n" becomes "one  two".
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|[\r\n\u2028\u2029]"));
    return m_topicEdit->toPlainText().trimmed().replace(lineBreak, QStringLiteral(" "));
}

void EditTopicDialog::applyTheme()
{
    setAttribute(Qt::WA_TranslucentBackground, false);
    setAutoFillBackground(true);
    setStyleSheet(ThemeManager::dialogStyleSheet(m_theme));
}

// insertText() overwrites the selection, or inserts at the cursor if there is none. textCursor()
// returns a copy, so it is set back to put the visible cursor after the new text, and focus
// returns to the edit so typing can go on.
void EditTopicDialog::replaceSelection(const QString& text)
{
    QTextCursor cursor = m_topicEdit->textCursor();
    cursor.insertText(text);
    m_topicEdit->setTextCursor(cursor);
    m_topicEdit->setFocus();
}

void EditTopicDialog::insertIrcFormatting(const QString& code)
{
    // selectedText() gives line breaks as U+2029, which insertText() turns back into paragraphs.
    // Without a selection a single code goes in and what is typed next takes the format; with "hi"
    // selected, the code is put on both sides.
    const QString selected = m_topicEdit->textCursor().selectedText();
    replaceSelection(selected.isEmpty() ? code : code + selected + code);
}

void EditTopicDialog::chooseIrcColor(bool background)
{
    const QString title = background ? QStringLiteral("Choose Background Color") : QStringLiteral("Choose Text Color");
    // Blocks until the colour dialog closes. Cancelling gives an invalid colour, and the topic
    // stays untouched.
    const QColor chosen = QColorDialog::getColor(Qt::white, this, title, QColorDialog::ColorDialogOptions());
    if (!chosen.isValid())
        return;
    const int n = nearestIrcColor(chosen);
    const QString number = twoDigits(n);
    const QString selected = m_topicEdit->textCursor().selectedText();

    QString text;
    if (background) {
        // An IRC background can only follow a text colour, so one that contrasts is chosen too.
        // With contrast 1 and background 8, a selected "hi" becomes "01,08hi" between two colour
        // codes.
        const QString contrast = twoDigits(ircContrastingTextColor(n));
        text = IrcColorCode + QStringLiteral("%1,%2%3").arg(contrast, number, selected) + IrcColorCode;
    } else if (selected.isEmpty()) {
        // Left open: what is typed next takes the colour.
        text = IrcColorCode + number;
    } else {
        // The arg() overload with several strings fills all places in one pass, so a "%1" inside
        // the selection stays as typed; chained calls would replace it.
        text = IrcColorCode + QStringLiteral("%1%2").arg(number, selected) + IrcColorCode;
    }
    replaceSelection(text);
}

void EditTopicDialog::openEmojiPicker()
{
    auto* picker = new EmojiPicker(this, m_theme);
    // Places the picker's corner relative to the dialog's centre: at the minimum size of 560 by
    // 380 the centre is (280, 190) and the corner lands at (120, 40) within the dialog.
    picker->move(mapToGlobal(QPoint(width() / 2, height() / 2)) - QPoint(160, 150));
    connect(picker, &EmojiPicker::emojiSelected, this, &EditTopicDialog::replaceSelection);
    // show() does not wait, so the picker deletes itself on closing; otherwise each one opened
    // would stay a child until the dialog goes.
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->show();
}
