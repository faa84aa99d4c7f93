/*
 * Builds the toolkit's pickers on Qt's own dialogs. ShowOpenDialog hands ShowOpenFileDialog to
 * PickerAnswer. ShowOpenFileDialog maps the Windows-style filter string, the filter index and the
 * OFN_ flags onto an OpenFileDialog, which refuses missing files, and onto the ExecutablesOnly
 * proxy. ChooseFolder turns its create switch into BIF_ flags for BrowseForFolder.
 */
#include "dialogs/QtDialogTools.h"

#include "dialogs/FolderPicker.h"
#include "platform/MessageBox.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>

namespace DialogTools {
namespace {

// Lists folders and the files that the user may execute.
class ExecutablesOnly : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        // The static cast relies on the file dialog having set its QFileSystemModel as this
        // proxy's source.
        auto* files = static_cast<QFileSystemModel*>(sourceModel());
        QFileInfo info = files->fileInfo(files->index(row, 0, parent));
        // Folders stay listed so that the user can still move between them.
        return info.isDir() || info.isExecutable();
    }
};

// Qt's open dialog, whose refusal of a name that is no file goes through our message boxes.
class OpenFileDialog : public QFileDialog {
public:
    OpenFileDialog(QWidget* owner, const QString& title, bool mustExist)
        : QFileDialog(owner, title), mMustExist(mustExist) {}

    void accept() override {
        // Only the first selected file is checked, since both file modes pick a single file;
        // returning without calling QFileDialog::accept keeps the dialog open.
        QFileInfo chosen(selectedFiles().value(0));
        if (mMustExist && !chosen.exists()) {
            platform::ShowMessageBox(chosen.fileName().toStdString() +
                                         "\nFile not found.\nCheck the file name and try again.",
                                     platform::MessageIcon::Exclamation);
            return;
        }
        QFileDialog::accept();
    }

private:
    bool mMustExist;
};

// "Name\0*.a;*.b\0..." as Qt's "Name (*.a *.b)".
QStringList NameFilters(const std::string& filter) {
    // Empty parts are skipped, so the closing NULs add nothing. "Programs\0*.exe;*.com\0" gives
    // "Programs (*.exe *.com)", and a last name that has no patterns is dropped by the pair loop.
    QStringList parts = QString::fromStdString(filter).split(QChar(0), Qt::SkipEmptyParts);
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + " (" + parts[i + 1].split(';').join(' ') + ")";
    return filters;
}

// The open-file dialog itself.
std::string ShowOpenFileDialog(QWidget* owner, const std::string& initialFolder, int filterIndex,
                               const std::string& filter, const std::string& fileName,
                               const std::string& defaultExtension, std::uint32_t flags,
                               const std::string& title) {
    OpenFileDialog dialog(owner, QString::fromStdString(title), flags & OFN_FILEMUSTEXIST);
    dialog.setObjectName("OpenFileDialog");
    dialog.setAccessibleName(dialog.windowTitle());
    // The proxy model and the accept override take effect only in Qt's own dialog, not in a native
    // one.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(flags & OFN_FILEMUSTEXIST ? QFileDialog::ExistingFile
                                                 : QFileDialog::AnyFile);
    if (flags & OFN_EXECUTABLESONLY)
        dialog.setProxyModel(new ExecutablesOnly(&dialog));
    QStringList filters = NameFilters(filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // filterIndex 0 or 1 selects the first filter and 2 the second; an index past the end of
        // the list also falls back to the first.
        dialog.selectNameFilter(filters.value(std::max(filterIndex, 1) - 1, filters.first()));
    }
    dialog.setDefaultSuffix(QString::fromStdString(defaultExtension));
    dialog.setDirectory(
        QString::fromStdString(initialFolder.empty() ? DefaultFolder() : initialFolder));
    if (!fileName.empty())
        dialog.selectFile(QString::fromStdString(fileName));
    if (dialog.exec() != QDialog::Accepted)
        return "";
    return dialog.selectedFiles().value(0).toStdString();
}

} // namespace

std::string ShowOpenDialog(QWidget* owner, const std::string& initialFolder, int filterIndex,
                           const std::string& filter, const std::string& fileName,
                           const std::string& defaultExtension, std::uint32_t flags,
                           const std::string& title) {
    // The dialog is passed as a callable, and PickerAnswer's result is what the caller gets.
    return PickerAnswer([&] {
        return ShowOpenFileDialog(owner, initialFolder, filterIndex, filter, fileName,
                                  defaultExtension, flags, title);
    });
}

std::string ChooseFolder(QWidget* owner, const std::string& title, const std::string& startFolder,
                         bool bAllowCreate, std::uint32_t flags) {
    if (bAllowCreate)
        flags |= BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
    return BrowseForFolder(owner, title, startFolder, flags, nullptr);
}

} // namespace DialogTools
