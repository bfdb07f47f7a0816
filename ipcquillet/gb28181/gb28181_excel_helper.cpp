#include "gb28181_excel_helper.h"

#include "Logger.h"
#include "xlsx_document.h"

LOG_CATEGORY("main")

namespace
{
constexpr int kUsedColumn = 5;
constexpr int kFirstDataRow = 2;

const char *const kHeaders[] = {"SIP用户名", "SIP用户认证ID", "密码", "视频通道编码ID", "已使用"};
} // namespace

GB28181ExcelHelper *GB28181ExcelHelper::Instance()
{
    // Kept until process exit on purpose: the setup worker may still use it
    // while statics are destroyed.
    static GB28181ExcelHelper *const instance = new GB28181ExcelHelper;
    return instance;
}

bool GB28181ExcelHelper::open(const QString &path)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return openLocked(path);
}

bool GB28181ExcelHelper::openLocked(const QString &path)
{
    document_.reset(new xlsx::Document(path));
    int failure = NoFailure;
    const int lastRow = document_->dimension().lastRow();
    if (lastRow < 1) {
        if (!document_->errorString().isEmpty())
            LOG_ERROR("(gb28181ech) %s", qUtf8Printable(document_->errorString()));
        LOG_ERROR("(gb28181ech) %s row count = %d", qUtf8Printable(path), lastRow);
        failure = NoRows;
    }
    for (int column = 1; failure == NoFailure && column <= 5; ++column) {
        if (document_->read(1, column).toString() != QString::fromUtf8(kHeaders[column - 1]))
            failure = NoRows + column;
    }
    lastOpenFailure_ = failure;
    if (failure != NoFailure) {
        document_.reset();
        LOG_ERROR("(gb28181ech) throw %d", failure);
        return false;
    }
    rows_.clear();
    for (int sheetRow = kFirstDataRow; sheetRow <= lastRow; ++sheetRow) {
        GB28181ExcelRow row;
        row.sipUserName = document_->read(sheetRow, 1).toString();
        row.sipUserId = document_->read(sheetRow, 2).toString();
        row.sipUserPwd = document_->read(sheetRow, 3).toString();
        row.videoChn1Id = document_->read(sheetRow, 4).toString();
        row.used = document_->read(sheetRow, kUsedColumn).toInt() != 0;
        rows_.append(row);
    }
    return true;
}

bool GB28181ExcelHelper::isOpen() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return !document_.isNull();
}

bool GB28181ExcelHelper::getData(int &row, QString &sipUserName, QString &sipUserId, QString &sipUserPwd,
                                 QString &videoChn1Id)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (document_.isNull()) {
        LOG_ERROR("(gb28181ech) excel file is null");
        return false;
    }
    const int free = firstFreeRowLocked();
    if (free < 0)
        return false;
    const GB28181ExcelRow &r = rows_.at(free);
    row = free;
    sipUserName = r.sipUserName;
    sipUserId = r.sipUserId;
    sipUserPwd = r.sipUserPwd;
    videoChn1Id = r.videoChn1Id;
    return true;
}

int GB28181ExcelHelper::firstFreeRowLocked() const
{
    for (int i = 0; i < rows_.size(); ++i) {
        const GB28181ExcelRow &r = rows_.at(i);
        if (!r.used && !r.sipUserName.isEmpty())
            return i;
    }
    return -1;
}

GB28181ExcelHelper::Assignment
GB28181ExcelHelper::assignRow(const QString &path, const std::function<bool(const GB28181ExcelRow &row)> &send)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (document_.isNull() && !openLocked(path))
        return Assignment::OpenFailed;
    const int row = firstFreeRowLocked();
    if (row < 0)
        return Assignment::NoFreeRow;
    if (!send(rows_.at(row)))
        return Assignment::SendFailed;
    if (!setDataInUseLocked(row))
        return Assignment::SaveFailed;
    closeLocked();
    return Assignment::Assigned;
}

bool GB28181ExcelHelper::setDataInUse(int row)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return setDataInUseLocked(row);
}

bool GB28181ExcelHelper::setDataInUseLocked(int row)
{
    if (document_.isNull() || row < 0 || row >= rows_.size() || rows_.at(row).used)
        return false;
    rows_[row].used = true;
    const int sheetRow = row + kFirstDataRow;
    if (!document_->write(sheetRow, kUsedColumn, 1)) {
        LOG_ERROR("(gb28181ech) write [%d:%d] fail", sheetRow, kUsedColumn);
        return false;
    }
    if (!document_->save()) {
        LOG_ERROR("(gb28181ech) %s", qUtf8Printable(document_->errorString()));
        LOG_ERROR("(gb28181ech) save [%d:%d] fail", sheetRow, kUsedColumn);
        return false;
    }
    return true;
}

void GB28181ExcelHelper::close()
{
    std::lock_guard<std::mutex> lock(mutex_);
    closeLocked();
}

void GB28181ExcelHelper::closeLocked()
{
    document_.reset();
    rows_.clear();
}

int GB28181ExcelHelper::lastOpenFailure() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return lastOpenFailure_;
}
