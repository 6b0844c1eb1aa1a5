/*
 * Loads the application icon and both combo box arrows by resource path, with no set-up call
 * before them, and checks the pixels they produce. The icon is read as an image. Each arrow is a
 * data row that goes through the SVG renderer first and then through a style sheet on a grabbed
 * combo box.
 */
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QStyleFactory>
#include <QSvgRenderer>
#include <QTest>

// The window library's resources must be reachable without any set-up call.
class TestAppResources : public QObject
{
    Q_OBJECT

private slots:
    void appIcon();
    void comboArrow_data();
    void comboArrow();
};

void TestAppResources::appIcon()
{
    const QImage icon(QStringLiteral(":/icons/app_icon"));
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.size(), QSize(128, 128));
    QVERIFY(icon.hasAlphaChannel());
    QCOMPARE(icon.pixelColor(0, 0).alpha(), 0); // rounded tile, clear corners
    QCOMPARE(icon.pixelColor(64, 64).alpha(), 255);
}

void TestAppResources::comboArrow_data()
{
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QString>("background");
    QTest::addColumn<QColor>("arrow");
    QTest::newRow("light") << QStringLiteral(":/icons/combo_arrow_light.svg") << QStringLiteral("white")
                           << QColor(0x33, 0x33, 0x33);
    QTest::newRow("dark") << QStringLiteral(":/icons/combo_arrow_dark.svg") << QStringLiteral("black")
                          << QColor(0xDD, 0xDD, 0xDD);
}

void TestAppResources::comboArrow()
{
    QFETCH(QString, resource);
    QFETCH(QString, background);
    QFETCH(QColor, arrow);
    QSvgRenderer renderer(resource);
    QVERIFY(renderer.isValid());

    // A style sheet draws it from the resource path.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QComboBox combo;
    combo.addItem(QStringLiteral("x"));
    combo.setStyleSheet(QStringLiteral(
        "QComboBox { background: %1; border: 1px solid %1; color: %1; }"
        "QComboBox::drop-down { border: none; width: 20px; background: %1; }"
        "QComboBox::down-arrow { image: url(%2); width: 12px; height: 12px; }").arg(background, resource));
    combo.resize(120, 30);
    const QImage img = combo.grab().toImage();
    int drawn = 0;
    for (int y = 0; y < img.height(); ++y) {
        // The scan covers the rightmost 20 columns, the drop-down's width in the sheet. Text,
        // border and background share one colour, so the arrow is what stands out there.
        for (int x = img.width() - 20; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // Smoothed edges blend with the background, hence the tolerance: for the light arrow
            // 0x33 is 51, so 28 to 74 passes and white at 255 does not.
            if (qAbs(c.red() - arrow.red()) < 24 && qAbs(c.blue() - arrow.blue()) < 24)
                ++drawn;
        }
    }
    QVERIFY(drawn > 0);
}

QTEST_MAIN(TestAppResources)
#include "tst_appresources.moc"
