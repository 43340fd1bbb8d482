/*
 * Turns a list of recoil steps into pixel positions and paints them as a connected path inside a
 * label. PlotPoints does only the geometry: running sums, one scale for both axes, and centring.
 * PaintStatusImage calls it on every paint with the padded area, then draws the axes, the
 * segments, the start ring, the dots and the step times, and lets the label paint its text last,
 * on top. SetSteps and SetAttribute only store values and invalidate, so each change reaches the
 * screen through the next paint.
 */
#include "platform/skin/recoil_plot.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/skin/paint_manager.h"

namespace quillon::skin {
namespace {

constexpr int kPointRadius = 2;
constexpr int kFirstPointRadius = 3;
constexpr int kStartRadius = 5;
constexpr int kLineWidth = 2;
constexpr int kTimeGap = 6;

// A square of 2*radius+1 pixels centred on p, because right and bottom are exclusive; radius 2
// gives a 5x5 box.
Rect Around(Point p, int radius) {
    return Rect{p.x - radius, p.y - radius, p.x + radius + 1, p.y + radius + 1};
}

}  // namespace

std::vector<Point> PlotPoints(const std::vector<PlotStep>& steps, const Rect& area, int maxScale) {
    // Running sums, in units; long long keeps hostile steps from overflowing.
    std::vector<long long> xs{0}, ys{0};
    // Both sums start at the origin, so the result holds steps.size()+1 points and is never empty,
    // even for no steps.
    for (const PlotStep& s : steps) {
        xs.push_back(xs.back() + s.dx);
        ys.push_back(ys.back() + s.dy);
    }
    const auto [minX, maxX] = std::minmax_element(xs.begin(), xs.end());
    const auto [minY, maxY] = std::minmax_element(ys.begin(), ys.end());
    const double spanX = static_cast<double>(*maxX - *minX);
    const double spanY = static_cast<double>(*maxY - *minY);
    // One less than the width, so the largest sum lands on area.right-1, the last pixel inside; a
    // 101-pixel area gives w = 100.
    const double w = std::max(0, area.Width() - 1);
    const double h = std::max(0, area.Height() - 1);
    // A maxScale of zero or less still scales by 1, and an axis with zero span takes no part in
    // the fit. Example: steps (2,0),(0,3) in a 101x101 area at the origin give spans 2 and 3 and
    // scale min(4, 50, 33.3) = 4, then left 46, top 44 and points (46,44), (54,44), (54,56).
    double scale = std::max(1, maxScale);
    if (spanX > 0)
        scale = std::min(scale, w / spanX);
    if (spanY > 0)
        scale = std::min(scale, h / spanY);
    // The path's box, centred in the area.
    const double left = area.left + (w - spanX * scale) / 2;
    const double top = area.top + (h - spanY * scale) / 2;
    std::vector<Point> points;
    points.reserve(xs.size());
    for (std::size_t i = 0; i < xs.size(); ++i) {
        points.push_back(
            Point{static_cast<int>(std::lround(left + static_cast<double>(xs[i] - *minX) * scale)),
                  static_cast<int>(std::lround(top + static_cast<double>(ys[i] - *minY) * scale))});
    }
    return points;
}

std::string_view CRecoilPlotUI::GetClass() const {
    return "RecoilPlotUI";
}

void* CRecoilPlotUI::GetInterface(std::string_view name) {
    return name == "RecoilPlot" ? this : CLabelUI::GetInterface(name);
}

void CRecoilPlotUI::SetSteps(std::vector<PlotStep> steps) {
    if (steps == m_steps)
        return;
    m_steps = std::move(steps);
    Invalidate();
}

Rect CRecoilPlotUI::PlotArea() const {
    return Rect{m_rcItem.left + m_nPadding, m_rcItem.top + m_nPadding, m_rcItem.right - m_nPadding,
                m_rcItem.bottom - m_nPadding};
}

void CRecoilPlotUI::PaintStatusImage(IPainter& painter) {
    const Rect area = PlotArea();
    if (area.Empty())
        return;
    const std::vector<Point> points = PlotPoints(m_steps, area, m_nMaxScale);
    // PlotPoints never returns an empty list, so front() exists even with no steps.
    const Point start = points.front();
    // Cross hairs through the start: where the aim was when the first shot left.
    painter.DrawLine(area.left, start.y, area.right - 1, start.y, 1, m_dwAxisColor);
    painter.DrawLine(start.x, area.top, start.x, area.bottom - 1, 1, m_dwAxisColor);
    for (std::size_t i = 1; i < points.size(); ++i)
        painter.DrawLine(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, kLineWidth,
                         m_dwLineColor);
    painter.DrawRoundRect(Around(start, kStartRadius), kStartRadius, 2, m_dwStartColor);
    // The dots come after the segments so they sit on top of the lines; points[1] is the end of
    // the first step.
    for (std::size_t i = 1; i < points.size(); ++i) {
        const int radius = i == 1 ? kFirstPointRadius : kPointRadius;
        painter.FillRoundRect(Around(points[i], radius), radius, m_dwPointColor);
    }
    PaintTimes(painter, points, area);
    CLabelUI::PaintStatusImage(painter);
}

void CRecoilPlotUI::PaintTimes(IPainter& painter, const std::vector<Point>& points,
                               const Rect& area) {
    if (m_nTimeEvery <= 0)
        return;
    const FontSpec font = m_pManager != nullptr ? m_pManager->GetFont(m_iFont) : FontSpec{};
    long long elapsed = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        // Point i is the end of step i-1, so elapsed is that step's end time; with timeevery 5 and
        // 100 ms steps, point 5 reads 500.
        elapsed += m_steps[i - 1].delay;
        if (i % static_cast<std::size_t>(m_nTimeEvery) != 0)
            continue;
        const std::string text = std::to_string(elapsed);
        const Size size = painter.MeasureText(text, font, 0);
        // Beside the dot, on the side with room for it.
        int left = points[i].x + kTimeGap;
        // Moves the text to the dot's left when it would cross the plot area's right edge.
        if (left + size.cx > area.right)
            left = points[i].x - kTimeGap - size.cx;
        const int top = points[i].y - size.cy / 2;
        painter.DrawText(Rect{left, top, left + size.cx, top + size.cy}, text, font, m_dwTimeColor,
                         kTextSingleLine);
    }
}

bool CRecoilPlotUI::SetAttribute(std::string_view name, std::string_view value) {
    Color c = 0;
    int i = 0;
    if (name == "linecolor" || name == "pointcolor" || name == "startcolor" ||
        name == "axiscolor" || name == "timecolor") {
        if (!ParseColor(value, c))
            return false;
        Color& target = name == "linecolor"    ? m_dwLineColor
                        : name == "pointcolor" ? m_dwPointColor
                        : name == "startcolor" ? m_dwStartColor
                        : name == "axiscolor"  ? m_dwAxisColor
                                               : m_dwTimeColor;
        target = c;
    } else if (name == "maxscale" || name == "plotpadding" || name == "timeevery") {
        // A negative value is refused and the field keeps its value. Zero is accepted: maxscale 0
        // then plots at scale 1, and timeevery 0 hides the times.
        if (!ParseCoord(value, i) || i < 0)
            return false;
        (name == "maxscale" ? m_nMaxScale : name == "plotpadding" ? m_nPadding : m_nTimeEvery) = i;
    } else {
        // Other names go to the label and return without the Invalidate below.
        return CLabelUI::SetAttribute(name, value);
    }
    Invalidate();
    return true;
}

}  // namespace quillon::skin
