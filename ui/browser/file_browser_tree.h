#pragma once
// The file browser's folder tree: top nodes for the root, the home folder, the data root, the LDraw
// library, the mounted volumes and the bookmarks, each folder read only when first expanded.

#include <QTreeWidget>

#include <string>
#include <vector>

namespace qv {

enum class TFolderRootKind : int { Root, Home, DataRoot, LDraw, Volume, Bookmark };

// A top node of the tree: a folder ("/"-terminated), the text shown for it and what it is.
struct TFolderRoot {
    std::string path, text;
    TFolderRootKind kind = TFolderRootKind::Root;
};

// The top nodes of this system in their order: "/", home, the data root and the LDraw folder (when
// the configuration exists), then the mounted volumes that hold real files; repeated folders once.
std::vector<TFolderRoot> SystemFolderRoots();

// Subfolder names of a folder in the tree's order (letter case ignored first); hidden folders left out.
QStringList SubfolderNames(const std::string& folder);

class TFolderTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit TFolderTree(QWidget* parent = nullptr);

    // Replaces the system top nodes (kept before the bookmarks).
    void SetRoots(const std::vector<TFolderRoot>& roots);
    // Replaces the bookmark top nodes; folders that already have a top node are not repeated.
    void SetBookmarks(const std::vector<std::string>& bookmarks);

    // The folder of a node ("/"-terminated); empty for none and for a placeholder.
    static std::string PathOf(const QTreeWidgetItem* node);
    // The current node's folder; empty when none is selected.
    std::string SelectedPath() const;
    // The top node whose folder is the longest prefix of `path`.
    QTreeWidgetItem* TopNodeFor(const std::string& path) const;
    // Selects the deepest node on the way to the folder `path`, reading and expanding the nodes on the
    // way; true when the whole path was found.
    bool GoToPath(const std::string& path);
    // Reads a node's subfolders in place of its placeholder; nothing when already read.
    void Populate(QTreeWidgetItem* node);
    // Re-reads every node already read: new subfolders are added, vanished ones removed, the rest kept
    // with their state; a node left without subfolders gets its placeholder back and collapses.
    void RefreshNodes();

private:
    void RefreshNode(QTreeWidgetItem* node);
    QTreeWidgetItem* AddTopNode(const TFolderRoot& root, int index);
    bool HasTopNode(const std::string& path) const;
};

} // namespace qv
