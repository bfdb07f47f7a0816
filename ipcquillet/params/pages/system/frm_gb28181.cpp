/*
 * Fills the page from the parameter template, checks the fields on OK and writes them back only
 * when none of the checked ones fails. The batch switch chooses between a workbook path and typed
 * identity fields: applyBatchState enables one group, invalidFields checks that group and
 * on_btnOK_clicked stores it. The number ranges serve both the validators and the final check, so
 * the two agree. initForm has to run before initSignalSlots, because it creates the
 * openExcelAction_ that is connected there.
 */
#include "frm_gb28181.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QIntValidator>
#include <QRegExpValidator>

#include "param_template.h"
#include "quihelper.h"
#include "show_in_folder.h"
#include "ui_frm_gb28181.h"
#include "uncode_validator.h"

namespace
{
// Ranges shared with the check the main window runs before sending.
struct NumberRange {
    int min;
    int max;
};
constexpr NumberRange kPortRange{1024, 65535};
constexpr NumberRange kRegisterExpireRange{3600, 604800};
constexpr NumberRange kRegisterIntervalRange{30, 600};
constexpr NumberRange kKeepaliveIntervalRange{5, 300};
constexpr NumberRange kKeepaliveTimeoutRange{3, 10};

// Needed besides the QIntValidator, which lets unfinished input such as 80 for a port stay in the
// field and does not look at text set by the program. Empty or non-numeric text leaves ok false
// and counts as out of range; both ends of the range are accepted.
bool inRange(const QLineEdit *field, NumberRange range)
{
    bool ok = false;
    const int value = field->text().toInt(&ok, 10);
    return ok && value >= range.min && value <= range.max;
}

void limitNumber(QLineEdit *field, NumberRange range, QObject *parent)
{
    // A QLineEdit does not own its validator; the parent passed in does and deletes it.
    field->setValidator(new QIntValidator(range.min, range.max, parent));
}

void limitBytes(QLineEdit *field, int bytes, QObject *parent)
{
    // setMaxLength counts characters, not bytes. It also cuts text set by the program, which a
    // validator does not check.
    field->setMaxLength(bytes);
    field->setValidator(new UncodeValidator2(bytes, parent));
}

QIcon openFileIcon()
{
    QIcon icon(QStringLiteral(":/primary/open_file.svg"));
    // Shown while applyBatchState has the action disabled.
    icon.addFile(QStringLiteral(":/disabled/open_file.svg"), QSize(), QIcon::Disabled);
    return icon;
}
} // namespace

FrmGB28181::FrmGB28181(QWidget *parent) : ParamPage(parent), ui(new Ui::FrmGB28181Class)
{
    ui->setupUi(this);
    initForm();
    initSignalSlots();
}

FrmGB28181::~FrmGB28181()
{
    delete ui;
}

QString FrmGB28181::exampleWorkbookPath()
{
    return QDir::toNativeSeparators(
        QStringLiteral("%1/%2/%3")
            .arg(QUIHelper::appPath(), QStringLiteral("gb28181"), QStringLiteral("Example.xlsx")));
}

// Sets the limits first, then the stored values. A stored port of 80 is still shown as it is, and
// OK refuses it until it is corrected.
void FrmGB28181::initForm()
{
    setContextForm(ui->widget);
    setContextForm(ui->scrollArea);

    limitNumber(ui->lineEditLocalSipPort, kPortRange, this);
    limitBytes(ui->lineEditSipServerID, 32, this);
    limitBytes(ui->lineEditSipServerDomain, 64, this);
    limitBytes(ui->lineEditSipServerAddr, 128, this);
    limitNumber(ui->lineEditSipServerPort, kPortRange, this);
    limitNumber(ui->lineEditRegExpire, kRegisterExpireRange, this);
    limitNumber(ui->lineEditRegInterval, kRegisterIntervalRange, this);
    limitNumber(ui->lineEditKeepaliveInterval, kKeepaliveIntervalRange, this);
    limitNumber(ui->lineEditMaxKeepaliveTimeout, kKeepaliveTimeoutRange, this);
    limitBytes(ui->lineEditSipUsername, 32, this);
    limitBytes(ui->lineEditSipUserID, 32, this);
    ui->lineEditVideoChEncodecID->setMaxLength(32);
    ui->lineEditVideoChEncodecID->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("\\d{32}")), this));
    ui->lineEditPassword->setAttribute(Qt::WA_InputMethodEnabled, false);
    ui->lineEditPassword->setEchoMode(QLineEdit::Password);
    ui->lineEditPassword->setMaxLength(32);
    // Keeps a repeated call from adding a second icon. The action must exist before the batch
    // state is applied below, since applyBatchState uses it without a null test.
    if (!openExcelAction_) {
        openExcelAction_ = ui->lineEditExcel->addAction(openFileIcon(), QLineEdit::TrailingPosition);
    }

    const ParamTemplate &source = paramTemplate();
    const KGB28181Para &gb = source.gb28181;
    ui->cbEnable->setChecked(gb.enable != 0);
    ui->lineEditLocalSipPort->setText(QString::number(gb.sipLocalPort));
    ui->lineEditSipServerPort->setText(QString::number(gb.sipServerPort));
    ui->lineEditRegExpire->setText(QString::number(gb.registerExpires));
    ui->lineEditRegInterval->setText(QString::number(gb.registerInterval));
    ui->lineEditKeepaliveInterval->setText(QString::number(gb.heartbeatInterval));
    ui->lineEditMaxKeepaliveTimeout->setText(QString::number(gb.heartbeatTimeout));
    ui->lineEditSipServerID->setText(gb.sipServerId);
    ui->lineEditSipServerDomain->setText(gb.sipServerDomain);
    ui->lineEditSipServerAddr->setText(gb.sipServerAddr);
    ui->comboTransStream->setCurrentIndex(gb.transStream);
    ui->comboTransProto->setCurrentIndex(gb.transProtocol);
    ui->lineEditExcel->setText(source.gb28181Excel);
    ui->lineEditSipUsername->setText(gb.sipUserName);
    ui->lineEditSipUserID->setText(gb.sipUserId);
    ui->lineEditPassword->setText(gb.sipUserPwd);
    ui->lineEditVideoChEncodecID->setText(gb.videoChn1Id);
    ui->cbBatchConfig->setChecked(source.batchGB28181);

    // setChecked signals only a change, so when the box already has the stored state no slot runs
    // and the groups would keep their previous enabled flags.
    applyBatchState(source.batchGB28181);
    showLockDefault(ui->ckLockDefaultParam, gb.lockDefault);
}

void FrmGB28181::initSignalSlots()
{
    connect(openExcelAction_, &QAction::triggered, this, &FrmGB28181::onOpenExcelFile, Qt::UniqueConnection);
    // The identity fields lose their red mark on editing like the others.
    for (QLineEdit *field :
         {ui->lineEditSipUsername, ui->lineEditSipUserID, ui->lineEditPassword, ui->lineEditVideoChEncodecID}) {
        // Captures the pointer by value, as the loop variable is gone when the signal arrives.
        // Calling initSignalSlots again would add more of these connections, because
        // Qt::UniqueConnection does not work with lambdas.
        connect(field, &QLineEdit::textChanged, this, [field] { clearInvalidMark(field); });
    }
}

// Enables exactly one of the two groups. Disabled fields keep their text, so switching back and
// forth before OK loses nothing typed.
void FrmGB28181::applyBatchState(bool batch)
{
    ui->lineEditExcel->setEnabled(batch);
    openExcelAction_->setEnabled(batch);
    ui->btnExcelExample->setEnabled(batch);
    ui->lineEditSipUsername->setEnabled(!batch);
    ui->lineEditSipUserID->setEnabled(!batch);
    ui->lineEditPassword->setEnabled(!batch);
    ui->lineEditVideoChEncodecID->setEnabled(!batch);
}

void FrmGB28181::on_cbBatchConfig_stateChanged(int state)
{
    applyBatchState(state == Qt::Checked);
}

void FrmGB28181::onOpenExcelFile()
{
    const QString path =
        QFileDialog::getOpenFileName(this, tr("open file"), QString(), QStringLiteral("*.xls; *.xlsx"));
    if (path.isEmpty()) {
        return;
    }
    ui->lineEditExcel->setText(path);
    ui->lineEditExcel->setToolTip(path);
    // Only a warning: the path is already in the field and stays there even if another program has
    // the file open.
    if (QUIHelper::isFileOpened(path)) {
        QUIHelper::showMessageBoxError(
            tr("Alert"),
            tr("%1 is opened by another program, please close it!").arg(QUIHelper::getFileNameWithExtension(path)), 0,
            true);
    }
}

void FrmGB28181::on_btnExcelExample_clicked()
{
    showInFolder(exampleWorkbookPath());
}

// Collects all failing fields instead of stopping at the first, so that OK can mark them together.
// Text fields fail only when empty. The state of cbEnable makes no difference.
QList<QLineEdit *> FrmGB28181::invalidFields() const
{
    QList<QLineEdit *> bad;
    auto checkRange = [&bad](QLineEdit *field, NumberRange range) {
        if (!inRange(field, range)) {
            bad << field;
        }
    };
    auto checkText = [&bad](QLineEdit *field) {
        if (field->text().isEmpty()) {
            bad << field;
        }
    };
    checkRange(ui->lineEditLocalSipPort, kPortRange);
    checkText(ui->lineEditSipServerID);
    checkText(ui->lineEditSipServerDomain);
    checkText(ui->lineEditSipServerAddr);
    checkRange(ui->lineEditSipServerPort, kPortRange);
    checkRange(ui->lineEditRegExpire, kRegisterExpireRange);
    checkRange(ui->lineEditRegInterval, kRegisterIntervalRange);
    checkRange(ui->lineEditKeepaliveInterval, kKeepaliveIntervalRange);
    checkRange(ui->lineEditMaxKeepaliveTimeout, kKeepaliveTimeoutRange);
    if (ui->cbBatchConfig->isChecked()) {
        checkText(ui->lineEditExcel);
    } else {
        checkText(ui->lineEditSipUsername);
        checkText(ui->lineEditSipUserID);
        checkText(ui->lineEditPassword);
        checkText(ui->lineEditVideoChEncodecID);
    }
    return bad;
}

void FrmGB28181::on_btnOK_clicked()
{
    const QList<QLineEdit *> bad = invalidFields();
    // One bad field stops the whole save before the template is touched, so no partly updated
    // record is left behind.
    if (!bad.isEmpty()) {
        for (QLineEdit *field : bad) {
            markInvalid(field);
        }
        QUIHelper::showMessageBoxError(tr("Alert"), tr("Invalid parameter!"), 0, true);
        return;
    }

    ParamTemplate &target = paramTemplate();
    // Changed in place rather than replaced: what is not assigned below keeps its stored value,
    // such as lockDefault or the group that is switched off.
    KGB28181Para &gb = target.gb28181;
    gb.enable = ui->cbEnable->isChecked() ? 1 : 0;
    gb.sipLocalPort = ui->lineEditLocalSipPort->text().toInt();
    gb.sipServerPort = ui->lineEditSipServerPort->text().toInt();
    gb.registerExpires = ui->lineEditRegExpire->text().toInt();
    gb.registerInterval = ui->lineEditRegInterval->text().toInt();
    gb.heartbeatInterval = ui->lineEditKeepaliveInterval->text().toInt();
    gb.heartbeatTimeout = ui->lineEditMaxKeepaliveTimeout->text().toInt();
    gb.sipServerId = ui->lineEditSipServerID->text();
    gb.sipServerDomain = ui->lineEditSipServerDomain->text();
    gb.sipServerAddr = ui->lineEditSipServerAddr->text();
    // A hand-edited index outside a list selects nothing; it is kept rather
    // than replaced by "no item" (-1).
    if (ui->comboTransProto->currentIndex() >= 0) {
        gb.transProtocol = ui->comboTransProto->currentIndex();
    }
    if (ui->comboTransStream->currentIndex() >= 0) {
        gb.transStream = ui->comboTransStream->currentIndex();
    }
    target.batchGB28181 = ui->cbBatchConfig->isChecked();
    // Only the active group is stored. Saving in batch mode leaves the earlier user name, ID and
    // password in the template; saving without it leaves the earlier workbook path.
    if (target.batchGB28181) {
        target.gb28181Excel = ui->lineEditExcel->text();
    } else {
        gb.sipUserName = ui->lineEditSipUsername->text();
        gb.sipUserId = ui->lineEditSipUserID->text();
        gb.sipUserPwd = ui->lineEditPassword->text();
        gb.videoChn1Id = ui->lineEditVideoChEncodecID->text();
    }
    showSaveSuccess();
}

// setupUi connects this slot and the similar ones below by name, so a widget and its slot must be
// renamed together.
void FrmGB28181::on_lineEditLocalSipPort_textChanged(const QString &)
{
    clearInvalidMark(ui->lineEditLocalSipPort);
}

void FrmGB28181::on_lineEditSipServerID_textChanged(const QString &)
{
    clearInvalidMark(ui->lineEditSipServerID);
}

void FrmGB28181::on_lineEditSipServerDomain_textChanged(const QString &)
{
    clearInvalidMark(ui->lineEditSipServerDomain);
}

void FrmGB28181::on_lineEditSipServerAddr_textChanged(const QString &)
{
    clearInvalidMark(ui->lineEditSipServerAddr);
}

void FrmGB28181::on_lineEditSipServerPort_textChanged(const QString &)
{
    clearInvalidMark(ui->lineEditSipServerPort);
}

void FrmGB28181::on_lineEditRegExpire_textChanged(const QString &)
{
    clearInvalidMark(ui->lineEditRegExpire);
}

void FrmGB28181::on_lineEditRegInterval_textChanged(const QString &)
{
    clearInvalidMark(ui->lineEditRegInterval);
}

void FrmGB28181::on_lineEditKeepaliveInterval_textChanged(const QString &)
{
    clearInvalidMark(ui->lineEditKeepaliveInterval);
}

void FrmGB28181::on_lineEditMaxKeepaliveTimeout_textChanged(const QString &)
{
    clearInvalidMark(ui->lineEditMaxKeepaliveTimeout);
}

// Also runs when onOpenExcelFile puts in a different path, so choosing a file clears the mark just
// as typing does.
void FrmGB28181::on_lineEditExcel_textChanged(const QString &)
{
    clearInvalidMark(ui->lineEditExcel);
}
