#pragma once
#include "presentation/NivoGraph.h"
#include "settings/SettingKey.h"

#include <QWidget>

// A window showing one graph below the application's menu bar. Closing it is remembered, so it
// stays closed at the next start.
class GraphWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GraphWindow)
public:
    // Shown where it was last, or at the given frame the first time.
    GraphWindow(DataSelector selector, BoolKey openKey, const QString &title,
                const QRect &firstFrame, QWidget *parent = nullptr);
    ~GraphWindow() override;

    NivoGraph &graph() { return view; }
    BoolKey openKey() const { return key; }
    DataSelector selector() const { return view.dataType(); }
    // The frame the window is shown with (its position and size on the desktop).
    QRect frame() const;
    void setFrame(const QRect &frame);
    int paintCount() const { return paints; }
    // The time and values under the pointer, as shown beside it; empty when it is elsewhere.
    const QString &hoverText() const { return hover; }

    QSize sizeHint() const override { return {480, 220}; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void saveFrame() const;
    // The graph's title, period and latest values for a screen reader.
    void describeTo(QWidget *canvas);

    NivoGraph view;
    BoolKey key;
    int paints = 0;
    QString hover;
};
