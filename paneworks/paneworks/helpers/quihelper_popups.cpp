// Raising the toolkit's pop-ups: message boxes, tip boxes, splash, loading.
#include "quihelper.h"

#include "loading.h"
#include "quimessagebox.h"
#include "quimodal_seam.h"
#include "quisplash.h"
#include "quitipbox.h"
#include "quitipbox2.h"

#include <QScopedPointer>

namespace
{

// With exec a box of its own runs modally and is deleted on return. Otherwise the shared box is
// refilled and shown without waiting, so a new message replaces the one still on screen.
void showMessage(const QString &title, const QString &info, int type, int closeSec, bool exec)
{
    if (exec) {
        QScopedPointer<QUIMessageBox> box(new QUIMessageBox);
        box->setMessage(title, info, type, closeSec);
        QUIModalSeam::exec(box.data());
    } else {
        QUIMessageBox::Instance()->setMessage(title, info, type, closeSec);
        QUIMessageBox::Instance()->show();
    }
}

} // namespace

void QUIHelper::showMessageBoxInfo(const QString &title, const QString &info, int closeSec, bool exec)
{
    // The type is an index into the icon table of QUIMessageBox::setMessage: 0 info, 1 question, 2
    // warning, 3 error.
    showMessage(title, info, 0, closeSec, exec);
}

void QUIHelper::showMessageBoxWarning(const QString &title, const QString &info, int closeSec, bool exec)
{
    showMessage(title, info, 2, closeSec, exec);
}

void QUIHelper::showMessageBoxError(const QString &title, const QString &info, int closeSec, bool exec)
{
    showMessage(title, info, 3, closeSec, exec);
}

int QUIHelper::showMessageBoxQuestion(const QString &title, const QString &info)
{
    // A question gets a fresh box: setMessage hides the Cancel button for the other types and does
    // not show it again, so a box used for those would lack it. The buttons finish the dialog with
    // QMessageBox::Yes or QMessageBox::No.
    QScopedPointer<QUIMessageBox> box(new QUIMessageBox);
    box->setMessage(title, info, 1, 0);
    box->update();
    return QUIModalSeam::exec(box.data());
}

void QUIHelper::showTipBox2(const QString &title, const QString &tip, bool fullScreen, bool center, int closeSec)
{
    QUITipBox2::Instance()->setTip(title, tip, fullScreen, center, closeSec);
    // Without a fade time the box has hidden itself already.
    if (closeSec > 0) {
        QUITipBox2::Instance()->show();
    }
}

void QUIHelper::hideTipBox2()
{
    QUITipBox2::Instance()->hide();
}

void QUIHelper::showTipBox(const QString &title, const QString &tip, bool fullScreen, bool center, int closeSec)
{
    QUITipBox::Instance()->setTip(title, tip, fullScreen, center, closeSec);
    QUITipBox::Instance()->show();
}

void QUIHelper::hideTipBox()
{
    QUITipBox::Instance()->hide();
}

void QUIHelper::showSplashInfo(const QString &info, int infoFontSize, int countDownFontSize, int closeSec,
                               bool showCountDown, bool exec)
{
    // Same split as in showMessage: a private splash for the modal case, the shared one otherwise.
    if (exec) {
        QScopedPointer<QUISplash> splash(new QUISplash);
        splash->setInfo(info, infoFontSize, countDownFontSize, closeSec, showCountDown);
        QUIModalSeam::exec(splash.data());
    } else {
        QUISplash::Instance()->setInfo(info, infoFontSize, countDownFontSize, closeSec, showCountDown);
        QUISplash::Instance()->show();
    }
}

void QUIHelper::hideSplashInfo()
{
    QUISplash::Instance()->hide();
}

void QUIHelper::showLoadingMovie(int size, const QColor &color, int maxRadius, int minRadius, int count,
                                 QWidget *parent, bool noShow)
{
    Loading *loading = Loading::Instance();
    // A change of parent hides the widget and drops its window type, so under a parent the ring
    // becomes a plain child widget. That is why show() has to come after this call.
    loading->setParent(parent);
    loading->resize(size, size);
    loading->setColor(color);
    loading->setCount(count);
    loading->setMaxRadius(maxRadius);
    loading->setMinRadius(minRadius);
    loading->start();
    // With noShow the ring is configured and its timer already runs; showing it is left to the
    // caller.
    if (!noShow) {
        loading->show();
    }
}

void QUIHelper::hideLoadingMovie()
{
    Loading *loading = Loading::Instance();
    loading->stop();
    // Detached so that the shared ring is not deleted along with the window it was laid over.
    loading->setParent(nullptr);
    loading->hide();
}
