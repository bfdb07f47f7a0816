/*
 * Loads the template's system record into the controls when the page is built and writes a new
 * record back when OK is clicked; edits stay in the controls until then. The two static lists
 * serve both directions. A language travels as the code attached to its combo item, a time zone as
 * its position in the list.
 */
#include "frm_system.h"

#include "ascii_input.h"
#include "fixed_text_field.h"
#include "param_template.h"
#include "ui_frm_system.h"

const QVector<FrmSystem::Language> &FrmSystem::languages()
{
    // Row order is display order only and may change; each code must stay with its name, because
    // the code is what gets stored.
    static const QVector<Language> list = {
        {QStringLiteral("简体中文"), 0}, {QStringLiteral("繁體中文"), 3},     {QStringLiteral("English"), 1},
        {QStringLiteral("한국어"), 2},   {QStringLiteral("Русский язык"), 4}, {QStringLiteral("Türkçe"), 12},
    };
    return list;
}

const QStringList &FrmSystem::timeZones()
{
    // Positions are stored values, so inserting or removing an entry changes what saved indexes
    // mean and moves kDefaultTimeZone, which relies on entry 27 being UTC+08:00.
    static const QStringList list = {
        QStringLiteral("UTC-12:00"), QStringLiteral("UTC-11:00"), QStringLiteral("UTC-10:00"),
        QStringLiteral("UTC-09:00"), QStringLiteral("UTC-08:00"), QStringLiteral("UTC-07:00"),
        QStringLiteral("UTC-06:00"), QStringLiteral("UTC-05:00"), QStringLiteral("UTC-04:30"),
        QStringLiteral("UTC-04:00"), QStringLiteral("UTC-03:30"), QStringLiteral("UTC-03:00"),
        QStringLiteral("UTC-02:00"), QStringLiteral("UTC-01:00"), QStringLiteral("UTC+00:00"),
        QStringLiteral("UTC+01:00"), QStringLiteral("UTC+02:00"), QStringLiteral("UTC+03:00"),
        QStringLiteral("UTC+03:30"), QStringLiteral("UTC+04:00"), QStringLiteral("UTC+04:30"),
        QStringLiteral("UTC+05:00"), QStringLiteral("UTC+05:30"), QStringLiteral("UTC+05:45"),
        QStringLiteral("UTC+06:00"), QStringLiteral("UTC+06:30"), QStringLiteral("UTC+07:00"),
        QStringLiteral("UTC+08:00"), QStringLiteral("UTC+09:00"), QStringLiteral("UTC+09:30"),
        QStringLiteral("UTC+10:00"), QStringLiteral("UTC+11:00"), QStringLiteral("UTC+12:00"),
        QStringLiteral("UTC+13:00"),
    };
    return list;
}

FrmSystem::FrmSystem(QWidget *parent) : ParamPage(parent), ui(new Ui::FrmSystemClass)
{
    ui->setupUi(this);
    initForm();
}

FrmSystem::~FrmSystem()
{
    delete ui;
}

void FrmSystem::initForm()
{
    const KSystemPara &system = paramTemplate().system;
    setContextForm(ui->widget);

    for (const Language &language : languages()) {
        ui->comBoxLanguage->addItem(language.name, language.code);
    }
    ui->comBoxTimezone->addItems(timeZones());
    makeAsciiOnly(ui->ledDeviceModel);

    // findData gives -1 for a code not in the list; the selection then stays where filling the
    // list left it, and OK stores that entry's code.
    const int languageIndex = ui->comBoxLanguage->findData(system.language);
    if (languageIndex >= 0) {
        ui->comBoxLanguage->setCurrentIndex(languageIndex);
    }
    // A hand-edited file may hold an index outside the list: it opens as the
    // default zone, so OK never stores an index the device library cannot name.
    const bool knownZone = system.timeZone >= 0 && system.timeZone < timeZones().size();
    ui->comBoxTimezone->setCurrentIndex(knownZone ? system.timeZone : kDefaultTimeZone);
    ui->ledDeviceModel->setText(readFixedTextField(system.deviceModel));
    showLockDefault(ui->ckLockDefaultParam, system.lockDefault);
}

void FrmSystem::on_btnOK_clicked()
{
    // The stored record is replaced as a whole, so a field not set here would lose its stored
    // value.
    KSystemPara system;
    system.language = ui->comBoxLanguage->currentData().toInt();
    system.timeZone = ui->comBoxTimezone->currentIndex();
    writeFixedTextField(system.deviceModel, ui->ledDeviceModel->text());
    system.lockDefault = lockDefaultOf(ui->ckLockDefaultParam);
    paramTemplate().system = system;
    showSaveSuccess();
}
