// Seam for modal dialogs: an installed answerer decides before exec().
#include "quimodal_seam.h"

#include <QDialog>

namespace
{
QUIModalSeam::Answerer &answerer()
{
    static QUIModalSeam::Answerer installed;
    return installed;
}
} // namespace

void QUIModalSeam::setAnswerer(Answerer answer)
{
    answerer() = std::move(answer);
}

int QUIModalSeam::exec(QDialog *dialog)
{
    if (answerer()) {
        const int result = answerer()(dialog);
        if (result != kRunDialog) {
            dialog->setResult(result);
            return result;
        }
    }
    return dialog->exec();
}
