// Dialog units to pixels, the way Windows converts them: a horizontal unit is a quarter of
// the dialog font's average character width, a vertical unit an eighth of its height.
#pragma once

#include <QFont>
#include <QRect>

namespace tembrol {

struct ControlDef;

class DialogUnits {
  public:
    // The base units of a font: the average width of the 52 letters, rounded as Windows
    // rounds it, and the font's height.
    explicit DialogUnits(const QFont& font);
    DialogUnits(int baseX, int baseY) : baseX_(baseX), baseY_(baseY) {}

    int X(int units) const { return MulDiv(units, baseX_, 4); }
    int Y(int units) const { return MulDiv(units, baseY_, 8); }
    QRect Rect(int x, int y, int width, int height) const {
        return QRect(X(x), Y(y), X(width), Y(height));
    }
    int BaseX() const { return baseX_; }
    int BaseY() const { return baseY_; }

    // Windows' MulDiv: a * b / c rounded to the nearest integer.
    static int MulDiv(int a, int b, int c) { return (a * b + c / 2) / c; }

  private:
    int baseX_;
    int baseY_;
};

// The dialog font: Tahoma at 8 points on a 96-dpi screen (11 pixels), loaded from the wine
// fonts package when the system does not know it.
QFont DialogFont();

}  // namespace tembrol
