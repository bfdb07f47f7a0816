// A program that brings its own title and message icons under :/primary/
// (here a close icon and a warning sign, both a plain green square): the
// toolkit's windows show those, and its own defaults only for the icons the
// program does not have.
#include "gui_test_environment.h"
#include "quihelper.h"
#include "quimessagebox.h"
#include "quiwidget.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QVariant>

namespace
{

const QColor kProgramsColour(0x12, 0xab, 0x34);

QColor centreOf(const QPixmap &pixmap)
{
    const QImage image = pixmap.toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

QColor centreOf(const QIcon &icon)
{
    return centreOf(icon.pixmap(QSize(16, 16)));
}

TEST(ProgramIcons, TitleButtonsShowTheProgramsCloseIcon)
{
    QUIWidget shell;
    QUIWidgetData data;
    data.maxVisible = true;
    data.modal = false;
    shell.setWidgetData(data);
    auto *close = shell.findChild<QPushButton *>(QStringLiteral("btnMenu_Close"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(centreOf(close->icon()), kProgramsColour);

    QWidget form;
    auto *title = new QWidget(&form);
    auto *formClose = new QPushButton(title);
    formClose->resize(30, 30);
    QUIHelper::setFramelessForm(&form, title, nullptr, formClose);
    EXPECT_EQ(centreOf(formClose->icon()), kProgramsColour);

    // The program has no maximise icons: the toolkit's own stand in.
    shell.on_btnMenu_Max_clicked();
    auto *max = shell.findChild<QPushButton *>(QStringLiteral("btnMenu_Max"));
    EXPECT_EQ(max->property("iconFile").toString(), QStringLiteral(":/paneworks/primary/mw_normal.svg"));
    EXPECT_FALSE(max->icon().isNull());
}

TEST(ProgramIcons, MessageBoxShowsTheProgramsSignWhereItHasOne)
{
    const struct {
        int type;
        const char *file;
        bool programs;
    } cases[] = {
        {2, ":/primary/warning-sign.svg", true},
        {0, ":/paneworks/primary/info-sign.svg", false},
        {3, ":/paneworks/primary/error-sign.svg", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        QUIMessageBox box;
        box.setMessage(QStringLiteral("T"), QStringLiteral("text"), c.type);
        auto *icon = box.findChild<QLabel *>(QStringLiteral("QUILabIconMain"));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->property("iconFile").toString(), QString::fromLatin1(c.file));
        EXPECT_EQ(centreOf(icon->pixmap(Qt::ReturnByValue)) == kProgramsColour, c.programs);
    }
}

} // namespace
