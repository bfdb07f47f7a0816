/*
 * Gives the dialog one struct of pointers to the controls it reads and writes. setupUi fills the
 * pointers and ends by calling retranslateUi, which can be called again later to renew the texts.
 * Forward declarations are enough here, so including this header pulls in no Qt widget headers.
 */
#pragma once
// The form of the label designer, built in code with the object names of its
// layout: the title row, the preview frame with the label area, and the
// controls on the right. Texts in the context "PrinterDialogClass". GUI
// thread only.
class QCheckBox;
class QComboBox;
class QDialog;
class QDoubleSpinBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// Each field has the same name as the object name set in setupUi, so rename both together, along
// with any on_..._clicked slot. A const reference to the form protects the pointers only; the
// widgets behind them can still be changed.
struct PrinterDialogForm {
    void setupUi(QDialog *dialog);
    void retranslateUi(QDialog *dialog);

    // Null until setupUi runs. Qt's parent chain under the dialog deletes the widgets, so never
    // delete them through these pointers or use them after the dialog is gone.
    QWidget *QUIWidgetTitle = nullptr;
    QLabel *QUILabTitle = nullptr;
    QPushButton *btnMenuClose2 = nullptr;

    QFrame *frame = nullptr;
    QFrame *frame_preview = nullptr;
    QLabel *label_moveScope = nullptr;

    QWidget *widgetRight = nullptr;
    QLabel *label_5 = nullptr;
    QGroupBox *groupBox_labelSize = nullptr;
    QLabel *label_width = nullptr;
    QDoubleSpinBox *doubleSpinBox_labelWidth = nullptr;
    QLabel *label_labelHeight = nullptr;
    QDoubleSpinBox *doubleSpinBox_labelHeight = nullptr;
    QGroupBox *groupBox_qrCodeSize = nullptr;
    QLabel *label_qrCodeWidthHeight = nullptr;
    QDoubleSpinBox *doubleSpinBox_qrCodeWidthHeight = nullptr;
    QGroupBox *groupBox_standardLabelContext = nullptr;
    QCheckBox *checkBox_qrCode = nullptr;
    QCheckBox *checkBox_sn = nullptr;
    QCheckBox *checkBox_date = nullptr;
    QCheckBox *checkBox_mac = nullptr;
    QCheckBox *checkBox_showEnglish = nullptr;
    QCheckBox *checkBox_prodectModel = nullptr;
    QLineEdit *lineEdit_prodectModel = nullptr;
    QCheckBox *checkBox_customizeQRcode = nullptr;
    QLineEdit *lineEdit_customizeQRcode = nullptr;
    QCheckBox *checkBox_customizeContext1 = nullptr;
    QLineEdit *lineEdit_customizeContext1 = nullptr;
    QCheckBox *checkBox_customizeContext2 = nullptr;
    QLineEdit *lineEdit_customizeContext2 = nullptr;
    QGroupBox *groupBox_2 = nullptr;
    QLabel *label_fontSize = nullptr;
    QDoubleSpinBox *doubleSpinBox_fontSize = nullptr;
    QGroupBox *groupBox_printRules = nullptr;
    QLabel *label_printCopies = nullptr;
    QComboBox *comboBox_printCopies = nullptr;
    QLabel *label_printMode = nullptr;
    QComboBox *comboBox_printMode = nullptr;
    QPushButton *pushButton_preview = nullptr;
    QPushButton *pushButton_previewPrint = nullptr;
    QPushButton *pushButton_load = nullptr;
    QPushButton *pushButton_save = nullptr;
    QPushButton *pushButton_saveAs = nullptr;
};
