/*
 * Builds a tabbed form from the main window's current fields and, on Apply or Ok, copies the form
 * back into those fields and from there into QSettings. Small factory functions make the widgets,
 * which have no parent until a layout or tab takes them in. The chat font, background image and
 * background colour have no input widget to hold them, so they wait in pending members that the
 * chooser methods change; the other edits wait in their widgets. saveAndApply fills the main
 * window first and storedValues then reads that window, so both end up with the same values.
 * Styling waits for showEvent, when the button box is sure to exist.
 */
#include "PreferencesDialog.h"

#include "ChatBackground.h"
#include "MainWindow.h"
#include "ThemeManager.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QString fontButtonText(const QFont& font)
{
    // Both parts go in through one arg() call, so a percent sign in the family name is not taken
    // for a placeholder. A 10 point Monospace gives "Monospace 10".
    return QStringLiteral("%1 %2").arg(font.family(), QString::number(font.pointSize()));
}

QFormLayout* makeForm(QWidget* page)
{
    // Giving the page to the constructor installs the layout on it, so widgets added as rows
    // become children of the page and are deleted with it.
    auto* form = new QFormLayout(page);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->setSpacing(12);
    return form;
}

// Returns the pointer it was given, with its own type, so it can wrap a factory call inside an
// assignment.
template<typename Widget>
Widget* expanding(Widget* widget)
{
    widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return widget;
}

QComboBox* makeCombo(const QStringList& items)
{
    auto* combo = expanding(new QComboBox);
    combo->setObjectName(QStringLiteral("prefsWideCombo"));
    combo->addItems(items);
    return combo;
}

// The range goes first, so a stored value outside it shows as its bound.
QSpinBox* makeSpin(int minimum, int maximum, int value, const QString& objectName)
{
    auto* spin = new QSpinBox;
    spin->setObjectName(objectName);
    spin->setRange(minimum, maximum);
    spin->setValue(value);
    return spin;
}

QCheckBox* makeCheck(const QString& text, bool checked)
{
    auto* check = new QCheckBox(text);
    check->setChecked(checked);
    return check;
}

// The object name is there for style sheet selectors to match; several buttons may share one.
QPushButton* makeButton(const QString& text, const QString& objectName)
{
    auto* button = new QPushButton(text);
    button->setObjectName(objectName);
    return button;
}

} // namespace

// The parent must not be null: its fields are read in the initializer list, before the body runs.
// The pending members are filled there too, because the pages built below show them.
PreferencesDialog::PreferencesDialog(MainWindow* parent)
    : QDialog(parent)
    , m_mainWindow(parent)
    , m_pendingBgImage(parent->chatBgImage)
    , m_pendingBgColor(parent->chatBgColor)
    , m_pendingFont(parent->chatFont)
{
    setWindowTitle(tr("Preferences"));
    setMinimumSize(560, 520);
    // Closing deletes the dialog, so it must be created with new, and a pointer kept by the opener
    // dangles afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 20);
    layout->setSpacing(18);
    auto* tabs = new QTabWidget;
    layout->addWidget(tabs);
    // addTab hands each page to the tab widget, which owns it from then on.
    tabs->addTab(makeInterfacePage(), tr("Interface"));
    tabs->addTab(makeChatPage(), tr("Chat"));
    tabs->addTab(makeNetworkPage(), tr("Network"));

    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Apply | QDialogButtonBox::Cancel);
    // Apply has a role that emits neither accepted nor rejected, so its own click is connected.
    // The dialog stays open after it.
    connect(m_buttonBox->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
            &PreferencesDialog::saveAndApply);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, [this] {
        // The save comes before accept(), which closes the dialog and so leads to its deletion.
        saveAndApply();
        accept();
    });
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(m_buttonBox);

    // Changing window flags hides a window that is already visible, so this belongs here, before
    // the first show.
    setWindowFlags(windowFlags() & ~Qt::WindowFullscreenButtonHint);
    // The size is measured once the tabs and buttons are all in the layout, then locked. A widget
    // added below this point would not be counted.
    adjustSize();
    setFixedSize(size());
}

PreferencesDialog::~PreferencesDialog() = default;

QWidget* PreferencesDialog::makeInterfacePage()
{
    auto* page = new QWidget;
    QFormLayout* form = makeForm(page);

    m_fontButton = expanding(makeButton(fontButtonText(m_pendingFont), QStringLiteral("prefsFontButton")));
    form->addRow(tr("Chat font:"), m_fontButton);

    m_timestampCombo = makeCombo({QStringLiteral("[HH:mm:ss]"), QStringLiteral("[hh:mm:ss AP]"),
                                  QStringLiteral("[HH:mm]"), QStringLiteral("hh:mm")});
    // findText gives -1 for a stored format that is not in the list. qMax turns that into 0, so
    // the first entry is shown, and the next save stores that entry.
    m_timestampCombo->setCurrentIndex(qMax(0, m_timestampCombo->findText(m_mainWindow->timestampFormat)));
    form->addRow(tr("Timestamp:"), m_timestampCombo);

    m_emojiSizeSpin = makeSpin(12, 48, m_mainWindow->emojiSize, QStringLiteral("prefsSpinBox"));
    form->addRow(tr("Emoji size:"), m_emojiSizeSpin);

    m_switchTabsCheck = makeCheck(tr("Switch to new tabs automatically"), true);
    form->addRow(m_switchTabsCheck);
    form->addRow(new QLabel(tr("Chat background:")));

    auto* buttons = new QHBoxLayout;
    m_chooseImageButton = makeButton(tr("Choose Image..."), QStringLiteral("prefsBgButton"));
    m_solidColorButton = makeButton(tr("Solid Color..."), QStringLiteral("prefsBgButton"));
    m_resetBackgroundButton = makeButton(tr("Reset"), QStringLiteral("prefsDeleteButton"));
    buttons->addWidget(m_chooseImageButton);
    buttons->addWidget(m_solidColorButton);
    buttons->addWidget(m_resetBackgroundButton);
    buttons->addStretch();
    form->addRow(buttons);

    m_backgroundPreview = new QLabel(tr("None"));
    m_backgroundPreview->setMinimumHeight(60);
    m_backgroundPreview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_backgroundPreview->setAlignment(Qt::AlignCenter);
    m_backgroundPreview->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    form->addRow(m_backgroundPreview);
    // Needs the label made above, and replaces its initial text and look with those of the
    // background now in use.
    updateBgPreview();

    connect(m_fontButton, &QPushButton::clicked, this, &PreferencesDialog::chooseChatFont);
    connect(m_chooseImageButton, &QPushButton::clicked, this, &PreferencesDialog::chooseBackgroundImage);
    connect(m_solidColorButton, &QPushButton::clicked, this, &PreferencesDialog::chooseBackgroundColor);
    connect(m_resetBackgroundButton, &QPushButton::clicked, this, &PreferencesDialog::resetBackground);
    return page;
}

QWidget* PreferencesDialog::makeChatPage()
{
    auto* page = new QWidget;
    QFormLayout* form = makeForm(page);

    m_nickSuffixEdit = expanding(new QLineEdit(QStringLiteral(":")));
    m_nickSuffixEdit->setMaxLength(3);
    form->addRow(tr("Nick completion suffix:"), m_nickSuffixEdit);
    m_minPrefixSpin = makeSpin(1, 10, 1, QStringLiteral("prefsSpinBox"));
    form->addRow(tr("Min prefix length:"), m_minPrefixSpin);
    m_loggingCheck = makeCheck(tr("Enable logging"), m_mainWindow->logEnabled);
    form->addRow(m_loggingCheck);

    auto* logRow = new QHBoxLayout;
    m_logPathEdit = new QLineEdit(m_mainWindow->logPath);
    m_logPathEdit->setPlaceholderText(tr("Log directory path..."));
    QPushButton* browse = makeButton(tr("..."), QStringLiteral("prefsBgButton"));
    logRow->addWidget(m_logPathEdit);
    logRow->addWidget(browse);
    form->addRow(tr("Log path:"), logRow);

    m_highlightCheck = makeCheck(tr("Highlight when your nick is mentioned"), true);
    form->addRow(m_highlightCheck);
    m_soundCheck = makeCheck(tr("Play sound on highlight"), false);
    form->addRow(m_soundCheck);
    m_userSortCombo = makeCombo({tr("Alphabetical"), tr("By status then alpha")});
    form->addRow(tr("User list sorting:"), m_userSortCombo);

    connect(browse, &QPushButton::clicked, this, &PreferencesDialog::browseLogDirectory);
    return page;
}

// The fields are only read here; they are written back in saveAndApply.
QWidget* PreferencesDialog::makeNetworkPage()
{
    auto* page = new QWidget;
    QFormLayout* form = makeForm(page);
    const MainWindow& w = *m_mainWindow;
    // Seconds and counts, as wide as the fields beside them.
    const auto seconds = [](int minimum, int maximum, int value) {
        QSpinBox* spin = expanding(makeSpin(minimum, maximum, value, QStringLiteral("prefsWideSpin")));
        // The suffix is display text only: value() still returns the bare number that gets saved.
        spin->setSuffix(tr(" sec"));
        return spin;
    };

    m_autoReconnectCheck = makeCheck(tr("Auto-reconnect on disconnect"), w.autoReconnect);
    form->addRow(m_autoReconnectCheck);
    m_reconnectDelaySpin = seconds(1, 300, w.reconnectDelay);
    form->addRow(tr("Reconnect delay:"), m_reconnectDelaySpin);
    m_maxAttemptsSpin = expanding(makeSpin(0, 100, w.reconnectAttempts, QStringLiteral("prefsWideSpin")));
    // The special text stands in for the minimum, so 0 reads as "Unlimited" while value() still
    // returns 0, and 0 is what is saved.
    m_maxAttemptsSpin->setSpecialValueText(tr("Unlimited"));
    form->addRow(tr("Max attempts:"), m_maxAttemptsSpin);
    // With these bounds a stored interval of 5 shows as 10, and the next save writes 10.
    m_pingIntervalSpin = seconds(10, 600, w.pingInterval);
    form->addRow(tr("PING interval:"), m_pingIntervalSpin);
    m_pongTimeoutSpin = seconds(5, 120, w.pingTimeout);
    form->addRow(tr("PONG timeout:"), m_pongTimeoutSpin);
    m_acceptInvalidSslCheck = makeCheck(tr("Accept invalid SSL certificates"), w.acceptInvalidSsl);
    form->addRow(m_acceptInvalidSslCheck);
    m_authMethodCombo = makeCombo({tr("Server password"), tr("SASL PLAIN"), tr("SASL EXTERNAL")});
    form->addRow(tr("Auth method:"), m_authMethodCombo);
    return page;
}

void PreferencesDialog::showEvent(QShowEvent* event)
{
    // Runs on each show, so a dialog shown again picks up the theme the main window has by then.
    QDialog::showEvent(event);
    applyTheme();
}

void PreferencesDialog::applyTheme()
{
    const QString theme = m_mainWindow->theme();
    setStyleSheet(QString());
    setAttribute(Qt::WA_TranslucentBackground, false);
    setAutoFillBackground(true);
    // The names are set before the new sheet is, since rules that select by name are matched when
    // the sheet is applied. Apply and Ok share a name and so get the same look.
    m_buttonBox->button(QDialogButtonBox::Apply)->setObjectName(QStringLiteral("connectButton"));
    m_buttonBox->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("connectButton"));
    m_buttonBox->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    setStyleSheet(ThemeManager::preferencesDialogStyleSheet(theme));
    updateGeometry();
    update();
}

void PreferencesDialog::updateBgPreview()
{
    QString sheet;
    // A usable image wins over a colour. With no image and the colour #336699, the last branch
    // gives "background-color: #336699;". A path that is set but not usable falls to the plain
    // grey, even if a colour is valid.
    if (ChatBackground::isUsableImage(m_pendingBgImage))
        sheet = QStringLiteral("border-image: url(%1) 0 0 0 0 stretch stretch;")
                    .arg(ChatBackground::quoted(m_pendingBgImage));
    else if (!m_pendingBgColor.isValid() || !m_pendingBgImage.isEmpty())
        sheet = QStringLiteral("background-color: #f5f5f5;");
    else
        sheet = QStringLiteral("background-color: %1;").arg(m_pendingBgColor.name());
    m_backgroundPreview->setStyleSheet(sheet + QStringLiteral(" border: 1px solid #999; border-radius: 4px;"));
    // An unusable image path does not count as none, so it shows the grey box without text.
    const bool none = m_pendingBgImage.isEmpty() && !m_pendingBgColor.isValid();
    m_backgroundPreview->setText(none ? tr("None image...") : QString());
}

void PreferencesDialog::chooseChatFont()
{
    bool chosen = false;
    const QFont font = QFontDialog::getFont(&chosen, m_pendingFont, this);
    // On cancel getFont still returns a font, so only the flag tells whether the user chose one.
    if (!chosen)
        return;
    m_pendingFont = font;
    m_fontButton->setText(fontButtonText(font));
}

void PreferencesDialog::chooseBackgroundImage()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Select Background Image"), QString(),
                                                      tr("Images (*.png *.jpg *.jpeg *.bmp *.gif)"));
    if (path.isEmpty())
        return;
    m_pendingBgImage = path;
    // Image and colour exclude each other: choosing one clears the other, here and in
    // chooseBackgroundColor.
    m_pendingBgColor = QColor();
    updateBgPreview();
}

void PreferencesDialog::chooseBackgroundColor()
{
    // With no valid colour pending, the colour dialog starts at white.
    const QColor initial = m_pendingBgColor.isValid() ? m_pendingBgColor : QColor(Qt::white);
    const QColor colour = QColorDialog::getColor(initial, this, tr("Select Background Color"));
    // A cancelled dialog returns an invalid colour; the pending background then stays as it was.
    if (!colour.isValid())
        return;
    m_pendingBgColor = colour;
    m_pendingBgImage.clear();
    updateBgPreview();
}

void PreferencesDialog::resetBackground()
{
    // Clears both pending values, but the main window keeps its background until a save.
    m_pendingBgImage.clear();
    m_pendingBgColor = QColor();
    updateBgPreview();
}

void PreferencesDialog::browseLogDirectory()
{
    const QString dir =
        QFileDialog::getExistingDirectory(this, tr("Select log directory"), QString(), QFileDialog::ShowDirsOnly);
    // Cancelling gives an empty string, which must not wipe a path already typed. The line edit
    // itself holds the pending path.
    if (!dir.isEmpty())
        m_logPathEdit->setText(dir);
}

// Each field is set before the argument-free call that applies it, so keep those pairs in order.
void PreferencesDialog::saveAndApply()
{
    MainWindow& w = *m_mainWindow;
    w.applyTheme(QStringLiteral("light"));
    w.chatFont = m_pendingFont;
    w.applyChatFont();
    w.timestampFormat = m_timestampCombo->currentText();
    w.emojiSize = m_emojiSizeSpin->value();
    w.logEnabled = m_loggingCheck->isChecked();
    // Trimming makes a path of nothing but spaces an empty one.
    w.logPath = m_logPathEdit->text().trimmed();
    w.chatBgImage = m_pendingBgImage;
    w.chatBgColor = m_pendingBgColor;
    w.applyChatBackground();
    w.autoReconnect = m_autoReconnectCheck->isChecked();
    w.reconnectDelay = m_reconnectDelaySpin->value();
    w.reconnectAttempts = m_maxAttemptsSpin->value();
    w.pingInterval = m_pingIntervalSpin->value();
    w.pingTimeout = m_pongTimeoutSpin->value();
    w.acceptInvalidSsl = m_acceptInvalidSslCheck->isChecked();

    QSettings settings;
    // The values come from the main window, not the widgets, so this loop has to follow the
    // assignments above.
    for (const auto& [key, value] : storedValues(w))
        settings.setValue(key, value);
    // After Apply the dialog is still open, so it restyles itself to the theme just set.
    applyTheme();
}

// Static and dependent on the window alone, so the list can be had without a dialog. Renaming a
// key leaves the value saved earlier behind under the old name.
QList<QPair<QString, QVariant>> PreferencesDialog::storedValues(const MainWindow& w)
{
    // An invalid colour is stored as an empty string, because name() would return "#000000" for it
    // and so turn no colour into black.
    const QString colour = w.chatBgColor.isValid() ? w.chatBgColor.name() : QString();
    // The theme entry is a constant that matches the one saveAndApply passes to the main window;
    // change both together. The font is stored in the text form that QFont::fromString reads.
    return {
        {QStringLiteral("theme"), QStringLiteral("light")},
        {QStringLiteral("chatFont"), w.chatFont.toString()},
        {QStringLiteral("timestampFormat"), w.timestampFormat},
        {QStringLiteral("emojiSize"), w.emojiSize},
        {QStringLiteral("logEnabled"), w.logEnabled},
        {QStringLiteral("logPath"), w.logPath},
        {QStringLiteral("chatBgImage"), w.chatBgImage},
        {QStringLiteral("chatBgColor"), colour},
        {QStringLiteral("autoReconnect"), w.autoReconnect},
        {QStringLiteral("reconnectDelay"), w.reconnectDelay},
        {QStringLiteral("reconnectAttempts"), w.reconnectAttempts},
        {QStringLiteral("pingInterval"), w.pingInterval},
        {QStringLiteral("pingTimeout"), w.pingTimeout},
        {QStringLiteral("acceptInvalidSsl"), w.acceptInvalidSsl},
    };
}
