#pragma once

#include <QDialog>

struct ServerConfig;
class QComboBox;
class QLineEdit;

// The modal form for one server of the catalogue: address, nicknames, real
// name, authentication, channels and encoding. Save is refused while a field
// holds what the wire or the settings store cannot take; everything else
// (format, duplicates, storage) is the caller's.
class ServerEditDialog : public QDialog
{
    Q_OBJECT

public:
    ServerEditDialog(const QString& title, const QString& address, const ServerConfig& config,
                     const QString& theme, QWidget* parent);
    ~ServerEditDialog() override;

    // The record as the form holds it; its TLS flag is always off.
    ServerConfig getConfig() const;
    // The trimmed host, ":" and the port as a decimal number.
    QString fullAddress() const;

    void applyTheme();
    void applyComboBoxStyles();

private:
    void trySave();

    QLineEdit* serverEdit = nullptr;
    QLineEdit* portEdit = nullptr;
    QLineEdit* nicknameEdit = nullptr;
    QLineEdit* altNickEdit = nullptr;
    QLineEdit* realNameEdit = nullptr;
    QLineEdit* passwordEdit = nullptr;
    QLineEdit* channelsEdit = nullptr;
    QComboBox* authCombo = nullptr;
    QComboBox* encodingCombo = nullptr;
    QString m_theme;
};
