#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

class MainWindow;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;
class QSpinBox;
class QWidget;

// The non-modal preferences window. It edits the main window's preference
// values: nothing it shows reaches the main window or the settings store
// before Apply or Ok, so Cancel leaves everything as it was.
class PreferencesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PreferencesDialog(MainWindow* parent);
    ~PreferencesDialog() override;

    // The flat keys a save writes, in the order it writes them.
    static QList<QPair<QString, QVariant>> storedValues(const MainWindow& window);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeInterfacePage();
    QWidget* makeChatPage();
    QWidget* makeNetworkPage();

    void applyTheme();
    void saveAndApply();
    void updateBgPreview();

    void chooseChatFont();
    void chooseBackgroundImage();
    void chooseBackgroundColor();
    void resetBackground();
    void browseLogDirectory();

    MainWindow* m_mainWindow = nullptr;
    QDialogButtonBox* m_buttonBox = nullptr;
    QPushButton* m_fontButton = nullptr;
    QComboBox* m_timestampCombo = nullptr;
    QSpinBox* m_emojiSizeSpin = nullptr;
    QCheckBox* m_switchTabsCheck = nullptr;
    QLineEdit* m_nickSuffixEdit = nullptr;
    QSpinBox* m_minPrefixSpin = nullptr;
    QCheckBox* m_loggingCheck = nullptr;
    QLineEdit* m_logPathEdit = nullptr;
    QCheckBox* m_highlightCheck = nullptr;
    QCheckBox* m_soundCheck = nullptr;
    QComboBox* m_userSortCombo = nullptr;
    QCheckBox* m_autoReconnectCheck = nullptr;
    QSpinBox* m_reconnectDelaySpin = nullptr;
    QSpinBox* m_maxAttemptsSpin = nullptr;
    QSpinBox* m_pingIntervalSpin = nullptr;
    QSpinBox* m_pongTimeoutSpin = nullptr;
    QCheckBox* m_acceptInvalidSslCheck = nullptr;
    QComboBox* m_authMethodCombo = nullptr;
    QPushButton* m_chooseImageButton = nullptr;
    QPushButton* m_solidColorButton = nullptr;
    QPushButton* m_resetBackgroundButton = nullptr;
    QLabel* m_backgroundPreview = nullptr;
    QString m_pendingBgImage;
    QColor m_pendingBgColor;
    // The chosen font waits here with the background, until a save.
    QFont m_pendingFont;
};
