#include "TestProfile.h"
#include "presentation/WeatherViewSource.h"
#include "presentation/ui/KeyView.h"

#include <QtTest>

// The key on a narrow panel stacks the places; on a wide one it puts them side by side, but
// only where three blocks fit whole.
class tst_KeyView final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void layout_data();
    void layout();
    void aCutReadingShowsWholeUnderThePointer();
};

void tst_KeyView::layout_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("stacked");
    QTest::newRow("vertical panel") << 250 << true;
    QTest::newRow("just under 300") << 299 << true;
    QTest::newRow("wide enough to be side by side, too narrow for the texts") << 320 << true;
    QTest::newRow("horizontal panel") << 1200 << false;
}

void tst_KeyView::layout()
{
    QFETCH(int, width);
    QFETCH(bool, stacked);
    TestProfile profile;
    KeyView key;
    key.resize(width, 400);
    QCOMPARE(key.isStacked(), stacked);
    // Stacked, the three blocks need their height and the widest text's width.
    QVERIFY(key.minimumSizeHint().width() < 600);
    QVERIFY(key.minimumSizeHint().height() > 3 * 9 * 11);
    const QImage drawn = key.grab().toImage();
    QVERIFY(!drawn.isNull());
}

namespace {
// Three places, none in use: each block reads "Not in use".
class NoPlaces final : public WeatherViewSource
{
public:
    NivoDataManager *dataManager(int) const override { return nullptr; }
    bool isLocationInUse(int) const override { return false; }
    QString locationName(int) const override { return {}; }
    QString currentConditions(int) const override { return {}; }
    QString unitsString(DataSelector) const override { return {}; }
    int graphScrollIndex() const override { return 0; }
    bool isBooted() const override { return true; }
    bool isShuttingDown() const override { return false; }
};
}   // namespace

// A line cut short to fit ends in an ellipsis; the pointer over it shows the whole line.
void tst_KeyView::aCutReadingShowsWholeUnderThePointer()
{
    TestProfile profile;
    NoPlaces places;
    KeyView::register_controller(&places);
    KeyView key;
    const auto wholeTexts = [&key] {
        QStringList found;
        for (int y = 0; y < key.height(); ++y) {
            const QString whole = key.wholeTextAt(QPoint(30, y));
            if (!whole.isEmpty() && !found.contains(whole))
                found.append(whole);
        }
        return found;
    };
    key.resize(1200, 400);
    (void)key.grab();
    QVERIFY(wholeTexts().isEmpty());
    key.resize(50, 400);
    (void)key.grab();
    QCOMPARE(wholeTexts(), QStringList{QStringLiteral("Not in use")});
    KeyView::register_controller(nullptr);
}

QTEST_MAIN(tst_KeyView)
#include "tst_KeyView.moc"
