// Arrow polygons. The triangle is worked out pointing up; the other
// directions are that triangle exchanged and reflected into their box,
// with one-pixel corrections that keep the bevels even on every side.
#include "toolkit/scrolling/arrow_geometry.h"

#include <cmath>
#include <utility>

#include "toolkit/scrolling/scroll_bar.h"

namespace {

// Rounds half away from zero for the non-negative bevel terms.
int near(double value) { return static_cast<int>(value + 0.5); }

struct Point {
    int x, y;
};

XPoint to_xpoint(Point p) { return XPoint{static_cast<short>(p.x), static_cast<short>(p.y)}; }

}  // namespace

void ml_scroll_arrow_geometry(MLScrollArrow* arrow, int x, int y, int width, int height, int shadow_width) {
    const int direction = arrow->direction;
    const bool sideways = direction == MLArrowRight || direction == MLArrowLeft;
    // Worked out pointing up: a sideways arrow exchanges the axes first.
    int ux = x, uy = y, uw = width, uh = height;
    if (sideways) std::swap(ux, uy), std::swap(uw, uh);

    const int bevel = shadow_width ? shadow_width + 2 : 3;
    const int e = ux + 2, f = uy + 2, m = uw - 4, l = uh - 4;
    const double half = m * 0.5;
    const double t = std::atan2(static_cast<double>(l), half);
    const double c = bevel * std::cos(t / 2), s = bevel * std::sin(t / 2);
    const int M = near(c), O = near(s), P = near(s + (half - c) * std::tan(t));

    Point p1{e, f + l}, p2{e + m / 2, f}, p3{e + m, f + l};
    Point q1{e + M, f + l - O}, q2{e + m / 2, f + l - P}, q3{e + m - M - 1, f + l - O};
    Point* points[] = {&p1, &p2, &p3, &q1, &q2, &q3};

    switch (direction) {
    case MLArrowUp: p1.x -= 1, p2.y -= 1, q2.y -= 1, q3.x += 1; break;
    case MLArrowDown:
        p1.x += 1, q1.x += 2, p2.x += 1, q2.x += 1, q3.x += 1;
        for (Point* p : points) *p = {2 * x + width - p->x, 2 * y + height - p->y};
        break;
    case MLArrowRight:
        q1.x += 1, p2.x += 1, q2.x += 1, q3.x += 2, p3.x += 1;
        for (Point* p : points) *p = {2 * x + width - p->y, 2 * y + height - p->x};
        break;
    case MLArrowLeft:
        p1.x -= 1, p2.y -= 1;
        for (Point* p : points) std::swap(p->x, p->y);
        break;
    default: break;
    }

    arrow->face[0] = to_xpoint(p1), arrow->face[1] = to_xpoint(p2), arrow->face[2] = to_xpoint(p3);
    const Point band4[] = {p1, p2, q2, q1};
    const Point band6[] = {p1, q1, q3, q2, p2, p3};
    for (int i = 0; i < 4; i++) arrow->band4[i] = to_xpoint(band4[i]);
    for (int i = 0; i < 6; i++) arrow->band6[i] = to_xpoint(band6[i]);
    arrow->box_width = static_cast<int16_t>(width);
    arrow->box_height = static_cast<int16_t>(height);
}
