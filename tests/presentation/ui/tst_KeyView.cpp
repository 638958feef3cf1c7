#include "TestProfile.h"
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

QTEST_MAIN(tst_KeyView)
#include "tst_KeyView.moc"
