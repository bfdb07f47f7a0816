/*
 * Measures a text by its length in GBK and has both validators compare that with their limit; they
 * differ only in whether the limit is a constant or given at construction.
 */
#include "uncode_validator.h"

#include "quihelper.h"

int gbkByteCount(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return QUIHelper::utf8ToGbk(utf8.constData()).size();
}

UncodeValidator::UncodeValidator(QObject *parent) : QValidator(parent) {}

QValidator::State UncodeValidator::validate(QString &input, int &) const
{
    // A text that fills the field exactly still passes.
    return gbkByteCount(input) <= kMaxBytes ? Acceptable : Invalid;
}

UncodeValidator2::UncodeValidator2(int maxBytes, QObject *parent) : QValidator(parent), maxBytes_(maxBytes) {}

QValidator::State UncodeValidator2::validate(QString &input, int &) const
{
    return gbkByteCount(input) <= maxBytes_ ? Acceptable : Invalid;
}
