#pragma once
// The scripted user's answers to what the main window asks: file dialogs
// answer with the file the road uses, the Other Parameters form is shown,
// photographed and accepted as the user left it, questions are answered
// "Yes". Every box the program shows is recorded, so a step can fail on a
// warning the installer would have seen. GUI thread.
#include <QString>
#include <QStringList>
#include <functional>

#include "main_window_prompts.h"

class ShowcasePrompts : public MainWindowPrompts
{
  public:
    void warning(const QString &title, const QString &text) override;
    void error(const QString &title, const QString &text) override;
    void info(const QString &title, const QString &text) override;
    int question(const QString &title, const QString &text) override;
    void tip(const QString &title, const QString &text) override;
    QString openFileName(QWidget *parent, const QString &caption, const QString &folder,
                         const QString &filter) override;
    QString saveFileName(QWidget *parent, const QString &caption, const QString &folder,
                         const QString &filter) override;
    int showForm(Form form, QWidget *parent) override;

    // The file the next open dialog answers with.
    void setOpenFile(const QString &path) { openFile_ = path; }
    // Called with the Other Parameters form while it is shown.
    void setOtherSettingsHandler(std::function<void(QWidget *)> handler) { otherSettings_ = std::move(handler); }
    // Warnings and errors since the last call.
    QStringList takeAlerts();

  private:
    QString openFile_;
    std::function<void(QWidget *)> otherSettings_;
    QStringList alerts_;
};
