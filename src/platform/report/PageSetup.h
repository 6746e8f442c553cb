#pragma once

namespace rpt {

// Paper of a report in millimetres. Band and item geometry is in design pixels (1/96 inch).
struct PageSetup {
    double widthMm = 215.9;
    double lengthMm = 279.4;
    double leftMm = 10, topMm = 10, rightMm = 10, bottomMm = 10;

    static PageSetup letter() { return {215.9, 279.4}; }
    static PageSetup legal() { return {215.9, 355.6}; }
    static PageSetup a4() { return {210.0, 297.0}; }
    // Roll paper and labels: any width and length (rolls go up to 3000 mm long).
    static PageSetup custom(double widthMm, double lengthMm) { return {widthMm, lengthMm}; }

    PageSetup landscape() const
    {
        PageSetup p = *this;
        p.widthMm = lengthMm;
        p.lengthMm = widthMm;
        return p;
    }
    PageSetup& setMargins(double allMm)
    {
        leftMm = topMm = rightMm = bottomMm = allMm;
        return *this;
    }
};

constexpr double kDesignDpi = 96.0;
inline double mmToPx(double mm) { return mm * kDesignDpi / 25.4; }

}  // namespace rpt
