#ifndef IPCQUILLET_FRM_PREVIEW_FORM_H
#define IPCQUILLET_FRM_PREVIEW_FORM_H
// The widgets of the live preview window, built in code with the object names
// its slots are connected by (on_<object>_<signal>): the title row and the
// video area. GUI thread only.

#include <QCoreApplication>

class QLabel;
class QPushButton;
class QWidget;

class FrmPreviewForm
{
    Q_DECLARE_TR_FUNCTIONS(FrmPreviewClass)

  public:
    void setupUi(QWidget *form);
    void retranslateUi(QWidget *form);

    QWidget *QUIWidgetTitle = nullptr;
    QLabel *QUILabIco = nullptr;
    QLabel *QUILabTitle = nullptr;
    QPushButton *btnMenuMin = nullptr;
    QPushButton *btnMenuMax = nullptr;
    QPushButton *btnMenuClose = nullptr;
    QWidget *QUIWidgetMain = nullptr;
};

#endif
