#ifndef IPCQUILLET_GB28181_EXCEL_HELPER_H
#define IPCQUILLET_GB28181_EXCEL_HELPER_H
// The GB28181 identity workbook: one row per camera (SIP user name, SIP
// authentication ID, password, video channel ID, used mark). Rows are handed
// out in sheet order and marked used in the file, so a row never goes to two
// cameras, across batches and program runs. One instance per process; the
// setup worker uses it from its thread and the main window closes it from
// the GUI thread, so every call takes the helper's own lock.

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include <mutex>

namespace xlsx
{
class Document;
}

struct GB28181ExcelRow {
    QString sipUserName;
    QString sipUserId;
    QString sipUserPwd;
    QString videoChn1Id;
    bool used = false;
};

class GB28181ExcelHelper : public QObject
{
  public:
    // Why open() failed: 1 no rows (missing, unreadable or empty workbook),
    // 2 to 6 the header of column 1 to 5 differs.
    enum OpenFailure { NoFailure = 0, NoRows = 1, BadHeaderColumn1 = 2, BadHeaderColumn5 = 6 };

    static GB28181ExcelHelper *Instance();

    bool open(const QString &path);
    bool isOpen() const;
    // The first row that is not used and has a SIP user name; row is its
    // index (0 = sheet row 2).
    bool getData(int &row, QString &sipUserName, QString &sipUserId, QString &sipUserPwd, QString &videoChn1Id);
    // Marks the row used in memory (kept even when the file cannot be
    // written) and saves the workbook.
    bool setDataInUse(int row);
    // What a device that received its row does: marks the row used and
    // closes the workbook only when the file was saved. After a failed save
    // the workbook stays open, so the mark held in memory keeps the next
    // device from getting the same identity.
    bool setDataInUseAndRelease(int row);
    void close();

    // The code of the last failed open(), NoFailure after a good one.
    int lastOpenFailure() const;

    GB28181ExcelHelper() = default;

  private:
    bool openLocked(const QString &path);
    bool setDataInUseLocked(int row);
    void closeLocked();

    mutable std::mutex mutex_;
    QSharedPointer<xlsx::Document> document_;
    QVector<GB28181ExcelRow> rows_;
    int lastOpenFailure_ = NoFailure;
};

#endif // IPCQUILLET_GB28181_EXCEL_HELPER_H
