/*
 * Joins four line edits into one dotted address and keeps the text in ip in step with them. Typing
 * and setIP both end in textChanged, which rebuilds ip from the fields and sends sig_textChanged.
 * An event filter on the fields moves the focus between them on a dot or a backspace, so the
 * address can be typed straight through.
 */
#include "ip_address.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegExp>
#include <QRegExpValidator>
#include <QVBoxLayout>

namespace
{

// One octet, 0 to 255, at most three digits, leading zeros allowed.
const char kOctetPattern[] = "(2[0-5]{2}|2[0-4][0-9]|[0-1]?[0-9]{1,2})";
// A whole dotted address as setIP accepts it.
const char kAddressPattern[] = "((2[0-4]\\d|25[0-5]|[01]?\\d\\d?)\\.){3}(2[0-4]\\d|25[0-5]|[01]?\\d\\d?)";

QLabel *makeDot(QWidget *parent)
{
    auto *dot = new QLabel(QStringLiteral("."), parent);
    dot->setAlignment(Qt::AlignCenter);
    dot->setProperty("form", "context");
    return dot;
}

QLineEdit *makeField(const QString &name, QRegExpValidator *validator, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setAlignment(Qt::AlignCenter);
    field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    field->setValidator(validator);
    field->setProperty("form", "context");
    return field;
}

} // namespace

IPAddress::IPAddress(QWidget *parent)
    : QWidget(parent), bgColor(QStringLiteral("#FFFFFF")), borderColor(QStringLiteral("#A6B5B8")), borderRadius(3)
{
    // One validator serves all four fields. After "25" a typed 6 is refused, since 256 matches
    // none of the three alternatives, while 5 is accepted.
    validator = new QRegExpValidator(QRegExp(QString::fromLatin1(kOctetPattern)), this);

    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frameIP"));

    labDot1 = makeDot(frame);
    labDot2 = makeDot(frame);
    labDot3 = makeDot(frame);
    txtIP1 = makeField(QStringLiteral("txtIP1"), validator, frame);
    txtIP2 = makeField(QStringLiteral("txtIP2"), validator, frame);
    txtIP3 = makeField(QStringLiteral("txtIP3"), validator, frame);
    txtIP4 = makeField(QStringLiteral("txtIP4"), validator, frame);

    auto *fieldLayout = new QHBoxLayout(frame);
    fieldLayout->setContentsMargins(0, 0, 0, 0);
    fieldLayout->setSpacing(0);
    fieldLayout->addWidget(txtIP1);
    fieldLayout->addWidget(labDot1);
    fieldLayout->addWidget(txtIP2);
    fieldLayout->addWidget(labDot2);
    fieldLayout->addWidget(txtIP3);
    fieldLayout->addWidget(labDot3);
    fieldLayout->addWidget(txtIP4);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(frame);

    // The filter lets eventFilter see a field's key presses before the field does.
    for (QLineEdit *field : {txtIP1, txtIP2, txtIP3, txtIP4}) {
        field->installEventFilter(this);
        connect(field, &QLineEdit::textChanged, this, &IPAddress::textChanged);
    }
}

QString IPAddress::getIP() const
{
    return ip;
}

QList<QWidget *> IPAddress::getTabWidgets() const
{
    return {txtIP1, txtIP2, txtIP3, txtIP4};
}

QSize IPAddress::sizeHint() const
{
    return QSize(250, 20);
}

QSize IPAddress::minimumSizeHint() const
{
    return QSize(30, 10);
}

void IPAddress::setIP(const QString &newIp)
{
    if (!QRegExp(QString::fromLatin1(kAddressPattern)).exactMatch(newIp)) {
        return;
    }
    if (newIp == ip) {
        return;
    }
    ip = newIp;
    const QStringList parts = newIp.split(QLatin1Char('.'));
    // Each field change recomposes the address, so it ends as the fields show it.
    txtIP1->setText(parts.at(0));
    txtIP2->setText(parts.at(1));
    txtIP3->setText(parts.at(2));
    txtIP4->setText(parts.at(3));
}

// Clearing goes through textChanged as well, so ip ends as "..." rather than empty if a field held
// text.
void IPAddress::clear()
{
    txtIP1->clear();
    txtIP2->clear();
    txtIP3->clear();
    txtIP4->clear();
    txtIP1->setFocus(Qt::OtherFocusReason);
}

void IPAddress::setBgColor(const QString &value)
{
    if (bgColor != value) {
        bgColor = value;
    }
}

void IPAddress::setBorderColor(const QString &value)
{
    if (borderColor != value) {
        borderColor = value;
    }
}

void IPAddress::setBorderRadius(int value)
{
    if (borderRadius != value) {
        borderRadius = value;
    }
}

// Empty fields leave their place empty: with just the first one filled, the result is "192...".
// Receivers must expect incomplete addresses. Until the first change ip is an empty string.
void IPAddress::textChanged(const QString &)
{
    ip = QStringLiteral("%1.%2.%3.%4").arg(txtIP1->text(), txtIP2->text(), txtIP3->text(), txtIP4->text());
    emit sig_textChanged(ip);
}

bool IPAddress::isField(QObject *object) const
{
    return object == txtIP1 || object == txtIP2 || object == txtIP3 || object == txtIP4;
}

bool IPAddress::eventFilter(QObject *watched, QEvent *event)
{
    // isField has to hold before the cast to QLineEdit below.
    if (event->type() == QEvent::KeyPress && isField(watched)) {
        auto *field = static_cast<QLineEdit *>(watched);
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->text() == QLatin1String(".")) {
            focusNextChild();
        } else if (key->key() == Qt::Key_Backspace && field->text().isEmpty()) {
            focusPreviousChild();
        }
    }
    // The key still reaches the field: the validator keeps the dot out.
    return QWidget::eventFilter(watched, event);
}
