#pragma once
// Validators for text that is sent to cameras, whose firmware keeps it in
// fixed fields counted in GBK bytes: a text is Acceptable while its GBK form
// fits the field and Invalid beyond it (never Intermediate, no fixup).
// UncodeValidator has the 40-byte limit of the OSD channel name;
// UncodeValidator2 takes its limit. Without a GBK codec every text is
// Acceptable (the conversion then gives no bytes).
//
// Threads: GUI thread (they live on line edits).
#include <QValidator>

class UncodeValidator : public QValidator
{
  public:
    static constexpr int kMaxBytes = 40;

    explicit UncodeValidator(QObject *parent = nullptr);
    State validate(QString &input, int &pos) const override;
};

class UncodeValidator2 : public QValidator
{
  public:
    explicit UncodeValidator2(int maxBytes, QObject *parent = nullptr);
    int maxBytes() const { return maxBytes_; }
    State validate(QString &input, int &pos) const override;

  private:
    int maxBytes_;
};

// The number of bytes of text in GBK; 0 when no GBK codec is available.
int gbkByteCount(const QString &text);
