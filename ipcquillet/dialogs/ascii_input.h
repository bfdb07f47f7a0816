#pragma once
// Fields whose text must stay ASCII (device passwords, the device model):
// a validator that takes only U+0000..U+007F, with the input method switched
// off so that no composed characters arrive either.
//
// Threads: GUI thread.
class QLineEdit;
class QObject;

// Installs the ASCII-only validator (owned by validatorParent, or by the
// line edit when null) and switches the input method off on lineEdit.
void makeAsciiOnly(QLineEdit *lineEdit, QObject *validatorParent = nullptr);
