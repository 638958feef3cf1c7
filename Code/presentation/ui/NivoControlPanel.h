#pragma once
#include <QWidget>
#include <array>
#include <memory>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QSlider;
class QToolButton;

// One of the two layouts of the control panel: span, smoothing, scrolling, the places the
// graphs show, the date shown, the key view and the status line. Every action goes to the
// owner (a signal with the panel as sender), which keeps both layouts alike.
class NivoControlPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NivoControlPanel)
public:
    enum class Layout
    {
        Vertical,
        Horizontal
    };

    // The frame is kept under its autosave name (vControllerWin, hControllerWin).
    NivoControlPanel(Layout layout, const QString &frameAutosaveName, QWidget *parent = nullptr);
    ~NivoControlPanel() override;

    Layout layout() const { return which; }
    bool isVertical() const { return which == Layout::Vertical; }
    void setTransparency(double alpha);
    void changeFwdButtonsStatus(bool enabled);
    void changeBackButtonsStatus(bool enabled);
    // Closes the window without counting it as closed by the person (a switch of layouts).
    void closeForSwitch();

    QToolButton *backButton(int k) const { return backButtons[size_t(k)]; }     // k 0-2
    QToolButton *forwardButton(int k) const { return fwdButtons[size_t(k)]; }   // k 0-2
    QSlider *scaleSliderOut() const { return scaleSlider; }
    QSlider *filterOutlet() const { return filterSlider; }
    QLabel *filterValueOutlet() const { return filterReadout; }
    QLabel *scaleValueText() const { return scaleValue; }
    QCheckBox *showGraph(int k) const { return showGraphs[size_t(k)]; }   // k 0-2
    QLineEdit *dateStringOutlet() const { return dateField; }
    QLabel *currHistText() const { return heading; }
    // Holds the key view (its layout is empty until one is put there).
    QWidget *myKeyView() const { return keyView; }
    QProgressBar *lookupProgress(int k) const { return progress[size_t(k)]; }   // k 0-2
    QLabel *buildText() const { return statusText; }
    QLabel *dbAge() const { return ageText; }

    // The smoothing slider's value, 0.0-1.0.
    double filterValue() const;
    void setFilterValue(double f);

Q_SIGNALS:
    void scrollAction(NivoControlPanel *sender, int tag);
    void scaleSliderIn(NivoControlPanel *sender);
    void graphButtonAction(NivoControlPanel *sender);
    void filterActionIn(NivoControlPanel *sender);
    void dateAction(NivoControlPanel *sender);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    template <typename Form> void bind(Form &form);

    Layout which;
    QString autosaveName;
    std::array<QToolButton *, 3> backButtons{};
    std::array<QToolButton *, 3> fwdButtons{};
    QSlider *scaleSlider = nullptr;
    QSlider *filterSlider = nullptr;
    QLabel *filterReadout = nullptr;
    QLabel *scaleValue = nullptr;
    std::array<QCheckBox *, 3> showGraphs{};
    QLineEdit *dateField = nullptr;
    QLabel *heading = nullptr;
    QWidget *keyView = nullptr;
    std::array<QProgressBar *, 3> progress{};
    QLabel *statusText = nullptr;
    QLabel *ageText = nullptr;
    bool switching = false;
};
