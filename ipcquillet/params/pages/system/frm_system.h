#pragma once
// The "System Information" page of Other Parameters: the camera's language,
// time zone and device model (ParamTemplate::system). Languages are shown by
// their own names and stored as the device library's language codes; the
// time zone is stored as its list index.
//
// Threads: GUI thread only.
#include <QString>
#include <QStringList>
#include <QVector>

#include "param_page.h"

namespace Ui
{
class FrmSystemClass;
}

class FrmSystem : public ParamPage
{
    Q_OBJECT

  public:
    struct Language {
        QString name;
        int code;
    };
    // The languages in list order, with their device library codes.
    static const QVector<Language> &languages();
    // The 34 time zones; the index is the stored value.
    static const QStringList &timeZones();
    // The time zone a stored index outside the list opens as (UTC+08:00).
    static constexpr int kDefaultTimeZone = 27;

    explicit FrmSystem(QWidget *parent = nullptr);
    ~FrmSystem() override;

  public slots:
    void initForm();

  private slots:
    void on_btnOK_clicked();

  private:
    Ui::FrmSystemClass *ui;
};
