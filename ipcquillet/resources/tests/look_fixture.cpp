/*
 * Gives look tests the program's appearance and measures what widgets draw. SetUp applies font,
 * style sheet and English texts before the test body makes its widgets, and TearDown takes
 * language and sheet back, because both are process-wide. A test then turns a widget into an RGB32
 * picture with render and passes it to the measuring helpers, which all rest on colourDistance.
 */
#include "look_fixture.h"

#include <QApplication>
#include <QFont>
#include <QWidget>
#include <cmath>

#include "app_init.h"
#include "app_values.h"
#include "quihelper.h"
#include "setup_config.h"

void LookTest::SetUp()
{
    QUIHelper::setFont(QString(), uiFontFamily, uiFontPixelSize);
    loadStyleSheet(styleSheetPath);
    ASSERT_FALSE(qApp->styleSheet().isEmpty()) << "the program's style sheet did not load";
    useChinese(false);
}

void LookTest::TearDown()
{
    useChinese(false);
    qApp->setStyleSheet(QString());
}

void LookTest::useChinese(bool chinese)
{
    // The language setting has to be in place first, since initLanguage takes no argument to tell
    // it which one is wanted.
    SetupConfig::language = chinese ? 0 : 1;
    AppInit::Instance()->initLanguage();
}

namespace look
{

QImage render(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

int colourDistance(QColor a, QColor b)
{
    const int r = a.red() - b.red();
    const int g = a.green() - b.green();
    const int bl = a.blue() - b.blue();
    // Differences of 30, 40 and 0 give a distance of 50.
    return int(std::lround(std::sqrt(double(r * r + g * g + bl * bl))));
}

int countNear(const QImage &image, const QRect &area, QColor colour, int tolerance)
{
    int count = 0;
    // Clipping keeps pixelColor inside the image; an area wholly outside gives an empty rectangle
    // and a count of 0.
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (colourDistance(image.pixelColor(x, y), colour) <= tolerance)
                ++count;
    return count;
}

QRect boundsOfMarks(const QImage &image, const QRect &area, QColor background, int tolerance)
{
    // Starts null: uniting with a null rectangle yields the other one, so the first mark sets the
    // bounds.
    QRect bounds;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (colourDistance(image.pixelColor(x, y), background) > tolerance)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

int greatestDistance(const QImage &image, const QRect &area, QColor background)
{
    int greatest = 0;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            greatest = std::max(greatest, colourDistance(image.pixelColor(x, y), background));
    return greatest;
}

} // namespace look
