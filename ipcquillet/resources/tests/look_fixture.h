#pragma once
// The program's look for the look tests: its style sheet, font and, when
// asked, its Chinese catalogue, as at start-up; everything is taken back
// after each test. Pixel helpers read what a widget drew. GUI thread (the
// test's main thread).
#include <QColor>
#include <QImage>
#include <QRect>
#include <gtest/gtest.h>

class QWidget;

class LookTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    // Switches the program's texts to Chinese (true) or English (false).
    static void useChinese(bool chinese);
};

namespace look
{
// What the widget draws, at one device pixel per pixel.
QImage render(QWidget *widget);
// Distance between two colours (RGB, 0..441).
int colourDistance(QColor a, QColor b);
// Pixels of the area whose colour is within `tolerance` of `colour`.
int countNear(const QImage &image, const QRect &area, QColor colour, int tolerance);
// The smallest rectangle of the area holding every pixel farther than
// `tolerance` from `background`; empty when there is none.
QRect boundsOfMarks(const QImage &image, const QRect &area, QColor background, int tolerance);
// The greatest distance of a pixel of the area from `background`.
int greatestDistance(const QImage &image, const QRect &area, QColor background);
} // namespace look
