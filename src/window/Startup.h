#pragma once

class QApplication;
class QSettings;

// The application's identity (which decides where its settings live) and style.
void setUpApplication(QApplication& app);
// A first start stores the theme; a stored one is left as it is.
void ensureThemeStored(QSettings& settings);
