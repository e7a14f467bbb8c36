#pragma once
// A package test bench: small item classes standing in for parts, actors and animations (named items
// with the real element names), a configuration, a fresh log, headless dialogs and a package manager.

#include "app/config.h"
#include "app/log.h"
#include "app/message_keys.h"
#include "app/platform_headless.h"
#include "foundation/xml_document.h"
#include "model/package.h"
#include "model/package_manager.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace qv::test {

// An item with a "name" attribute. Its repair drops the ":"s and numbers the rest until it is unique;
// nothing is left of a name made of ":"s only, so that one cannot be repaired.
class TToyNamed : public TPackageItem {
public:
    std::string GetName() const override { return name; }
    void ExchangeData(bool loading) override {
        TPackageItem::ExchangeData(loading);
        if (Element()) Element()->ExchangeStr("name", "", false, loading, name);
    }
    bool RepairName() override {
        std::string base = name;
        std::erase(base, ':');
        const TPackageItem* parent = ParentItem();
        if (base.empty() || !parent) return false;
        return parent->MakeUniqueName(this, &base, name, false, true);
    }
    std::string name;
};

inline const TNameRecord kToyPartName{"part", mkPart};
inline const TNameRecord kToyActorName{"actor", mkActor};
inline const TNameRecord kToyJointName{"joint", mkJoint};
inline const TNameRecord kToyAnimationName{"animation", mkAnimation};
inline const TNameRecord kToySequenceName{"sequence", mkSequence};

class TToyPart : public TToyNamed {
    QV_PACKAGE_ITEM_CLASS
};
class TToyJoint : public TToyNamed {
    QV_PACKAGE_ITEM_CLASS
};
class TToySequence : public TToyNamed {
    QV_PACKAGE_ITEM_CLASS
};

// A container of one item class.
template <class Item> class TToyList : public TPackageItems {
public:
    int ChildClassCount() const override { return 1; }
    const TPackageItemClass* ChildClass(int) const override { return &Item::kItemClass; }
};

class TToyParts : public TToyList<TToyPart> {
    QV_PACKAGE_ITEM_CLASS
};
class TToyJoints : public TToyList<TToyJoint> {
    QV_PACKAGE_ITEM_CLASS
};
class TToySequences : public TToyList<TToySequence> {
    QV_PACKAGE_ITEM_CLASS
};

// A named item owning one sub-container from its creation on; the file's element is bound to it.
template <class Sub> class TToyOwner : public TToyNamed {
public:
    void CreateData() override { AddChild<Sub>(); }
    int ChildClassCount() const override { return 1; }
    const TPackageItemClass* ChildClass(int) const override { return &Sub::kItemClass; }
    bool ReuseExisting(int) const override { return true; }
    Sub* List() const { return FindChildOfClass<Sub>(); }
};

class TToyActor : public TToyOwner<TToyJoints> {
    QV_PACKAGE_ITEM_CLASS
};
class TToyAnimation : public TToyOwner<TToySequences> {
    QV_PACKAGE_ITEM_CLASS
};
class TToyActors : public TToyList<TToyActor> {
    QV_PACKAGE_ITEM_CLASS
};
class TToyAnimations : public TToyList<TToyAnimation> {
    QV_PACKAGE_ITEM_CLASS
};

// Log lines as (level, message), without time, indent dots and level prefix.
struct TLogEntry {
    int level;
    std::string text;
    bool operator==(const TLogEntry&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const TLogEntry& e) {
    return os << "[" << e.level << "] " << e.text;
}

class PackageBench : public ::testing::Test {
protected:
    PackageBench() {
        std::filesystem::create_directories(tmp / "program");
        std::filesystem::create_directories(tmp / "data");
        Config = new TConfig(TConfigFolders{(tmp / "program/").string(), (tmp / "data/").string()},
                             (tmp / "config.xml").string());
        Config->libDefDir = (tmp / "lib/").string();
        std::filesystem::create_directories(tmp / "lib");
        std::filesystem::create_directories(tmp / "prj");
        manager.UseSettings(TCoreSettings(*Config));
        manager.Host().projectFolder = [this] { return (tmp / "prj/").string(); };
        manager.Host().postTreeRefresh = [this] { ++treeRefreshes; };
    }
    ~PackageBench() override {
        manager.CloseAll(true, true, false, nullptr);
        SetToyClasses(false);
        delete Config;
        Config = nullptr;
    }

    static void SetToyClasses(bool on) {
        SetStdContainerClass(TStdContainer::Parts, on ? &TToyParts::kItemClass : nullptr);
        SetStdContainerClass(TStdContainer::Actors, on ? &TToyActors::kItemClass : nullptr);
        SetStdContainerClass(TStdContainer::Animations, on ? &TToyAnimations::kItemClass : nullptr);
    }

    static std::filesystem::path Fixture(const std::string& name) {
        return qvtest::DataDir() / "packages" / name;
    }
    // A copy of a fixture in the bench's folder `folder` (lib or prj), named `as` (default: the same).
    std::string CopyFixture(const std::string& name, const std::string& folder, std::string as = {}) {
        const std::filesystem::path target = tmp / folder / (as.empty() ? name : as);
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy_file(Fixture(name), target, std::filesystem::copy_options::overwrite_existing);
        return target.string();
    }

    // The log since the last call.
    std::vector<TLogEntry> TakeLog() {
        std::vector<TLogEntry> list;
        const auto& lines = Log->Lines();
        for (size_t i = logMark; i < lines.size(); ++i) {
            std::string text = lines[i].text.substr(TLog::kTimeWidth);
            text.erase(0, text.find_first_not_of('.'));
            for (const char* prefix : {"Warning: ", "Error: ", "WARNING: ", "ERROR: "})
                if (text.rfind(prefix, 0) == 0) text.erase(0, std::char_traits<char>::length(prefix));
            list.push_back({lines[i].level, text});
        }
        logMark = lines.size();
        return list;
    }

    // A fresh log, installed before the manager that reports to it and removed after it.
    struct TInstalledLog {
        TInstalledLog() {
            delete Log;
            Log = new TLog();
        }
        ~TInstalledLog() {
            delete Log;
            Log = nullptr;
        }
    };

    TInstalledLog installedLog;
    qvtest::TTempDir tmp;
    THeadlessPlatform platform;
    TPackageManager manager;
    int treeRefreshes = 0;
    size_t logMark = 0;
};

} // namespace qv::test
