#pragma once

#include "core/Host.h"
#include "core/Scanner.h"
#include "orphans/AppInventory.h"
#include "orphans/LinuxInventory.h"
#include "orphans/OrphanItem.h"

#include <QStringList>
#include <memory>
#include <optional>

namespace lintbrook {

class SafeList;
struct SkipNotes;

// The model behind the Orphans tab. scan() lists the leftover folders of the profile (eight of
// the user's Library on macOS, six Linux data folders and the home's hidden entries on Linux) on a background
// thread and keeps every entry that no installed application, system component or safe-list entry claims,
// sized and rated; the list is published once, largest first. The actions (select, mark safe, move to Trash)
// run on the main thread.
class OrphanScanner : public ListScanner<OrphanItem> {
public:
    // The process's home, system root and shared safe list.
    explicit OrphanScanner(QObject* parent = nullptr);
    // For tests and tools: `safeList` nullptr is the shared one.
    OrphanScanner(Host host, std::shared_ptr<SafeList> safeList, QObject* parent = nullptr);

    // Starts a scan; does nothing while one runs.
    void scan() override;

    // Selection by location; nullopt means every item. Hidden (filtered-out) rows included.
    void selectAll(const std::optional<QString>& location = std::nullopt);
    void deselectAll(const std::optional<QString>& location);
    using ListScanner<OrphanItem>::deselectAll;
    // Selects every item rated safe; other items keep their selection.
    void selectAllSafe();
    // Adds the selected items' paths to the safe list and drops them from the list; when the
    // list cannot be saved they stay and the status says so.
    void markSelectedSafe() override;
    // Moves the selected items to the Trash and drops them all from the list, moved or not; the
    // status counts only the moves that succeeded.
    void trashSelected() override;

    // What the scans so far found installed. Read only while no scan runs.
    [[nodiscard]] const AppInventory& inventory() const { return *m_inventory; }

    // The folders a scan lists, in scan order: the eight Library folders with the macOS profile,
    // the seven Linux locations with the Linux profile.
    [[nodiscard]] static const QList<OrphanLocation>& locations(Profile profile);
    // Entries whose lower-cased name starts with one of these (lower-cased) are system data.
    [[nodiscard]] static const QStringList& systemPrefixes();
    // Entries named like one of these, ignoring letter case, are system data.
    [[nodiscard]] static const QStringList& systemFolders();
    [[nodiscard]] static bool isSystemFolder(const QString& name);

    // Whether `name` looks like the data of a background system service (all lower-case and
    // shaped like "nsurlsessiond", "foo_bar", "tracker.binarycookies").
    [[nodiscard]] static bool isLikelyDaemon(const QString& name);

    // The orphans of one Library folder, in listing order: every entry that no skip rule claims,
    // sized with calcDirSize under `limits` (a size the tool could not give is 0). A folder that
    // cannot be listed yields nothing; one that is a link is listed only where it leads into the
    // home (its entries then offered at their real place), and one that leads out of the home
    // yields nothing and is noted in `notes`. The program's own data folder (which holds the safe
    // list) is never offered. Entries whose names are not valid UTF-8 are noted in `notes`.
    [[nodiscard]] static QList<OrphanItem> scanDir(const QString& path, const QString& location,
                                                   const SafeList& safeList, const AppInventory& inventory,
                                                   const Host& host, const ToolLimits& limits = {},
                                                   SkipNotes* notes = nullptr);

    // The leftovers in one Linux folder (~/.cache, ~/.config, ~/.local/state, ~/.local/share, where
    // the XDG variables put them, ~/.var/app, ~/snap), in listing order: every entry that is not
    // hidden, not in the never-offered table, not safe-listed, not this program's own data and not
    // claimed by anything `inventory` found installed, sized and rated like scanDir's. In the home
    // itself (Home Folders) the hidden entries instead, but for the other locations' folders and
    // those holding them. Outside the caches, a leftover that holds a secret store is not listed,
    // and one that holds personal data is rated Review First with a detail that says so. An XDG
    // variable that names a folder outside the home, or one that leads there through a link,
    // names no leftover location: nothing is listed there, and `notes` gets the variable.
    [[nodiscard]] static QList<OrphanItem> scanLinuxDir(OrphanLocation location, const SafeList& safeList,
                                                        const LinuxInventory& inventory, const Host& host,
                                                        const ToolLimits& limits = {},
                                                        SkipNotes* notes = nullptr);

    // The information rows of the packages removed without their settings: one per package, by
    // name, with the size of what it left in /etc, the folder that holds it and the command that
    // purges it; none can be ticked.
    [[nodiscard]] static QList<OrphanItem> removedPackageRows(const LinuxInventory& inventory);

    // What the scans so far found installed on Linux. Read only while no scan runs.
    [[nodiscard]] const LinuxInventory& linuxInventory() const { return *m_linuxInventory; }

    // How long one folder's size may take: a huge tree on a slow disk takes minutes, a dead
    // network mount forever.
    static constexpr std::chrono::minutes kSizingBound{10};

private:
    // Shared with the running scan's job, which fills it; the job never touches the scanner.
    std::shared_ptr<AppInventory> m_inventory = std::make_shared<AppInventory>();
    std::shared_ptr<LinuxInventory> m_linuxInventory = std::make_shared<LinuxInventory>();
};

} // namespace lintbrook
