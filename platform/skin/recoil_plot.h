#pragma once
// CRecoilPlotUI ("RecoilPlot"): the path a recoil pattern takes the aim,
// step by step. Each step moves by (dx, dy) from where the last one ended,
// starting at the origin; y grows downward, as a pull on the mouse moves the
// pointer. The path is scaled to fit with equal axes (never more than
// `maxscale` pixels a unit), centred, its start ringed and every step end
// dotted; the first step's dot is larger. Every `timeevery`-th step's dot
// carries the time its step ends at (the running sum of the delays, in ms), so
// the rhythm of the pattern reads off the path. The control's text (a label's,
// with its font, colour and alignment) is drawn over it, for example the
// pattern's total time.
//
// Attributes: linecolor, pointcolor, startcolor, axiscolor, timecolor,
// maxscale, plotpadding, timeevery (0: no times). SetSteps never notifies.

#include <string_view>
#include <vector>

#include "platform/skin/label.h"

namespace quillon::skin {

struct PlotStep {
    int dx = 0;
    int dy = 0;
    int delay = 0;  // ms the step takes
    friend bool operator==(const PlotStep&, const PlotStep&) = default;
};

// Where the start and each step end lie inside `area`: the running sums of
// the steps, scaled with equal axes to fit (at most `maxScale` pixels a unit)
// and centred. The first point is the start.
std::vector<Point> PlotPoints(const std::vector<PlotStep>& steps, const Rect& area, int maxScale);

class CRecoilPlotUI : public CLabelUI {
  public:
    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;

    const std::vector<PlotStep>& GetSteps() const { return m_steps; }
    void SetSteps(std::vector<PlotStep> steps);
    // Where the path is drawn: the control less its plot padding.
    Rect PlotArea() const;

    void PaintStatusImage(IPainter& painter) override;
    bool SetAttribute(std::string_view name, std::string_view value) override;

  private:
    // The times beside every m_nTimeEvery-th dot.
    void PaintTimes(IPainter& painter, const std::vector<Point>& points, const Rect& area);

    std::vector<PlotStep> m_steps;
    Color m_dwLineColor = 0xFF3C7EDB;
    Color m_dwPointColor = 0xFFE6E6E6;
    Color m_dwStartColor = 0xFFE0A030;
    Color m_dwAxisColor = 0xFF34373E;
    Color m_dwTimeColor = 0xFF8A8E97;
    int m_nTimeEvery = 5;
    int m_nMaxScale = 4;
    int m_nPadding = 10;
};

}  // namespace quillon::skin
