/*
 * Walks the running main window through five steps and judges each by what the table shows and
 * what the cameras write in their journals. A timer calls tick(), which polls the current step
 * until it passes, fails or runs out of time, then begins the next. The first step sorts the
 * connected cameras into batch_, which the later steps work on, and others_, which only the
 * preview uses. Status texts are gathered from the model's change signal between polls, so each
 * step that reads them clears them before its click. The last pass closes the program; a failure
 * ends the event loop with 1.
 */
#include "showcase_road.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSaveFile>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QWidget>

#include <cstdio>

#include "device_registry.h"
#include "device_table_view.h"
#include "frm_ipc_quillet.h"
#include "frm_ipc_quillet_form.h"
#include "frm_preview.h"
#include "frm_preview_form.h"
#include "others_setup_cmd.h"
#include "param_template.h"
#include "preview_controller.h"
#include "quihelper.h"
#include "showcase_prompts.h"
#include "standard_table_model.h"

namespace
{
constexpr int kPollMs = 200;

void say(const QString &text)
{
    std::printf("showcase: %s\n", qPrintable(text));
    std::fflush(stdout);
}

// A grab counts as video when its centre pixel is neither black nor the same as the bottom-left
// pixel. A window filled with one colour therefore fails whatever the colour, since both pixels
// match.
bool isPicture(const QImage &image)
{
    if (image.isNull())
        return false;
    const QRgb centre = image.pixel(image.width() / 2, image.height() / 2);
    return centre != QColor(Qt::black).rgb() && centre != image.pixel(0, image.height() - 1);
}
} // namespace

ShowcaseRoad::ShowcaseRoad(const ShowcaseOptions &options, FrmIpcQuillet *window, ShowcasePrompts *prompts)
    : options_(options), window_(window), prompts_(prompts)
{
    QDir().mkpath(options_.out);
    // Each step has a printed name, a begin action and a poll. tick() calls begin only when it
    // moves on to a step, so the first one is started by the message and timer below.
    steps_ = {
        {"table with every camera connected", [this] { beginTable(); }, [this] { return pollTable(); }},
        {"batch address plan, every row reconnected at its new address", [this] { beginAddressPlan(); },
         [this] { return pollAddressPlan(); }},
        {"OSD text from Other Parameters, checked at each camera", [this] { beginOsd(); },
         [this] { return pollOsd(); }},
        {"firmware upgrade, per-row progress, whole image at each camera", [this] { beginUpgrade(); },
         [this] { return pollUpgrade(); }},
        {"live preview with moving video", [this] { beginPreview(); }, [this] { return pollPreview(); }},
    };
    // Every status text a row shows, even one that lasts less than a poll.
    connect(model(), &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from, const QModelIndex &to) {
        for (int row = from.row(); row <= to.row(); ++row) {
            const QString sn = model()->index(row, ColumnSerialNumber).data().toString();
            const QString text = model()->index(row, ColumnStatus).data().toString();
            // Only a change of text is kept: A, A, B, A is stored as A, B, A. This keeps the order
            // of events without repeats from updates to other columns.
            QStringList &seen = statusTexts_[sn];
            if (seen.isEmpty() || seen.last() != text)
                seen << text;
        }
    });
    timer_.setInterval(kPollMs);
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    // sinceStart_ runs for the whole road, while clock_ is restarted for each step and measures
    // its time limit.
    sinceStart_.start();
    clock_.start();
    say(QStringLiteral("step 1: waiting for %1 devices to connect").arg(options_.cameras));
    timer_.start();
}

QAbstractItemModel *ShowcaseRoad::model() const
{
    return window_->deviceTable()->model();
}

int ShowcaseRoad::rowOf(const QString &sn) const
{
    for (int row = 0; row < model()->rowCount(); ++row)
        if (model()->index(row, ColumnSerialNumber).data().toString() == sn)
            return row;
    return -1;
}

// A serial number that is not in the table gives a null string, so a row that is gone matches no
// status and the polls keep waiting.
QString ShowcaseRoad::cell(const QString &sn, int column) const
{
    const int row = rowOf(sn);
    return row < 0 ? QString() : model()->index(row, column).data().toString();
}

// The file is read afresh on each call because the cameras go on writing to it. One that cannot be
// opened reads as empty, which callers take as "not noted yet".
QString ShowcaseRoad::journal(const QString &sn) const
{
    QFile file(QDir(options_.journals).filePath(sn + QStringLiteral(".log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void ShowcaseRoad::save(QWidget *widget, const char *name)
{
    // Whole files only, readable by their owner alone: they show the
    // devices' serial numbers and addresses.
    const QString path = QDir(options_.out).filePath(QString::fromLatin1(name));
    // QSaveFile writes to a temporary file and puts it in place on commit(). The chain stops at
    // the first failure, so a picture that could not be encoded is never committed. A failed save
    // is only printed and does not fail the step.
    QSaveFile file(path);
    const bool saved = file.open(QIODevice::WriteOnly) && widget->grab().save(&file, "PNG") && file.commit() &&
                       QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    say(QStringLiteral("%1 %2").arg(saved ? QStringLiteral("saved") : QStringLiteral("could not save"), path));
}

ShowcaseRoad::Poll ShowcaseRoad::failWith(const QString &why)
{
    failure_ = why;
    return Poll::Failed;
}

// Looks at the status shown now, not at the gathered texts, and leaves the reason in failure_ for
// tick() to print.
bool ShowcaseRoad::anyRowFailed()
{
    for (const QString &sn : batch_) {
        const QString status = cell(sn, ColumnStatus);
        if (status.contains(QLatin1String("Fail"))) {
            failure_ = QStringLiteral("%1 shows \"%2\"").arg(sn, status);
            return true;
        }
    }
    return false;
}

// True once the step's result text was seen, some status other than ConnectSucceed was seen, and
// the row is connected again. With "SetIPSuccess" the texts ConnectSucceed, SetIPSuccess are not
// enough, because the last one is not a connection; a further ConnectSucceed completes it. It
// relies on statusTexts_ being cleared when the step began, or an older drop would count.
bool ShowcaseRoad::reconnected(const QString &sn, const QString &text) const
{
    // The texts of one change may come in one update: the session lost can
    // show with the step's result or before it, but only in this step.
    const QStringList seen = statusTexts_.value(sn);
    bool shown = false;
    bool dropped = false;
    for (const QString &status : seen) {
        shown = shown || status.contains(text);
        dropped = dropped || !status.startsWith(QLatin1String("ConnectSucceed"));
    }
    // shown can be true only if the list had an entry, so last() is not reached on an empty list.
    // The registry is asked too, so the table's text alone does not decide.
    return shown && dropped && seen.last().startsWith(QLatin1String("ConnectSucceed")) &&
           DeviceRegistry::deviceStatus(DeviceRegistry::find(sn)) == ChannelConnected;
}

void ShowcaseRoad::tick()
{
    const Step &step = steps_[current_];
    Poll result = Poll::Pending;
    // Alerts are taken before the poll, so a warning fails the step even if its goal was reached
    // in the same interval.
    const QStringList alerts = prompts_->takeAlerts();
    if (!alerts.isEmpty())
        result = failWith(QStringLiteral("the program warned: ") + alerts.join(QStringLiteral("; ")));
    else
        result = step.poll();
    // The limit is tested after the poll, so a step whose goal is found on a late tick still
    // passes. waiting_ tells what the step was held up by, where the poll filled it in.
    if (result == Poll::Pending && clock_.elapsed() > options_.waitSeconds * 1000)
        result = failWith(QStringLiteral("not done within %1 s%2%3")
                              .arg(options_.waitSeconds)
                              .arg(waiting_.isEmpty() ? QString() : QStringLiteral(": "), waiting_));
    if (result == Poll::Pending)
        return;
    const double seconds = clock_.elapsed() / 1000.0;
    std::printf("step %d %s: %s (%.1f s)%s%s\n", int(current_ + 1), step.name,
                result == Poll::Passed ? "passed" : "failed", seconds, failure_.isEmpty() ? "" : ": ",
                qPrintable(failure_));
    if (result == Poll::Failed) {
        for (int row = 0; row < model()->rowCount(); ++row)
            std::printf("  %-14s %-16s %s\n", qPrintable(model()->index(row, ColumnSerialNumber).data().toString()),
                        qPrintable(model()->index(row, ColumnIpAddress).data().toString()),
                        qPrintable(model()->index(row, ColumnStatus).data().toString()));
        // Prints at most the last eight texts of each camera: with 11 stored, mid(3) gives entries
        // 3 to 10; with 5 stored, qMax keeps the start at 0.
        for (const QString &sn : batch_)
            std::printf(
                "  %s showed: %s\n", qPrintable(sn),
                qPrintable(
                    statusTexts_.value(sn).mid(qMax(0, statusTexts_.value(sn).size() - 8)).join(QStringLiteral(", "))));
    }
    std::fflush(stdout);
    if (result == Poll::Failed) {
        save(window_, "failed.png");
        // Stopped before the exit request, so no further tick can poll a step that has already
        // failed.
        timer_.stop();
        QCoreApplication::exit(1);
        return;
    }
    // With five steps, current_ goes from 4 to 5 after the last one and equals the size. This
    // branch must return, since there is no step left to index below.
    if (++current_ == steps_.size()) {
        std::printf("showcase: last screenshot %.1f s after the program started\n", sinceStart_.elapsed() / 1000.0);
        say(QStringLiteral("closing the program"));
        timer_.stop();
        // Set before the click, because closing the window may lead to the end of the program,
        // where passed() is read.
        passed_ = true;
        window_->form()->btnMenuClose->click();
        return;
    }
    // The state of the old step is reset before begin() and not after it: beginOsd() may set
    // failure_ itself, and that must survive until its first poll.
    phase_ = 0;
    failure_.clear();
    waiting_.clear();
    clock_.restart();
    steps_[current_].begin();
}

// ---- 1: the table ----

ShowcaseRoad::Poll ShowcaseRoad::pollTable()
{
    if (!window_->isEnabled())
        return Poll::Pending; // the start-up search is still settling
    QStringList connected;
    for (int row = 0; row < model()->rowCount(); ++row)
        if (model()->index(row, ColumnStatus).data().toString().startsWith(QLatin1String("ConnectSucceed")))
            connected << model()->index(row, ColumnSerialNumber).data().toString();
    // Waits for at least the given number of devices; more than that is accepted.
    if (connected.size() < options_.cameras)
        return Poll::Pending;
    batch_.clear();
    others_.clear();
    // A camera belongs to the batch if a journal named after its serial number exists. The others
    // are left out of the address, OSD and upgrade steps, which need a journal as proof.
    for (const QString &sn : connected)
        (QFile::exists(QDir(options_.journals).filePath(sn + QStringLiteral(".log"))) ? batch_ : others_) << sn;
    const QStringList journals = QDir(options_.journals).entryList({QStringLiteral("*.log")}, QDir::Files);
    // A mismatch fails at once instead of waiting: with 3 journals and only 2 of their cameras
    // connected, the batch would silently miss one.
    if (batch_.size() != journals.size())
        return failWith(QStringLiteral("%1 cameras keep a journal, %2 of them are connected")
                            .arg(journals.size())
                            .arg(batch_.size()));
    say(QStringLiteral("connected: %1").arg(connected.join(QLatin1Char(' '))));
    save(window_, "1-table-connected.png");
    return Poll::Passed;
}

// ---- 2: the address plan ----

void ShowcaseRoad::beginAddressPlan()
{
    // Sets every row's check box, so exactly the batch is selected. The OSD and upgrade steps do
    // not check rows again and depend on this selection staying as it is.
    QAbstractItemModel *m = model();
    for (int row = 0; row < m->rowCount(); ++row)
        m->setData(m->index(row, ColumnCheck),
                   batch_.contains(m->index(row, ColumnSerialNumber).data().toString()) ? Qt::Checked : Qt::Unchecked,
                   Qt::CheckStateRole);
    window_->deviceTable()->emitCheckedRowCount();
    // Cleared after the check boxes are set, since those changes can also reach the dataChanged
    // listener, and before the click, so no result is lost.
    statusTexts_.clear();
    KNetPara &plan = paramTemplate().network;
    plan.mode = 0;
    plan.dhcp = 0;
    plan.ip = options_.start;
    plan.netmask = QUIHelper::ipv4StringToInt(QStringLiteral("255.255.255.0"));
    // Keeps the first three bytes of the start address and sets the last to 0xFE: a start ending
    // in .50 gives a gateway ending in .254. This fits the 24-bit netmask above.
    plan.gateway = (options_.start & 0xFFFFFF00u) | 0xFEu;
    plan.dns = plan.gateway;
    say(QStringLiteral("step 2: Apply IP from %1 to %2 checked cameras")
            .arg(QUIHelper::ipv4IntToString(options_.start))
            .arg(batch_.size()));
    window_->form()->btnApplyIpAddr->click();
}

ShowcaseRoad::Poll ShowcaseRoad::pollAddressPlan()
{
    if (anyRowFailed())
        return Poll::Failed;
    for (const QString &sn : batch_) {
        const QString address = cell(sn, ColumnIpAddress);
        const quint32 value = QUIHelper::ipv4StringToInt(address);
        // For 3 cameras the accepted values are start, start + 1 and start + 2, in any order. A
        // value outside is not a failure, since the row may still show its old address. In the
        // journal test further down, the newline after the address stops one ending in .1 from
        // matching one ending in .12.
        if (value < options_.start || value >= options_.start + quint32(batch_.size()))
            return Poll::Pending;
        // The session at the old address ended and one at the new began.
        if (!reconnected(sn, QStringLiteral("SetIPSuccess")))
            return Poll::Pending;
        // The camera itself took the address and serves there.
        if (!journal(sn).contains(QStringLiteral("moved %1\n").arg(address)))
            return Poll::Pending;
    }
    save(window_, "2-address-plan.png");
    return Poll::Passed;
}

// ---- 3: OSD from Other Parameters ----

void ShowcaseRoad::beginOsd()
{
    // The process id sets this run's text apart, so a journal line with another run's id does not
    // count as proof.
    osdText_ = QStringLiteral("QUILLET DEMO %1").arg(QCoreApplication::applicationPid());
    ParamTemplate &params = paramTemplate();
    // Every command gets an explicit value, so one ticked earlier in the template does not stay on
    // beside the OSD.
    for (int command = 0; command < kOthersSetupCmdCount; ++command)
        params.checkedItems[static_cast<OthersSetupCmd>(command)] = command == OTHER_CMD_SET_OSD;
    // What the OSD page saves when the user ticks the channel name and types it.
    KOSDPara osd = params.osd;
    osd.enable = 1;
    osd.timeEnable = 1;
    osd.textEnable = 1;
    const QByteArray text = osdText_.toUtf8();
    // The whole field is zeroed first, so nothing of a longer earlier text remains after the new
    // one. The text is 13 characters plus the process id and must fit in the field with a zero
    // after it.
    std::fill(std::begin(osd.text), std::end(osd.text), '\0');
    std::copy(text.begin(), text.end(), osd.text);
    params.osd = osd;
    // Runs inside ShowcasePrompts::showForm() while the form is visible. It selects the OSD entry
    // in the tree and the page with the same index, so the picture shows the values set above.
    prompts_->setOtherSettingsHandler([this](QWidget *form) {
        auto *tree = form->findChild<QTreeWidget *>();
        auto *pages = form->findChild<QStackedWidget *>();
        if (tree && pages && tree->topLevelItemCount() > OTHER_CMD_SET_OSD) {
            tree->setCurrentItem(tree->topLevelItem(OTHER_CMD_SET_OSD));
            pages->setCurrentIndex(OTHER_CMD_SET_OSD);
        }
        save(form, "3a-other-parameters-osd.png");
    });
    statusTexts_.clear();
    say(QStringLiteral("step 3: Other Parameters, OSD channel name \"%1\", Apply to %2 cameras")
            .arg(osdText_)
            .arg(batch_.size()));
    // The next line reads the state of the Apply button, so this relies on click() having dealt
    // with the form before it returns.
    window_->form()->btnOthers->click();
    if (!window_->form()->btnApplyOthers->isEnabled())
        failure_ = QStringLiteral("Apply of Other Parameters stayed disabled");
    else
        window_->form()->btnApplyOthers->click();
}

ShowcaseRoad::Poll ShowcaseRoad::pollOsd()
{
    // failure_ may already be set by beginOsd() when Apply was disabled; without this test the
    // step would wait for its whole time limit.
    if (!failure_.isEmpty() || anyRowFailed())
        return Poll::Failed;
    for (const QString &sn : batch_) {
        // Searches all texts since the click, because the success text may be replaced before a
        // poll sees it. Unlike the address and upgrade steps, no reconnection is asked for.
        if (!statusTexts_.value(sn).join(QLatin1Char('\n')).contains(QLatin1String("SetSuccess")))
            return Poll::Pending;
        if (!journal(sn).contains(osdText_))
            return Poll::Pending;
    }
    for (const QString &sn : batch_) {
        const QString notes = journal(sn);
        // Finds the start of the journal line that holds the text: the last newline before it,
        // plus one. If the text is on the first line, lastIndexOf gives -1 and the start becomes
        // 0.
        const int at = notes.lastIndexOf(QLatin1Char('\n'), notes.indexOf(osdText_)) + 1;
        say(QStringLiteral("%1 received: %2").arg(sn, notes.mid(at, notes.indexOf(QLatin1Char('\n'), at) - at)));
    }
    save(window_, "3b-osd-applied.png");
    return Poll::Passed;
}

// ---- 4: firmware upgrade ----

void ShowcaseRoad::beginUpgrade()
{
    statusTexts_.clear();
    // The answer must be in place before the click below, which asks for the file.
    prompts_->setOpenFile(options_.firmware);
    say(QStringLiteral("step 4: upgrade file %1 for %2 cameras").arg(options_.firmware).arg(batch_.size()));
    window_->form()->btnScanUpgradeFile->click();
}

ShowcaseRoad::Poll ShowcaseRoad::pollUpgrade()
{
    if (anyRowFailed())
        return Poll::Failed;
    // phase_ counts the stages: 0 waits for the upgrade button, 1 waits for a row that is burning,
    // 2 has that picture, 3 has the picture of the finished batch.
    if (phase_ == 0) {
        // The program checks the file first.
        if (!window_->form()->btnUpgradeFile->isEnabled())
            return Poll::Pending;
        window_->form()->btnUpgradeFile->click();
        phase_ = 1;
        return Poll::Pending;
    }
    // A picture of the batch under way: the first time a row burns.
    if (phase_ == 1) {
        // Uses the status shown now, not the gathered texts, because the picture must have it on
        // screen. If burning passes between two polls, phase_ stays 1 and the step can still pass
        // without this picture.
        for (const QString &sn : batch_) {
            if (cell(sn, ColumnStatus).contains(QLatin1String("BurnStep"))) {
                save(window_, "4a-firmware-upgrade-progress.png");
                phase_ = 2;
                break;
            }
        }
    }
    for (const QString &sn : batch_) {
        const QString seen = statusTexts_.value(sn).join(QLatin1Char('\n'));
        if (!seen.contains(QLatin1String("BurnFinish")))
            return Poll::Pending;
        // By now the row has finished, so missing progress texts can no longer be expected and the
        // step fails instead of waiting.
        if (!seen.contains(QLatin1String("Uploading")) || !seen.contains(QLatin1String("BurnStep")))
            return failWith(QStringLiteral("%1 showed no progress: %2").arg(sn, seen));
    }
    // Later polls come through here again while the cameras restart; phase_ 3 keeps the picture
    // and the printed texts to one time.
    if (phase_ < 3) {
        save(window_, "4b-firmware-upgrade-finished.png");
        for (const QString &sn : batch_)
            say(QStringLiteral("%1 showed: %2").arg(sn, statusTexts_.value(sn).join(QStringLiteral(", "))));
        phase_ = 3;
    }
    // The whole image at each camera, and each restarted and back in the table.
    const QString size = QString::number(QFile(options_.firmware).size());
    for (const QString &sn : batch_) {
        const QString notes = journal(sn);
        // A journal without the upgrade line or the restart note means the camera is not done yet,
        // so the poll waits. Once both are there, a wrong line is a failure.
        const int at = notes.indexOf(QLatin1String("upgrade received "));
        if (at < 0 || !notes.contains(QLatin1String("restarted")))
            return Poll::Pending;
        const QString line = notes.mid(at, notes.indexOf(QLatin1Char('\n'), at) - at);
        // The expected line splits into 8 words, with N at index 2 and M at index 4. "4096 of
        // 4096" passes this comparison, while "4000 of 4096" fails the step. The size of the image
        // file is only printed beside it.
        const QStringList words = line.split(QLatin1Char(' '));
        // "upgrade received N of M verified burnt 100"
        if (words.size() != 8 || words[2] != words[4] || words[5] != QLatin1String("verified") ||
            words[7] != QLatin1String("100"))
            return failWith(QStringLiteral("%1 noted \"%2\" (image file %3 bytes)").arg(sn, line, size));
        if (!reconnected(sn, QStringLiteral("BurnFinish")))
            return Poll::Pending;
    }
    // A separate loop, so the notes are printed once after all cameras have passed and not again
    // on each poll.
    for (const QString &sn : batch_) {
        const QString notes = journal(sn);
        const int at = notes.indexOf(QLatin1String("upgrade received "));
        say(QStringLiteral("%1 noted: %2 (image file %3 bytes), restarted")
                .arg(sn, notes.mid(at, notes.indexOf(QLatin1Char('\n'), at) - at), size));
    }
    return Poll::Passed;
}

// ---- 5: live preview ----

void ShowcaseRoad::beginPreview()
{
    // One camera of the batch stands for the rest, followed by every camera outside it: batch A, B
    // and others C, D give the queue A, C, D.
    previewQueue_ = QStringList{batch_.value(0)} + others_;
    previewing_.clear();
    say(QStringLiteral("step 5: double click on %1").arg(previewQueue_.join(QStringLiteral(", then "))));
}

ShowcaseRoad::Poll ShowcaseRoad::pollPreview()
{
    auto *controller = window_->deviceTable()->findChild<PreviewController *>();
    if (controller == nullptr)
        return failWith(QStringLiteral("the table has no preview"));
    // An empty previewing_ means no preview is under way: either the queue is used up and the step
    // passes, or the next camera is opened and looked at from the next poll on.
    if (previewing_.isEmpty()) {
        if (previewQueue_.isEmpty())
            return Poll::Passed;
        previewing_ = previewQueue_.takeFirst();
        // A null image marks that no picture of this camera has been kept yet; one left from the
        // previous camera would make any new picture look like movement.
        firstGrab_ = QImage();
        const int row = rowOf(previewing_);
        if (row < 0)
            return failWith(previewing_ + QStringLiteral(" left the table"));
        // Calls the table's double-click handler directly with an index in this camera's row, so
        // no mouse event or visible row is needed.
        window_->deviceTable()->onDoubleClicked(model()->index(row, ColumnIpAddress));
        return Poll::Pending;
    }
    FrmPreview *preview = controller->window();
    // The first arg() fills %1 with the serial number and leaves %2 for the branch that finds out
    // what is missing.
    waiting_ = QStringLiteral("%1: the preview window %2").arg(previewing_);
    if (preview == nullptr || !preview->isVisible()) {
        waiting_ = waiting_.arg(QStringLiteral("did not open"));
        return Poll::Pending;
    }
    // The serial number is compared as well, so a window still running for the previous camera is
    // not taken for this one.
    if (!preview->isRunning() || window_->deviceTable()->currentPreviewSerialNumber() != previewing_) {
        waiting_ = waiting_.arg(QStringLiteral("shows %1, running %2")
                                    .arg(window_->deviceTable()->currentPreviewSerialNumber())
                                    .arg(preview->isRunning()));
        return Poll::Pending;
    }
    const QImage grab = preview->form()->QUIWidgetMain->grab().toImage();
    if (!isPicture(grab)) {
        waiting_ = waiting_.arg(QStringLiteral("runs but shows no picture"));
        return Poll::Pending;
    }
    // The first picture is only kept. Movement needs a second grab from a later poll that differs
    // from it, so one still frame cannot pass.
    if (firstGrab_.isNull()) {
        firstGrab_ = grab;
        return Poll::Pending;
    }
    if (grab == firstGrab_) {
        waiting_ = waiting_.arg(QStringLiteral("shows a picture that does not move"));
        return Poll::Pending;
    }
    waiting_.clear();
    const QString name = QStringLiteral("5-live-preview-%1.png").arg(previewing_);
    // The temporary from toLatin1() lives until the end of this statement, so the pointer stays
    // valid for the whole call.
    save(preview, name.toLatin1().constData());
    say(QStringLiteral("%1: the picture moves").arg(previewing_));
    preview->close();
    previewing_.clear();
    // Also returned after the last camera; the next poll finds the queue empty and passes the
    // step.
    return Poll::Pending;
}
