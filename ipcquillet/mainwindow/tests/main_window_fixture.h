#pragma once
// What the main-window tests share: prompts answered from a script and
// recorded, a recorder of the commands emitted on the hub, fake devices in
// the registry, and a window whose table rows can be checked by serial
// number. GUI thread (the test's main thread).
#include <QDialog>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "fake_net_device.h"
#include "frm_ipc_quillet.h"
#include "ipc_event.h"
#include "main_window_prompts.h"

class RecordingPrompts : public MainWindowPrompts
{
  public:
    struct Shown {
        QString kind; // "warning", "error", "info", "question", "tip", "form"
        QString title;
        QString text;
    };

    void warning(const QString &title, const QString &text) override { shown.append({"warning", title, text}); }
    void error(const QString &title, const QString &text) override { shown.append({"error", title, text}); }
    void info(const QString &title, const QString &text) override { shown.append({"info", title, text}); }
    int question(const QString &title, const QString &text) override
    {
        shown.append({"question", title, text});
        return questionAnswer;
    }
    void tip(const QString &title, const QString &text) override { shown.append({"tip", title, text}); }
    QString openFileName(QWidget *, const QString &caption, const QString &, const QString &filter) override
    {
        shown.append({"open", caption, filter});
        return fileAnswer;
    }
    QString saveFileName(QWidget *, const QString &caption, const QString &, const QString &filter) override
    {
        shown.append({"save", caption, filter});
        return fileAnswer;
    }
    int showForm(Form form, QWidget *) override
    {
        shown.append({"form", QString::number(int(form)), QString()});
        return formAnswer;
    }

    QStringList texts() const
    {
        QStringList all;
        for (const Shown &s : shown)
            all << s.kind + ":" + s.text;
        return all;
    }

    QList<Shown> shown;
    int questionAnswer = QMessageBox::No;
    int formAnswer = QDialog::Rejected;
    QString fileAnswer;
};

struct SentCommand {
    SetupCommand cmd;
    QVariant arg1;
    QVariant arg2;
    QVariant arg3;
};

class HubRecorder : public QObject
{
  public:
    HubRecorder();
    QList<SentCommand> sent;
};

// The window and its surroundings for one test.
class MainWindowTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    // A connected (or offline, or upgrading) fake device in the registry.
    enum class State { Connected, Offline, Upgrading };
    void addDevice(const QString &sn, State state, const QString &qr = QString(), const QString &cloudId = QString(),
                   const QString &mac = QString());
    // Makes the window (after devices were added) and lets the table show them.
    void makeWindow();
    // Checks the rows of these serial numbers in the table.
    void checkRows(const QStringList &serialNumbers);
    void click(const char *buttonName);

    RecordingPrompts prompts;
    std::unique_ptr<HubRecorder> hub;
    std::unique_ptr<FrmIpcQuillet> window;
    std::map<QString, QSharedPointer<FakeNetDevice>> fakes;
};
