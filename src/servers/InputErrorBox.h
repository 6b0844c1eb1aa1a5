#pragma once

class QString;
class QWidget;

// The modal "Error" box of the server dialogs; its OK button is styled as
// the primary button of the theme. Returns when the user has closed it.
void showInputError(QWidget* parent, const QString& message, const QString& theme);
