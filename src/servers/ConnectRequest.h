#pragma once

#include <QString>

struct ServerConfig;

// What the connection dialog's form holds when Connect is pressed.
struct ConnectForm
{
    QString host;     // trimmed
    int port = 0;     // 0 when the field is not a number
    QString nickname; // trimmed
    QString realName; // trimmed
    QString channels; // as typed
    bool ssl = false;
};

// The window-free rules of Connect: the checks in the order the user sees
// them, the record written back for the server the form still shows, and
// the record the connection is made with.
namespace ConnectRequest {

// The first message to show for the form, or an empty string.
QString checkForm(const ConnectForm& form);

// The form's fields over the defaults; the fields the form does not show
// (alternative nick, authentication, password, encoding) come from `stored`.
ServerConfig writeBackRecord(const ConnectForm& form, const ServerConfig* stored);

// `base` (the stored record, or none) with its empty fields taken from the
// form. A stored TLS flag that is on stays on; otherwise the box decides.
// Channels that IRC cannot carry are dropped.
ServerConfig connectionRecord(const ConnectForm& form, const ServerConfig* base);

} // namespace ConnectRequest
