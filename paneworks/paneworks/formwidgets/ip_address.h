// IPv4 address editor: four octet fields separated by dots in one frame, for
// the program's address, mask, gateway and name-server inputs. GUI thread only.
#ifndef IP_ADDRESS_H
#define IP_ADDRESS_H

#include "paneworks_global.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QRegExpValidator;

class PANEWORKS_EXPORT IPAddress : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString ip READ getIP WRITE setIP)
    Q_PROPERTY(QString bgColor READ getBgColor WRITE setBgColor)
    Q_PROPERTY(QString borderColor READ getBorderColor WRITE setBorderColor)
    Q_PROPERTY(int borderRadius READ getBorderRadius WRITE setBorderRadius)

  public:
    explicit IPAddress(QWidget *parent = nullptr);

    QString getIP() const;
    QString getBgColor() const { return bgColor; }
    QString getBorderColor() const { return borderColor; }
    int getBorderRadius() const { return borderRadius; }

    // The four fields in tab order, for callers that thread them into a form's chain.
    QList<QWidget *> getTabWidgets() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  public slots:
    void setIP(const QString &ip);
    void clear();
    void setBgColor(const QString &bgColor);
    void setBorderColor(const QString &borderColor);
    void setBorderRadius(int borderRadius);

  signals:
    void sig_textChanged(const QString &text);

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private slots:
    void textChanged(const QString &text);

  private:
    bool isField(QObject *object) const;

    QLabel *labDot1;
    QLabel *labDot2;
    QLabel *labDot3;
    QLineEdit *txtIP1;
    QLineEdit *txtIP2;
    QLineEdit *txtIP3;
    QLineEdit *txtIP4;
    QString ip;
    QString bgColor;
    QString borderColor;
    int borderRadius;
    QRegExpValidator *validator;
};

#endif
