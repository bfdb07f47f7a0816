// File names, copies, folder sizes and listings, the open-file test, the
// toolkit's file dialogs and the monthly run logs.
#include "quihelper.h"

#include "file_lock_probe.h"
#include "quimodal_seam.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTextStream>

#include <utility>

namespace
{

// Label texts of the file dialogs, set together by initOpenFileDialog.
struct DialogTexts {
    QString accept;
    QString reject;
    QString lookIn;
    QString fileName;
    QString fileType;
};

// One set of texts for the whole program. The reference lets initOpenFileDialog replace what
// setUpDialog later reads; there is no lock, so both belong on the GUI thread.
DialogTexts &dialogTexts()
{
    static DialogTexts texts;
    return texts;
}

// Settings shared by the open, save and folder dialogs. File mode and name filter differ between
// them and stay with the caller.
void setUpDialog(QFileDialog &dialog, const QString &title, const QString &dirName, int width, int height, bool native)
{
    dialog.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    dialog.setWindowTitle(title);
    // Texts not given yet keep Qt's own, so no button shows blank.
    const DialogTexts &texts = dialogTexts();
    const std::pair<QFileDialog::DialogLabel, QString> labels[] = {{QFileDialog::Accept, texts.accept},
                                                                   {QFileDialog::Reject, texts.reject},
                                                                   {QFileDialog::LookIn, texts.lookIn},
                                                                   {QFileDialog::FileName, texts.fileName},
                                                                   {QFileDialog::FileType, texts.fileType}};
    for (const auto &label : labels) {
        if (!label.second.isEmpty()) {
            dialog.setLabelText(label.first, label.second);
        }
    }
    // An empty folder name leaves the starting folder to Qt.
    if (!dirName.isEmpty()) {
        dialog.setDirectory(dirName);
    }
    // Both measures must be positive to fix the size; otherwise the dialog stays resizable.
    if (width > 0 && height > 0) {
        dialog.setFixedSize(width, height);
    }
    dialog.setOption(QFileDialog::DontUseNativeDialog, !native);
    dialog.setOption(QFileDialog::ReadOnly, true);
}

// Shows the dialog and waits for it. Cancelling and an empty selection both give an empty string,
// so callers need a single test.
QString firstSelection(QFileDialog &dialog)
{
    if (QUIModalSeam::exec(&dialog) != QDialog::Accepted) {
        return QString();
    }
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

// Appends one line to the log of the current month. With folder log, application name demo and
// kind runinfo, March 2024 goes to log/demo_runinfo_202403.txt under the application path, and
// April starts a new file.
void writeRunLog(const QString &kind, const QString &info, const QString &folder)
{
    const QString fileName = QStringLiteral("%1/%2/%3_%4_%5.txt")
                                 .arg(QUIHelper::appPath(), folder, QUIHelper::appName(), kind,
                                      QDate::currentDate().toString(QStringLiteral("yyyyMM")));
    QFile file(fileName);
    // Asked before opening, because opening for append creates the file and the answer would then
    // be true every time.
    const bool existed = file.exists();
    // A log that can't be opened drops the entry without a message. Opening doesn't create
    // folders, so the folder has to exist beforehand.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        return;
    }
    if (!existed) {
        // Run logs may name devices: readable by their owner only.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // Declared after the file and so destroyed before it: the buffered text is written while the
    // file is still open.
    QTextStream stream(&file);
    stream << QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << "  " << info << "\r\n";
}

} // namespace

// Cuts at the last forward slash: /a/b/c.txt gives /a/b, and /c.txt gives an empty string. Without
// a slash the path comes back whole; backslashes are not separators here.
QString QUIHelper::folderName(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.left(slash);
}

QString QUIHelper::getFileNameWithExtension(const QString &path)
{
    return QFileInfo(path).fileName();
}

bool QUIHelper::isFileOpened(const QString &fileName)
{
    // A missing file counts as opened, so false means that the file exists and the probe found no
    // other holder.
    if (!QFileInfo::exists(fileName)) {
        return true;
    }
    // Linux lets a program rename a file another program has open, so the
    // rename test says nothing here; the user's file is never moved.
    return paneworks::fileHeldByAnotherProgram(fileName);
}

bool QUIHelper::copyFile(const QString &sourceFile, const QString &targetFile)
{
    QFile::copy(sourceFile, targetFile);
    // Clear a read-only mark without taking the owner's other rights away.
    return QFile::setPermissions(targetFile, QFile::permissions(targetFile) | QFileDevice::WriteOwner);
}

// Empties the folder but leaves the folder itself in place; removing that is up to the caller. A
// missing folder is ignored.
void QUIHelper::deleteDirectory(const QString &path)
{
    QDir dir(path);
    if (!dir.exists()) {
        return;
    }
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // A link to a folder is removed as a link in the other branch; following it would delete
        // files outside this tree.
        if (entry.isDir() && !entry.isSymLink()) {
            deleteDirectory(entry.absoluteFilePath());
            // rmdir removes only empty folders, so the contents have to go first.
            dir.rmdir(entry.absoluteFilePath());
        } else {
            dir.remove(entry.absoluteFilePath());
        }
    }
}

// Adds up file lengths through all levels, not the disk blocks they occupy. A missing folder gives
// 0, the same as an empty one.
quint64 QUIHelper::getDirFileSize(const QString &path)
{
    QDir dir(path);
    if (!dir.exists()) {
        return 0;
    }
    quint64 size = 0;
    const QFileInfoList files = dir.entryInfoList(QDir::Files);
    for (const QFileInfo &file : files) {
        size += static_cast<quint64>(file.size());
    }
    // Without NoDotAndDotDot the folder would list itself and its parent, and the recursion would
    // not end.
    const QStringList subfolders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &sub : subfolders) {
        size += getDirFileSize(path + QDir::separator() + sub);
    }
    return size;
}

// Appends absolute paths to the caller's list without clearing it, so several folders can be
// gathered in one list. The files of a folder come before those of its subfolders.
void QUIHelper::traverseFiles(const QString &path, QStringList &files)
{
    QDir dir(path);
    if (!dir.exists()) {
        return;
    }
    const QFileInfoList entries = dir.entryInfoList(QDir::Files);
    for (const QFileInfo &entry : entries) {
        files << entry.absoluteFilePath();
    }
    const QFileInfoList subfolders = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo &sub : subfolders) {
        traverseFiles(sub.absoluteFilePath(), files);
    }
}

QStringList QUIHelper::getFolderFileNames(const QStringList &filter)
{
    QFileDialog dialog;
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    const QString folder = firstSelection(dialog);
    if (folder.isEmpty() || !QDir(folder).exists()) {
        return QStringList();
    }
    // These are bare names without the folder path. The filter takes wildcards such as *.txt.
    return QDir(folder).entryList(filter);
}

// Gives the chosen path, or an empty string when the user cancels. A filter has the form "Images
// (*.png *.jpg)"; an empty one leaves Qt's default.
QString QUIHelper::getOpenFileName(const QString &title, const QString &filter, const QString &dirName, QWidget *parent,
                                   int width, int height)
{
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    setUpDialog(dialog, title, dirName, width, height, false);
    if (!filter.isEmpty()) {
        dialog.setNameFilter(filter);
    }
    return firstSelection(dialog);
}

QString QUIHelper::getSaveFileName(const QString &title, const QString &filter, const QString &dirName,
                                   const QString &fileName, QWidget *parent, int width, int height)
{
    QFileDialog dialog(parent);
    setUpDialog(dialog, title, dirName, width, height, false);
    if (!filter.isEmpty()) {
        dialog.setNameFilter(filter);
    }
    dialog.selectFile(fileName);
    dialog.setWindowModality(Qt::WindowModal);
    // Set while the dialog is still hidden, since changing the window flags of a visible widget
    // hides it.
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    return firstSelection(dialog);
}

// The one dialog here whose caller may choose the system's own version; the file dialogs pass
// false for native.
QString QUIHelper::getExistingDirectory(const QString &dirName, bool native, int width, int height)
{
    QFileDialog dialog;
    setUpDialog(dialog, QStringLiteral("选择目录"), dirName, width, height, native);
    dialog.setOption(QFileDialog::ReadOnly, true);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    return firstSelection(dialog);
}

// Replaces all five texts at once and affects dialogs set up afterwards. An empty text brings back
// Qt's own label.
void QUIHelper::initOpenFileDialog(const QString &acceptText, const QString &rejectText, const QString &lookInText,
                                   const QString &fileNameText, const QString &fileTypeText)
{
    dialogTexts() = DialogTexts{acceptText, rejectText, lookInText, fileNameText, fileTypeText};
}

// Information and errors go to separate files, told apart by the kind in the file name. With
// enabled false nothing is touched, not even the file.
void QUIHelper::writeInfo(const QString &info, bool enabled, const QString &folder)
{
    if (enabled) {
        writeRunLog(QStringLiteral("runinfo"), info, folder);
    }
}

void QUIHelper::writeError(const QString &info, bool enabled, const QString &folder)
{
    if (enabled) {
        writeRunLog(QStringLiteral("runerror"), info, folder);
    }
}
