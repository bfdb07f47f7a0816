#ifndef IPCQUILLET_GB28181_EXCEL_HELPER_H
#define IPCQUILLET_GB28181_EXCEL_HELPER_H
// The GB28181 identity workbook: one row per camera (SIP user name, SIP
// authentication ID, password, video channel ID, used mark). Rows are handed
// out in sheet order and marked used in the file, so a row never goes to two
// cameras, across batches and program runs. One instance per process, used
// by the setup worker's thread; every call takes the helper's own lock, and
// assignRow holds it from taking a row to saving its mark, so nothing can
// close the workbook while a device holds a row.

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include <functional>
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
    void close();

    // What became of assignRow.
    enum class Assignment { Assigned, OpenFailed, NoFreeRow, SendFailed, SaveFailed };
    // One device's identity in one step: opens `path` when no workbook is
    // open, takes the first free row, hands it to `send` and, when `send`
    // returns true, marks the row used and saves the file, closing the
    // workbook after a save. SendFailed leaves the row free and the workbook
    // open; SaveFailed keeps the mark in memory and the workbook open, so the
    // next device never gets the same identity.
    Assignment assignRow(const QString &path, const std::function<bool(const GB28181ExcelRow &row)> &send);

    // The code of the last failed open(), NoFailure after a good one.
    int lastOpenFailure() const;

    GB28181ExcelHelper() = default;

  private:
    bool openLocked(const QString &path);
    int firstFreeRowLocked() const;
    bool setDataInUseLocked(int row);
    void closeLocked();

    mutable std::mutex mutex_;
    QSharedPointer<xlsx::Document> document_;
    QVector<GB28181ExcelRow> rows_;
    int lastOpenFailure_ = NoFailure;
};

#endif // IPCQUILLET_GB28181_EXCEL_HELPER_H
