#pragma once

#include <QTabWidget>

class QTabBar;

// Lets the main window install its own tab bar, which QTabWidget only allows
// from within.
class MyTabWidget : public QTabWidget
{
    Q_OBJECT

public:
    using QTabWidget::QTabWidget;

    // The tab widget takes ownership of the bar.
    void setPublicTabBar(QTabBar* bar) { setTabBar(bar); }
};
