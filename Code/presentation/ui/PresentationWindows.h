#pragma once
#include "presentation/GraphControl.h"
#include "presentation/GraphSamples.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QTimer>
#include <array>
#include <memory>

class GraphWindow;
class NivoControlPanel;
class PrintSelectionDialog;
class QPrinter;

// The nine graph windows and the two control panels: showing them, the navigation the panels
// (or menu items) ask for, the remembered window state and the saved window positions.
class PresentationWindows final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PresentationWindows)
public:
    explicit PresentationWindows(GraphSamples::ManagerLookup managers, QObject *parent = nullptr);
    ~PresentationWindows() override;

    GraphSamples &samples() { return graphSamples; }
    GraphControl &graphControl() { return control; }
    GraphWindow *graphWindow(DataSelector selector) const;   // selectors 1-9
    // The panel of a layout, or null before it was first shown.
    NivoControlPanel *controlPanel(bool vertical) const;
    NivoControlPanel *activePanel() const;
    PrintSelectionDialog *printDialog() const { return printSelection.get(); }

    // The first run's frames, laid out from the primary screen's free area: a graph's cell
    // (0-8), the vertical panel's and the log window's.
    static QRect firstRunCell(int cell);
    static QRect firstRunPanelFrame();
    static QRect firstRunLogFrame();
    // Where a window of reports (statistics, queries, the journal, export) first opens: over the
    // first two rows and columns of graphs, clear of the panel.
    static QRect firstRunReportFrame();

    // The window's own picture of the graph of a web page: JPEG data.
    QByteArray webGraphViewDraw(DataSelector selector, int location);

public Q_SLOTS:
    // Show actions: the window comes to the front and is reopened at the next start.
    void showGraph(DataSelector selector);
    void showGraphTemp() { showGraph(SelectorTemperature); }
    void showGraphDew() { showGraph(SelectorDewpoint); }
    void showGraphWindchill() { showGraph(SelectorWindchill); }
    void showGraphPressure() { showGraph(SelectorPressure); }
    void showGraphWindspeed() { showGraph(SelectorWindspeed); }
    void showGraphWinddirection() { showGraph(SelectorWinddirection); }
    void showGraphPrecipitation() { showGraph(SelectorPrecipitation); }
    void showGraphCPrecipitation() { showGraph(SelectorCumulativePrecipitation); }
    void showGraphRH() { showGraph(SelectorRH); }
    void showVControlPanel() { showController(true); }
    void showHControlPanel() { showController(false); }
    // The print dialog; its "Print" asks the platform's print dialog and prints.
    void print();

    // Scrolling by a button's tag (1-6), from a panel, a menu item or a key.
    void scrollAction(int tag);
    void scaleSliderIn(NivoControlPanel *sender);
    void externalGraphButtonAction(NivoControlPanel *sender);
    void externalFilterAction(NivoControlPanel *sender);
    void dateAction(NivoControlPanel *sender);
    // Shows the graphs at a typed date; false (and nothing changes) when it cannot be read.
    bool viewDate(const QString &text);
    void set_graph_scale();
    void setUpGraphButtons();
    void setUpFilterSlider();
    void changeBackButtonsStatus(bool enabled);
    void changeFwdButtonsStatus(bool enabled);

    // Window position sets: 1-5 (other tags do nothing).
    void saveWindowPositions(int tag);
    void restoreWindowPositions(int tag);
    void restoreDefaultWindowPositions();
    void checkIfNeedSaveDefaultWindowSet();

    // After new data or any change of what the graphs show.
    void force_redraw();
    void updateDateOfLastSample();
    void setStatusBarText(const QString &text);
    // The windows open at the last quit, in start-up order.
    void reopenWindows();
    // Prints the graphs (in the order given) on the printer, without asking.
    bool printGraphs(QPrinter *printer, const QList<DataSelector> &selectors);

Q_SIGNALS:
    // The key views (and whatever follows the scroll position) should redraw.
    void keyViewsNeedRedraw();
    void controlPanelCreated(NivoControlPanel *panel);
    // One step of the cross-fade between the panel layouts: the new panel's alpha.
    void fadeStep(double alpha);
    void fadeFinished();

private:
    void showController(bool vertical);
    NivoControlPanel *ensurePanel(bool vertical);
    void connectPanel(NivoControlPanel *panel);
    void setUpPanel(NivoControlPanel *panel);
    void finishFade();
    void applyButtons(GraphControl::Buttons buttons);
    void redrawGraphs();
    void resetDisplayLengths();
    QList<NivoControlPanel *> panels() const;
    QRect defaultFrame(DataSelector selector) const;

    GraphSamples graphSamples;
    GraphControl control;
    std::array<std::unique_ptr<GraphWindow>, 9> windows;
    std::unique_ptr<NivoControlPanel> vPanel;
    std::unique_ptr<NivoControlPanel> hPanel;
    std::unique_ptr<PrintSelectionDialog> printSelection;
    bool activeVertical = true;
    QString statusText;

    QTimer fadeTimer;
    int fadeStepDone = 0;
    QPointer<NivoControlPanel> fadingIn;
    QPointer<NivoControlPanel> fadingOut;
};
