#pragma once
// Answers the toolkit's modal message boxes in place of a person and keeps
// the title and text of each, so a test can check what the user was told.
// GUI thread only; one recorder at a time.
#include <QDialog>
#include <QLabel>
#include <QList>
#include <QString>

#include "quimodal_seam.h"

class ModalRecorder
{
  public:
    struct Box {
        QString title;
        QString text;
    };

    ModalRecorder()
    {
        QUIModalSeam::setAnswerer([this](QDialog *dialog) {
            const auto *title = dialog->findChild<QLabel *>(QStringLiteral("QUILabTitle"));
            const auto *info = dialog->findChild<QLabel *>(QStringLiteral("QUILabInfo"));
            boxes.append({title ? title->text() : QString(), info ? info->text() : QString()});
            return int(QDialog::Accepted);
        });
    }
    ~ModalRecorder() { QUIModalSeam::setAnswerer({}); }
    ModalRecorder(const ModalRecorder &) = delete;
    ModalRecorder &operator=(const ModalRecorder &) = delete;

    QList<Box> boxes;
};
