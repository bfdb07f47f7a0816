#pragma once
// FrmClass<T>: shows one dialog form of the program inside the frameless
// dialog shell. The caller builds it on its stack with the calling window as
// parent, gives it a title with setWidgetData, runs exec and lets it go; the
// form closes with the shell. GUI thread only.
#include <QDialog>

#include "quihelper.h"
#include "quiwidget.h"

template <typename T> class FrmClass : public QUIWidget
{
  public:
    explicit FrmClass(QWidget *parent = nullptr) : QUIWidget(parent)
    {
        QUIHelper::centerBaseForm = parent;
        form = new T;
        form->setAttribute(Qt::WA_DeleteOnClose);
        setMainWidget(form);
        QObject::connect(form, &QDialog::accepted, this, &QDialog::accept);
        QObject::connect(form, &QDialog::rejected, this, &QDialog::reject);
        form->setProperty("form", "context");
        QUIHelper::setFormInCenter(this);
    }

    T *form = nullptr;
};
