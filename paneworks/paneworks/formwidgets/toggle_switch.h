// On/off switch: a check box whose switch picture comes from the application's
// style sheet, with optional on/off texts and a size hint that fits the longer
// text. GUI thread only.
#ifndef TOGGLE_SWITCH_H
#define TOGGLE_SWITCH_H

#include "paneworks_global.h"

#include <QCheckBox>

class PANEWORKS_EXPORT ToggleSwitch : public QCheckBox
{
    Q_OBJECT
    Q_PROPERTY(bool showText READ getShowText WRITE setShowText)
    Q_PROPERTY(QString onText READ getOnText WRITE setOnText)
    Q_PROPERTY(QString offText READ getOffText WRITE setOffText)

  public:
    explicit ToggleSwitch(QWidget *parent = nullptr);

    bool getShowText() const { return showText; }
    QString getOnText() const { return onText; }
    QString getOffText() const { return offText; }

    QSize sizeHint() const override;

  public slots:
    void setOnText(const QString &text);
    void setOffText(const QString &text);
    // Takes effect at the next toggle or text change.
    void setShowText(bool show);

  private slots:
    void updateText();

  private:
    bool showText;
    QString onText;
    QString offText;
    mutable QSize sizeHintCache;
};

#endif
