#pragma once
// LabelEditDialog: the small dialog in which the user types the position of
// one label item in millimetres; it shows the item's text read-only and
// hands back the position in 300-dpi pixels. Shown in the dialog shell by
// the label designer. GUI thread only.
#include <QDialog>
#include <QPoint>

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;

class LabelEditDialog : public QDialog
{
    Q_OBJECT
  public:
    explicit LabelEditDialog(QWidget *parent = nullptr);

    void setText(const QString &text);
    // Shows a 300-dpi pixel position in millimetres.
    void setPosition(const QPoint &pixels);
    // X from 0 to widthMm - 1, Y from 0 to heightMm - 1.
    void setRange(double widthMm, double heightMm);
    // The accepted position in 300-dpi pixels.
    QPoint position() const { return accepted; }

    // The form's widgets (object names as in the layout).
    QLineEdit *lineEdit_text = nullptr;
    QDoubleSpinBox *doubleSpinBox_posX = nullptr;
    QDoubleSpinBox *doubleSpinBox_posY = nullptr;
    QPushButton *pushButton_ok = nullptr;
    QPushButton *pushButton_cancel = nullptr;

  private slots:
    void initForm();
    void on_pushButton_ok_clicked();
    void on_pushButton_cancel_clicked();

  private:
    void setupUi();

    QLabel *label_text = nullptr;
    QLabel *label_3 = nullptr;
    QLabel *label_4 = nullptr;
    QPoint accepted;
};
