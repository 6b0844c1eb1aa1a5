// The away, nick and join dialogs.
#include "MainWindow.h"

#include "InputAction.h"
#include "IRCConnection.h"
#include "TabNames.h"
#include "ThemeManager.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace {

// Filled by position with brace initialisers, so the member order is part of the contract: four of
// the strings in a row could change places without a compile error.
struct LineDialogForm
{
    QString title;
    int minimumWidth = 0;
    QString label;
    // Text already in the field when the dialog opens; the placeholder shows only once the user
    // has emptied it.
    QString text;
    QString placeholder;
    QString acceptText;
};

// The one-field form the away and nick dialogs share. Runs it modally and
// gives the field's text, trimmed, when it was accepted.
std::optional<QString> askForLine(QWidget* parent, const QString& theme, const LineDialogForm& form)
{
    // Lives on the stack and owns its layout and widgets through Qt parentage, so they all go when
    // the function returns.
    QDialog dialog(parent);
    dialog.setWindowTitle(form.title);
    dialog.setMinimumWidth(form.minimumWidth);
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(12);

    auto* label = new QLabel(form.label);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(ThemeManager::palette(theme).textColor));
    layout->addWidget(label);

    auto* edit = new QLineEdit(form.text);
    edit->setPlaceholderText(form.placeholder);
    edit->setStyleSheet(ThemeManager::lineEditStyleSheet(theme));
    layout->addWidget(edit);

    // The standard buttons bring their accept and reject roles, which drive the two signals
    // connected below; only the captions are replaced.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    QPushButton* accept = buttons->button(QDialogButtonBox::Save);
    accept->setText(form.acceptText);
    accept->setDefault(true);
    accept->setObjectName(QStringLiteral("connectButton"));
    QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
    cancel->setText(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    buttons->setStyleSheet(ThemeManager::buttonStyleSheet(theme));
    layout->addWidget(buttons);

    // Applies to the whole dialog, but where rules conflict, the sheets set on the label, field
    // and buttons win over it.
    dialog.setStyleSheet(ThemeManager::dialogStyleSheet(theme));

    QObject::connect(edit, &QLineEdit::returnPressed, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Cancel, Escape and the close button give no value at all, while an accepted blank field
    // gives an empty string, so callers can tell the two apart.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return edit->text().trimmed();
}

} // namespace

void MainWindow::onJoinChannel()
{
    if (!irc->isConnected()) {
        QMessageBox::warning(this, QStringLiteral("Error"), QStringLiteral("Not connected."));
        return;
    }
    bool ok = false;
    const QString typed = QInputDialog::getText(this, QStringLiteral("Join Channel"),
                                                QStringLiteral("Channel name (e.g. #linux):"), QLineEdit::Normal,
                                                QString(), &ok);
    // Input of blanks alone trims to nothing and ends quietly like Cancel; only a name that fails
    // the check below brings a warning.
    const QString name = typed.trimmed();
    if (!ok || name.isEmpty())
        return;
    // A blank or a comma left inside would make the rest a key or a second channel.
    const QString channel = TabNames::withHash(name);
    if (!TabNames::isJoinableChannel(channel)) {
        QMessageBox::warning(this, QStringLiteral("Error"), QStringLiteral("Invalid channel name."));
        return;
    }
    carryOut(InputAction::join(channel));
}

// The dialogs run their own event loop: a connection that dropped meanwhile
// has reset the away state, and nothing is done on its behalf.
void MainWindow::onSetAway()
{
    if (!irc->isConnected())
        return;
    // The same action works both ways: a user who is already away is marked back at once, with no
    // dialog.
    if (isAway) {
        markBack(true);
        return;
    }
    const LineDialogForm form{QStringLiteral("Set Away Status"), 460,
                              QStringLiteral("Away message:"),   QStringLiteral("Away"),
                              QStringLiteral("Reason for being away..."), QStringLiteral("Set Away")};
    const std::optional<QString> reason = askForLine(this, currentTheme, form);
    // Tests whether the dialog was accepted, not what was typed: an emptied field still goes on as
    // an away action with an empty reason.
    if (reason && irc->isConnected())
        carryOut(InputAction::away(*reason));
}

void MainWindow::onChangeNick()
{
    if (!irc->isConnected())
        return;
    const LineDialogForm form{QStringLiteral("Change Nickname"), 400,
                              QStringLiteral("New nickname:"),    irc->currentNick(),
                              QStringLiteral("Enter new nickname"), QStringLiteral("Change")};
    const std::optional<QString> nick = askForLine(this, currentTheme, form);
    // The missing value is ruled out first, as the later tests dereference it. The current nick is
    // read afresh because it may have changed while the dialog was open. The comparison is
    // case-sensitive, so "bob" to "Bob" counts as a change.
    if (!nick || !irc->isConnected() || nick->isEmpty() || *nick == irc->currentNick())
        return;
    carryOut(InputAction::nick(*nick));
}
