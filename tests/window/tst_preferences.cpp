// Preferences read at start-up and applied to the chat views: what each
// stored value becomes, and the background rules for images and colours.

#include "ChatBackground.h"
#include "WindowFixture.h"

#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using A = MainWindowTestAccess;

namespace {

// The adjacent literals join into one string, and the `_s` at the end applies to the whole of it.
// The tests compare sheets character by character, so a changed space in here fails every row that
// expects a full sheet.
const QString kScrollBars = u"QScrollBar:vertical { background: transparent; width: 8px; }"
                            "QScrollBar:horizontal { background: transparent; height: 8px; }"
                            "QScrollBar::handle:vertical { background: rgba(128,128,128,0.5); border-radius: 4px; min-height: 24px; }"
                            "QScrollBar::handle:horizontal { background: rgba(128,128,128,0.5); border-radius: 4px; min-width: 24px; }"
                            "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical,"
                            "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal"
                            " { border: none; background: none; }"_s;

// Both arguments go in with one `arg` call, so text in the border value is not searched for `%2`.
// The border goes with the theme: the rows pass #ccc for light and #555 for dark.
QString colourSheet(const QString& border, const QString& colour)
{
    return u"ChatView {   border: 1px solid %1;   background-color: %2;   border-image: none; }"_s.arg(border, colour)
        + kScrollBars;
}

// The path goes in exactly as given, so the caller has to add the surrounding quotes and escape
// any quote inside. The border is fixed at #ccc because the rows that use this sheet run with the
// light theme.
QString imageSheet(const QString& quotedPath)
{
    return u"ChatView {   border: 1px solid #ccc;   background-color: white;   "
           "border-image: url(%1) 0 0 0 0 stretch stretch; }"_s.arg(quotedPath)
        + kScrollBars;
}

// This is the sheet expected when an image path is set but cannot be used. It is plain white even
// if a colour was chosen as well: an image setting shuts the colour out whether or not the image
// can be drawn.
QString noImageSheet()
{
    return u"ChatView {   border: 1px solid #ccc;   background-color: white;   border-image: none; }"_s + kScrollBars;
}

// Every preference member, as the store would spell it.
QVariantMap members(const MainWindow& w)
{
    // The font is reduced to family and point size, so a difference in weight or style does not
    // show up in the comparison. An invalid colour becomes an empty string, because
    // `QColor().name()` would return "#000000" and look like a real black.
    return {
        {u"chatFont"_s, u"%1 %2"_s.arg(w.chatFont.family()).arg(w.chatFont.pointSize())},
        {u"timestampFormat"_s, w.timestampFormat},
        {u"emojiSize"_s, w.emojiSize},
        {u"logEnabled"_s, w.logEnabled},
        {u"logPath"_s, w.logPath},
        {u"chatBgImage"_s, w.chatBgImage},
        {u"chatBgColor"_s, w.chatBgColor.isValid() ? w.chatBgColor.name() : QString()},
        {u"autoReconnect"_s, w.autoReconnect},
        {u"reconnectDelay"_s, w.reconnectDelay},
        {u"reconnectAttempts"_s, w.reconnectAttempts},
        {u"pingInterval"_s, w.pingInterval},
        {u"pingTimeout"_s, w.pingTimeout},
        {u"acceptInvalidSsl"_s, w.acceptInvalidSsl},
    };
}

// startUp() lays each row's `expected` over this map, so a row names just what it changes.
// `QFont::family()` returns the family that was asked for, so "Monaco" holds even on a machine
// without that font.
const QVariantMap kDefaults = {
    {u"chatFont"_s, u"Monaco 12"_s}, {u"timestampFormat"_s, u"[HH:mm:ss]"_s}, {u"emojiSize"_s, 20},
    {u"logEnabled"_s, false}, {u"logPath"_s, QString()}, {u"chatBgImage"_s, QString()},
    {u"chatBgColor"_s, QString()}, {u"autoReconnect"_s, true}, {u"reconnectDelay"_s, 10},
    {u"reconnectAttempts"_s, 0}, {u"pingInterval"_s, 60}, {u"pingTimeout"_s, 45},
    {u"acceptInvalidSsl"_s, false},
};

} // namespace

// The `_data` functions write their images into m_files and build rows from the paths. The tests
// that need a window fill the settings first and start the window afterwards, because the
// preferences are read at start-up. init() and cleanup() run around each row, so no row sees the
// store or window of another.
class TestPreferences : public QObject, protected WindowFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void usableImage_data();
    void usableImage();
    void backgroundSheet_data();
    void backgroundSheet();
    void startUp_data();
    void startUp();
    void quotedImageNameDrawsTheImage();
    void newTabsTakeTheFontAndBackground();

private:
    QString image(const QString& name, const QColor& colour = Qt::blue);
    // The directory lives as long as the test object, so paths made while the rows are built are
    // still valid when the rows run. It is removed together with the object.
    QTemporaryDir m_files;
};

void TestPreferences::initTestCase()
{
    // When initTestCase() fails, Qt Test runs none of the test functions, so no row works with
    // paths in a directory that was never created.
    QVERIFY(m_files.isValid());
}

void TestPreferences::init()
{
    // startUp() compares the complete key list of the store, so a key left over from an earlier
    // row would make the next one fail.
    m_sandbox.clear();
}

void TestPreferences::cleanup()
{
    // This also runs after the rows of usableImage() and backgroundSheet(), which start no window,
    // so stopWindow() has to cope with there being none.
    stopWindow();
}

// Writes a 16 by 16 picture of one colour and returns its absolute path. Calling it again with the
// same name overwrites the file. A failed write only warns and still returns the path, so the row
// that uses it then fails as if the image were missing.
QString TestPreferences::image(const QString& name, const QColor& colour)
{
    const QString path = m_files.filePath(name);
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(colour);
    if (!picture.save(path, "PNG"))
        qWarning("could not write the test image");
    return path;
}

void TestPreferences::usableImage_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("usable");
    QTest::newRow("absolute image") << image(u"plain.png"_s) << true;
    // Characters that could end the url or the rule do not make a path unusable, since they are
    // dealt with by escaping when the sheet is built.
    QTest::newRow("quote, parenthesis, semicolon") << image(u"a\"b);c{d}.png"_s) << true;
    QTest::newRow("blank and apostrophe") << image(u"it's mine.png"_s) << true;
    // A file of this name does exist in m_files, but the path does not lead there: a relative path
    // is refused whatever it might point to.
    QTest::newRow("relative") << u"plain.png"_s << false;
    QTest::newRow("missing") << m_files.filePath(u"gone.png"_s) << false;
    QTest::newRow("a directory") << m_files.path() << false;
    // Where the file system allows such names, the files of this row and the next are real images,
    // so it is the character in the path alone that gets them refused.
    QTest::newRow("backslash") << image(u"back\\slash.png"_s) << false;
    QTest::newRow("line break") << image(u"two\nlines.png"_s) << false;
    QTest::newRow("empty") << QString() << false;
    // The file exists and ends in .png but holds text, so neither existence nor extension is
    // enough: the content has to be an image.
    QFile text(m_files.filePath(u"text.png"_s));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not an image\n");
    text.close();
    QTest::newRow("no image inside") << text.fileName() << false;
}

void TestPreferences::usableImage()
{
    QFETCH(QString, path);
    QFETCH(bool, usable);
    QCOMPARE(ChatBackground::isUsableImage(path), usable);
}

void TestPreferences::backgroundSheet_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("sheet");
    const QString plain = image(u"plain.png"_s);
    const QString quote = image(u"say \"x\"; }.png"_s);
    QTest::newRow("light default") << QString() << QColor() << u"light"_s << u"#ffffff"_s
                                   << colourSheet(u"#ccc"_s, u"#ffffff"_s);
    QTest::newRow("dark default") << QString() << QColor() << u"dark"_s << u"#1e1e1e"_s
                                  << colourSheet(u"#555"_s, u"#1e1e1e"_s);
    // The chosen colour replaces the theme's background, while the border stays the dark theme's
    // #555.
    QTest::newRow("colour") << QString() << QColor(0x33, 0x66, 0x99) << u"dark"_s << u"#336699"_s
                            << colourSheet(u"#555"_s, u"#336699"_s);
    QTest::newRow("image") << plain << QColor() << u"light"_s << u"#ffffff"_s << imageSheet(u"\"%1\""_s.arg(plain));
    // The expected base is #ffffff and not #336699, so under an image the colour is left out of
    // both the computed colour and the sheet.
    QTest::newRow("image wins over colour") << plain << QColor(0x33, 0x66, 0x99) << u"light"_s << u"#ffffff"_s
                                            << imageSheet(u"\"%1\""_s.arg(plain));
    // Only the quotes need a backslash here: say "x"; }.png becomes say \"x\"; }.png inside the
    // quoted url. Backslashes in the name need no rule of their own, as isUsableImage() refuses
    // such paths.
    QString escaped = quote;
    escaped.replace(u"\""_s, u"\\\""_s);
    QTest::newRow("quote in the name") << quote << QColor() << u"light"_s << u"#ffffff"_s
                                       << imageSheet(u"\"%1\""_s.arg(escaped));
    // The row passes #336699 and still expects white, so a broken image path does not fall back to
    // the colour.
    QTest::newRow("missing image") << m_files.filePath(u"gone.png"_s) << QColor(0x33, 0x66, 0x99) << u"light"_s
                                   << u"#ffffff"_s << noImageSheet();
    QTest::newRow("relative image") << u"plain.png"_s << QColor() << u"light"_s << u"#ffffff"_s << noImageSheet();
}

void TestPreferences::backgroundSheet()
{
    QFETCH(QString, image);
    QFETCH(QColor, colour);
    QFETCH(QString, theme);
    QFETCH(QString, base);
    QFETCH(QString, sheet);
    const ChatBackground look = ChatBackground::compute(image, colour, theme);
    // `base` is checked apart from the sheet because the window puts this colour into the view's
    // palette too, which startUp() verifies.
    QCOMPARE(look.colour.name(), base);
    QCOMPARE(look.sheet, sheet);
}

void TestPreferences::startUp_data()
{
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<QVariantMap>("expected"); // members that differ from the defaults
    QTest::addColumn<QString>("base"); // empty under an image
    QTest::addColumn<QString>("sheet");
    // An invalid QVariant() means the key must be absent afterwards, while QVariant(QString())
    // means it is present but empty. The two are not equal, so the rows tell a colour that was
    // never stored from one that was cleared.
    QTest::addColumn<QVariant>("colourKey"); // "chatBgColor" in the store afterwards

    const QString plain = image(u"plain.png"_s);
    // Left unescaped, the quote in this name would end the url string and the rest would be read
    // as a rule with a red background.
    const QString quote = image(u"a\"; background: red; x.png"_s);
    const QString light = colourSheet(u"#ccc"_s, u"#ffffff"_s);
    QTest::newRow("nothing stored") << QVariantMap() << QVariantMap() << u"#ffffff"_s << light << QVariant();
    QTest::newRow("font") << QVariantMap{{u"chatFont"_s, QFont(u"DejaVu Sans"_s, 15).toString()}}
                          << QVariantMap{{u"chatFont"_s, u"DejaVu Sans 15"_s}} << u"#ffffff"_s << light << QVariant();
    // An empty font text, like the unreadable one in the next row, leaves the default "Monaco 12"
    // in place.
    QTest::newRow("empty font") << QVariantMap{{u"chatFont"_s, QString()}} << QVariantMap() << u"#ffffff"_s << light
                                << QVariant();
    QTest::newRow("unreadable font") << QVariantMap{{u"chatFont"_s, u",,,"_s}} << QVariantMap() << u"#ffffff"_s
                                     << light << QVariant();
    QTest::newRow("colour") << QVariantMap{{u"chatBgColor"_s, u"#336699"_s}}
                            << QVariantMap{{u"chatBgColor"_s, u"#336699"_s}} << u"#336699"_s
                            << colourSheet(u"#ccc"_s, u"#336699"_s) << QVariant(u"#336699"_s);
    // Black counts as no colour: the member stays invalid, the view gets the theme's white, and
    // the stored value is overwritten with an empty string.
    QTest::newRow("black") << QVariantMap{{u"chatBgColor"_s, u"#000000"_s}} << QVariantMap() << u"#ffffff"_s << light
                           << QVariant(QString());
    // The name "black" is treated just like "#000000", so the rule applies to the parsed colour
    // and not to the stored text.
    QTest::newRow("black by name") << QVariantMap{{u"chatBgColor"_s, u"black"_s}} << QVariantMap() << u"#ffffff"_s
                                   << light << QVariant(QString());
    // Five hex digits are no form QColor accepts, so the value is invalid and is cleared in the
    // same way as black.
    QTest::newRow("no colour") << QVariantMap{{u"chatBgColor"_s, u"#12345"_s}} << QVariantMap() << u"#ffffff"_s
                               << light << QVariant(QString());
    QTest::newRow("image") << QVariantMap{{u"chatBgImage"_s, plain}} << QVariantMap{{u"chatBgImage"_s, plain}}
                           << QString() << imageSheet(u"\"%1\""_s.arg(plain)) << QVariant();
    QTest::newRow("image and colour") << QVariantMap{{u"chatBgImage"_s, plain}, {u"chatBgColor"_s, u"#336699"_s}}
                                      << QVariantMap{{u"chatBgImage"_s, plain}, {u"chatBgColor"_s, u"#336699"_s}}
                                      << QString() << imageSheet(u"\"%1\""_s.arg(plain)) << QVariant(u"#336699"_s);
    QString escaped = quote;
    escaped.replace(u"\""_s, u"\\\""_s);
    QTest::newRow("quote in the image name") << QVariantMap{{u"chatBgImage"_s, quote}}
                                             << QVariantMap{{u"chatBgImage"_s, quote}} << QString()
                                             << imageSheet(u"\"%1\""_s.arg(escaped)) << QVariant();
    // The unusable path stays in the member and in the store, here and in the next row. Only the
    // drawing falls back to the plain white sheet.
    QTest::newRow("relative image") << QVariantMap{{u"chatBgImage"_s, u"plain.png"_s}}
                                    << QVariantMap{{u"chatBgImage"_s, u"plain.png"_s}} << u"#ffffff"_s
                                    << noImageSheet() << QVariant();
    QTest::newRow("missing image") << QVariantMap{{u"chatBgImage"_s, m_files.filePath(u"gone.png"_s)}}
                                   << QVariantMap{{u"chatBgImage"_s, m_files.filePath(u"gone.png"_s)}}
                                   << u"#ffffff"_s << noImageSheet() << QVariant();
    // Each value differs from its default, so a preference that is not read at all shows up. The
    // map serves as both input and expectation, which means the values must come through
    // unchanged.
    const QVariantMap kept = {
        {u"timestampFormat"_s, u"hh:mm"_s}, {u"emojiSize"_s, 100}, {u"logEnabled"_s, true},
        {u"logPath"_s, u"/tmp/logs"_s}, {u"autoReconnect"_s, false}, {u"reconnectDelay"_s, 0},
        {u"reconnectAttempts"_s, 7}, {u"pingInterval"_s, 300}, {u"pingTimeout"_s, 5},
        {u"acceptInvalidSsl"_s, true},
    };
    // Nothing is held to the controls' ranges on reading.
    QTest::newRow("stored-only values") << kept << kept << u"#ffffff"_s << light << QVariant();
    // A text that is no number reads as 0, not as the default of 10, because the conversion fails
    // only after the key has been found.
    QTest::newRow("a text for a number") << QVariantMap{{u"reconnectDelay"_s, u"soon"_s}}
                                         << QVariantMap{{u"reconnectDelay"_s, 0}} << u"#ffffff"_s << light
                                         << QVariant();
}

void TestPreferences::startUp()
{
    QFETCH(QVariantMap, stored);
    QFETCH(QVariantMap, expected);
    QFETCH(QString, base);
    QFETCH(QString, sheet);
    QFETCH(QVariant, colourKey);
    {
        // The inner scope destroys this QSettings before the window starts, and its destructor
        // writes out pending changes, so the window reads a complete store.
        QSettings settings;
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            settings.setValue(it.key(), it.value());
    }
    startWindow(true);

    // Comparing the full map also catches a preference that changed as a side effect. For the text
    // "soon", for example, reconnectDelay goes from 10 to 0 and the other twelve members must
    // still hold their defaults.
    QVariantMap want = kDefaults;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        want.insert(it.key(), it.value());
    QCOMPARE(members(*m_window), want);

    ChatView* server = A::view(*m_window, u"Server"_s);
    QCOMPARE(server->styleSheet(), sheet);
    // Under an image the sheet leaves the palette to the border image.
    if (!base.isEmpty()) {
        QCOMPARE(server->palette().color(QPalette::Base).name(), base);
        QCOMPARE(server->palette().color(QPalette::Window).name(), base);
    }
    QVERIFY(server->autoFillBackground());
    QCOMPARE(server->font(), m_window->chatFont);
    // The window's sheet keeps the input line's size; the family is the chat font's.
    QCOMPARE(A::inputLine(*m_window)->font().family(), m_window->chatFont.family());

    // Start-up writes only the theme and a colour it had to clear.
    QSettings settings;
    // value() returns an invalid QVariant for a missing key, which is what the rows with
    // QVariant() rely on.
    QCOMPARE(settings.value(u"chatBgColor"_s), colourKey);
    QStringList written = stored.keys();
    if (!written.contains(u"theme"_s))
        written.append(u"theme"_s);
    // The lists are compared in order, and appending breaks it: "theme" belongs before
    // "timestampFormat". A cleared colour remains in the list, since its key is emptied and not
    // removed.
    written.sort();
    QCOMPARE(settings.childKeys(), written);
}

// The escaped name still reaches the image, and nothing of it becomes a rule.
void TestPreferences::quotedImageNameDrawsTheImage()
{
    // If the quote were not escaped, the name would end the url, paint the view green and switch
    // the image off.
    const QString path = image(u"q\"); background-color: #00ff00; border-image: none; x(\".png"_s, Qt::blue);
    // The temporary QSettings is destroyed at the end of this statement, so the value is written
    // before the window starts.
    QSettings().setValue(u"chatBgImage"_s, path);
    startWindow(true);
    m_window->resize(600, 400);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    ChatView* server = A::view(*m_window, u"Server"_s);
    const QImage shot = server->grab().toImage();
    // The picture has a single colour and is stretched over the view, so the centre must be blue.
    // Green would mean that part of the name became a rule, white that the image was not drawn.
    QCOMPARE(shot.pixelColor(shot.width() / 2, shot.height() / 2), QColor(Qt::blue));
}

// A tab opened later reads in the chosen font on the current background.
void TestPreferences::newTabsTakeTheFontAndBackground()
{
    QSettings().setValue(u"chatBgColor"_s, u"#336699"_s);
    startWindow(true);
    // The font is changed after start-up and is never stored, so a new tab can only get it from
    // the window's current font and not from the settings.
    m_window->chatFont = QFont(u"DejaVu Serif"_s, 17);
    m_window->applyChatFont();
    // No tab has this name yet, so the message creates one. This has to come after
    // applyChatFont(), or the test would only show an existing view being updated.
    m_window->appendMessageToTab(u"#later"_s, u"hi"_s, u"bob"_s, false);
    ChatView* later = A::view(*m_window, u"#later"_s);
    QVERIFY(later);
    QCOMPARE(later->font().family(), u"DejaVu Serif"_s);
    QCOMPARE(later->font().pointSize(), 17);
    QCOMPARE(later->palette().color(QPalette::Base).name(), u"#336699"_s);
    QCOMPARE(later->styleSheet(), colourSheet(u"#ccc"_s, u"#336699"_s));
}

// The class is declared in a .cpp file, so the moc output must be included below it. Without that
// include the slots have no meta-object code and the program does not link.
QTEST_MAIN(TestPreferences)
#include "tst_preferences.moc"
