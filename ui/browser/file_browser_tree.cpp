/*
 * Builds the browser's folder tree. SystemFolderRoots gathers the top-level places: the fixed
 * roots plus mounted volumes, filtered and de-duplicated by path. SetRoots and SetBookmarks turn
 * these into top nodes. Each real node stores its "/"-terminated path under kPathRole and starts
 * with one pathless "?" placeholder child, which Populate replaces with the real subfolders on
 * first expansion, so a folder is read only when it is opened. GoToPath walks down from the
 * longest matching top node, populating each level on the way, and RefreshNode re-reads only the
 * levels that have already been read.
 */
#include "ui/browser/file_browser_tree.h"

#include "app/config.h"
#include "foundation/path_utils.h"
#include "ui/common/qt_platform.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QStorageInfo>
#include <QStyle>

#include <algorithm>
#include <set>

namespace qv {

namespace {

// kPathRole is set on every real node and is absent on placeholders. kKindRole is set only on top
// nodes and holds a TFolderRootKind as an int.
constexpr int kPathRole = Qt::UserRole;
constexpr int kKindRole = Qt::UserRole + 1;

// File systems that hold no user files: kernel interfaces, containers' layers, snap images, and the
// desktop's own FUSE bridges (which may block when their service is gone).
const std::set<QByteArray> kPseudoFileSystems = {
    "autofs",  "binfmt_misc", "bpf",      "cgroup",          "cgroup2",     "configfs",     "debugfs",
    "devpts",  "devtmpfs",    "efivarfs", "fusectl",         "hugetlbfs",   "mqueue",       "nsfs",
    "overlay", "proc",        "pstore",   "ramfs",           "rpc_pipefs",  "securityfs",   "squashfs",
    "sysfs",   "tmpfs",       "tracefs",  "fuse.gvfsd-fuse", "fuse.portal", "fuse.snapfuse"};

// Each prefix ends in "/", so "/snapshots/" does not match "/snap/".
bool IsSystemPath(const std::string& path) {
    for (const char* p : {"/proc/", "/sys/", "/dev/", "/run/user/", "/var/lib/docker/", "/snap/"})
        if (path.starts_with(p)) return true;
    return false;
}

// Root and volumes share the drive icon. DataRoot, LDraw and any other kind get the plain folder
// icon.
QIcon RootIcon(const QStyle* style, TFolderRootKind kind) {
    switch (kind) {
    case TFolderRootKind::Root:
    case TFolderRootKind::Volume:
        return style->standardIcon(QStyle::SP_DriveHDIcon);
    case TFolderRootKind::Home:
        return style->standardIcon(QStyle::SP_DirHomeIcon);
    case TFolderRootKind::Bookmark:
        return style->standardIcon(QStyle::SP_DirLinkIcon);
    default:
        return style->standardIcon(QStyle::SP_DirIcon);
    }
}

// The placeholder shows "?" and carries no path, which is how IsPlaceholder tells it apart from a
// real folder.
QTreeWidgetItem* NewFolderNode(const QString& text, const std::string& path, const QIcon& icon) {
    auto* node = new QTreeWidgetItem(QStringList{text});
    node->setData(0, kPathRole, ToQt(path));
    node->setIcon(0, icon);
    new QTreeWidgetItem(node, QStringList{QStringLiteral("?")}); // read when first expanded
    return node;
}

bool IsPlaceholder(const QTreeWidgetItem* node) {
    return node && !node->data(0, kPathRole).isValid();
}

// A node whose only child is a placeholder has not been read yet. RefreshNode restores this state
// for a folder that has no subfolders left.
bool HasPlaceholder(const QTreeWidgetItem* node) {
    return node->childCount() == 1 && IsPlaceholder(node->child(0));
}

// Same order as the grid's names: case ignored first, then a case-sensitive compare on a tie.
bool NameBefore(const QString& a, const QString& b) {
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

// The root, home, data root and LDraw folder: the places every user of this program starts from.
std::vector<TFolderRoot> FixedRoots() {
    // The filesystem root always comes first and is labelled "/".
    std::vector<TFolderRoot> roots{{"/", "/", TFolderRootKind::Root}};
    auto add = [&](const std::string& folder, TFolderRootKind kind) {
        if (folder.empty()) return;
        const std::string path = WithSeparator(folder);
        roots.push_back({path, WithoutSeparator(path), kind});
    };
    add(FromQt(QDir::homePath()), TFolderRootKind::Home);
    // Without a Config only the root and home are offered. Empty folder settings are skipped by
    // add.
    if (Config) {
        add(Config->DataRoot(), TFolderRootKind::DataRoot);
        add(Config->ldrawDir, TFolderRootKind::LDraw);
    }
    return roots;
}

} // namespace

std::vector<TFolderRoot> SystemFolderRoots() {
    std::vector<TFolderRoot> roots = FixedRoots();
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        // Invalid volumes, volumes that are not ready, and pseudo file systems are skipped before
        // their paths are even looked at.
        if (!volume.isValid() || !volume.isReady() || kPseudoFileSystems.count(volume.fileSystemType()))
            continue;
        const std::string path = WithSeparator(FromQt(volume.rootPath()));
        // Containers bind single files (/etc/hosts) as mounts; only folders are places to browse.
        if (path == "/" || IsSystemPath(path) || !QFileInfo(volume.rootPath()).isDir()) continue;
        QString text = ToQt(WithoutSeparator(path));
        if (!volume.name().isEmpty()) text += " [" + volume.name() + "]";
        roots.push_back({path, FromQt(text), TFolderRootKind::Volume});
    }
    // De-duplication keeps the first entry with each path and preserves order, so a fixed root
    // wins over a volume mounted at the same place.
    std::vector<TFolderRoot> unique;
    for (TFolderRoot& r : roots)
        if (std::none_of(unique.begin(), unique.end(),
                         [&](const TFolderRoot& u) { return u.path == r.path; }))
            unique.push_back(std::move(r));
    return unique;
}

QStringList SubfolderNames(const std::string& folder) {
    // The QDir default filter leaves hidden folders out of the list.
    QStringList names = QDir(ToQt(folder)).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    std::sort(names.begin(), names.end(), NameBefore);
    return names;
}

TFolderTree::TFolderTree(QWidget* parent) : QTreeWidget(parent) {
    setObjectName("tvDirs");
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    // Expanding a node is what triggers the first read of its folder.
    connect(this, &QTreeWidget::itemExpanded, this, &TFolderTree::Populate);
}

QTreeWidgetItem* TFolderTree::AddTopNode(const TFolderRoot& root, int index) {
    QTreeWidgetItem* node = NewFolderNode(ToQt(root.text), root.path, RootIcon(style(), root.kind));
    node->setData(0, kKindRole, static_cast<int>(root.kind));
    node->setToolTip(0, ToQt(root.path));
    insertTopLevelItem(index, node);
    return node;
}

bool TFolderTree::HasTopNode(const std::string& path) const {
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (PathOf(topLevelItem(i)) == path) return true;
    return false;
}

// Clearing removes bookmarks too, so SetBookmarks has to follow SetRoots. Later roots with a path
// already present are skipped.
void TFolderTree::SetRoots(const std::vector<TFolderRoot>& roots) {
    clear();
    for (const TFolderRoot& r : roots)
        if (!HasTopNode(r.path)) AddTopNode(r, topLevelItemCount());
}

void TFolderTree::SetBookmarks(const std::vector<std::string>& bookmarks) {
    // Removal runs from the end so that the remaining indices stay valid while items are taken
    // out.
    for (int i = topLevelItemCount() - 1; i >= 0; --i)
        if (topLevelItem(i)->data(0, kKindRole).toInt() == static_cast<int>(TFolderRootKind::Bookmark))
            delete takeTopLevelItem(i);
    std::vector<std::string> sorted = bookmarks;
    std::sort(sorted.begin(), sorted.end(),
              [](const std::string& a, const std::string& b) { return NameBefore(ToQt(a), ToQt(b)); });
    for (const std::string& b : sorted) {
        const std::string path = WithSeparator(b);
        // A bookmark whose path is already a root or an earlier bookmark is skipped. The bookmarks
        // are appended after the roots in name order.
        if (!path.empty() && !HasTopNode(path))
            AddTopNode({path, WithoutSeparator(path), TFolderRootKind::Bookmark}, topLevelItemCount());
    }
}

std::string TFolderTree::PathOf(const QTreeWidgetItem* node) {
    // A placeholder has no path, so it yields an empty string.
    return node ? FromQt(node->data(0, kPathRole).toString()) : std::string();
}

std::string TFolderTree::SelectedPath() const {
    return PathOf(currentItem());
}

// The longest matching prefix wins. For "/home/u/x/", a home node at "/home/u/" beats "/". With no
// top nodes, the result is null.
QTreeWidgetItem* TFolderTree::TopNodeFor(const std::string& path) const {
    QTreeWidgetItem* best = nullptr;
    size_t bestLength = 0;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const std::string top = PathOf(topLevelItem(i));
        if (!top.empty() && path.starts_with(top) && top.size() > bestLength) {
            best = topLevelItem(i);
            bestLength = top.size();
        }
    }
    return best;
}

bool TFolderTree::GoToPath(const std::string& path) {
    // target always ends in "/", so each find below succeeds. For example, from top "/home/u/" to
    // "/home/u/a/b/" the steps are "/home/u/a/" and then "/home/u/a/b/".
    const std::string target = WithSeparator(MakeAbsolute({}, NormalizeSeparators(path)));
    QTreeWidgetItem* node = TopNodeFor(target);
    if (!node) return false;
    bool whole = true;
    size_t pos = PathOf(node).size();
    while (pos < target.size()) {
        const size_t end = target.find('/', pos);
        const std::string childPath = target.substr(0, end + 1);
        pos = end + 1;
        // Each level is populated before its children are searched, because unread levels hold
        // only the placeholder.
        Populate(node);
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < node->childCount() && !next; ++i)
            if (PathOf(node->child(i)) == childPath) next = node->child(i);
        // A missing step stops the walk at the deepest node found. This happens when the folder is
        // gone or hidden, since hidden folders are not listed.
        if (!next) {
            whole = false;
            break;
        }
        node->setExpanded(true);
        node = next;
    }
    // The deepest node reached is selected even when the walk stopped early, and the false return
    // tells the caller so.
    setCurrentItem(node);
    scrollToItem(node);
    return whole;
}

void TFolderTree::Populate(QTreeWidgetItem* node) {
    // Only a node still holding its placeholder is read, so repeated expansions do not duplicate
    // children.
    if (!node || !HasPlaceholder(node)) return;
    delete node->takeChild(0);
    const std::string folder = PathOf(node);
    const QIcon icon = style()->standardIcon(QStyle::SP_DirIcon);
    QList<QTreeWidgetItem*> children;
    for (const QString& name : SubfolderNames(folder))
        children.append(NewFolderNode(name, folder + FromQt(name) + "/", icon));
    node->addChildren(children);
}

void TFolderTree::RefreshNodes() {
    for (int i = 0; i < topLevelItemCount(); ++i)
        RefreshNode(topLevelItem(i));
}

void TFolderTree::RefreshNode(QTreeWidgetItem* node) {
    // Unread nodes are skipped, so a refresh never reads folders the user has not opened.
    if (HasPlaceholder(node)) return;
    const std::string folder = PathOf(node);
    const QStringList names = SubfolderNames(folder);
    for (int i = node->childCount() - 1; i >= 0; --i)
        if (!names.contains(node->child(i)->text(0))) delete node->takeChild(i);
    // The kept children are already in this order, so the new ones slot in between them.
    const QIcon icon = style()->standardIcon(QStyle::SP_DirIcon);
    int at = 0;
    for (const QString& name : names) {
        if (at < node->childCount() && node->child(at)->text(0) == name) {
            ++at;
            continue;
        }
        node->insertChild(at++, NewFolderNode(name, folder + FromQt(name) + "/", icon));
    }
    // A folder with no subfolders left gets its placeholder back and is collapsed, so the next
    // expansion reads it again.
    if (node->childCount() == 0) {
        new QTreeWidgetItem(node, QStringList{QStringLiteral("?")});
        node->setExpanded(false);
        return;
    }
    // New children still hold placeholders, so the recursion returns at once for them and descends
    // only into levels that were already read.
    for (int i = 0; i < node->childCount(); ++i)
        RefreshNode(node->child(i));
}

} // namespace qv
